// Shared pieces of the fault tests and the soak: a temporary copy of the shipped data, the
// level file's bytes and records, children that run with other rights or in a mount
// namespace of their own, and what the fatal-exit handler prints.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program.h"
#include "game/level.h"
#include "hosts/scripted/scripted.h"

namespace reliability {

namespace fs = std::filesystem;

constexpr size_t kRecord = sizeof(LevelRecord);
constexpr uid_t kNobody = 65534;

using Bytes = std::vector<uint8_t>;

inline Bytes readBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline LevelRecord recordOf(const Bytes& file, size_t n) {
    LevelRecord r;
    std::memset(&r, 0, sizeof r);
    if (file.size() >= (n + 1) * kRecord) std::memcpy(&r, file.data() + n * kRecord, kRecord);
    return r;
}

// The file with record n replaced by r.
inline Bytes withRecord(Bytes file, size_t n, const LevelRecord& r) {
    if (file.size() < (n + 1) * kRecord) file.resize((n + 1) * kRecord);
    std::memcpy(file.data() + n * kRecord, &r, kRecord);
    return file;
}

inline std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

inline std::string fatalBlock() {
    return crlf({std::string(51, '!'), "Error while running this program.",
                 "Trying to terminate this program...", "Mouse..Keyboard..Timer..Himem..",
                 "Use GAME /H for bug fix help."});
}

inline const std::string kClosingLine = "Thanx for playing this game.\r\n";

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        std::string tmpl =
            (fs::temp_directory_path() / ("reliability_" + tag + "_XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        if (path_.empty()) return;
        std::error_code ec;
        // A directory made read-only for a test must be writable again to be removed.
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
        }
        chmod(path_.c_str(), 0700);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// The shipped data, copied into dir (the game and the editor run there).
inline bool copyShippedData(const fs::path& dir) {
    std::error_code ec;
    const fs::path data = fs::path(SOURCE_DIR) / "data";
    if (!fs::exists(data / "game.lvl")) return false;
    for (const auto& e : fs::directory_iterator(data, ec)) {
        if (!e.is_regular_file()) continue;
        fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing,
                      ec);
        if (ec) return false;
    }
    return !ec;
}

// A test on a copy of the shipped data in a directory of its own; original is its level
// file, which holds the 12 shipped levels.
class ShippedDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(copyShippedData(dir.path())) << "no shipped data in " << SOURCE_DIR "/data";
        original = readBytes(dir / "game.lvl");
        ASSERT_EQ(original.size(), 12 * kRecord) << "the shipped level file holds 12 levels";
    }
    TempDir dir{"data"};
    Bytes original;
};

// Runs fn in a child process and returns its result (0 to 255), or -1 when the child died
// by a signal. The child ends with _exit, so nothing of the test framework runs twice.
inline int inChild(const std::function<int()>& fn) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(fn() & 0xFF);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives up the superuser's rights for good: the directory permissions then hold. True when
// the process runs without them afterwards (also when it never had them).
inline bool dropToNobody() {
    if (geteuid() != 0) return true;
    if (setgroups(0, nullptr) != 0) return false;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return false;
    return geteuid() == kNobody && getuid() == kNobody;
}

// Starts a program in dir (the current directory when empty): standard input and error on
// /dev/null, standard output to out (/dev/null when out < 0; the descriptor is closed
// here), fd3 (when given) as descriptor 3. Its window goes to the X display given, or,
// with none, to SDL's display that shows nothing, where the program runs as in a window.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& dir, int out,
                   const std::string& display, int fd3 = -1) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0) {
        if (out >= 0) close(out);
        return pid;
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(out >= 0 ? out : devnull, 1);
    dup2(devnull, 2);
    if (fd3 >= 0) dup2(fd3, 3);
    unsetenv("WAYLAND_DISPLAY");
    if (display.empty()) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    } else {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits for the child to end, at most ms: 0 with its status, or -1 while it still runs.
inline int waitFor(pid_t pid, int ms, int& status) {
    for (int waited = 0; waited <= ms; waited += 20) {
        if (waitpid(pid, &status, WNOHANG) == pid) return 0;
        usleep(20000);
    }
    return -1;
}

// The real program as built, or "" when it is not.
inline std::string builtGame() {
    const std::string game = std::string(BINARY_DIR) + "/game";
    return access(game.c_str(), X_OK) == 0 ? game : "";
}

inline ScriptStep step(uint64_t ms, ScriptStep::Kind kind) {
    ScriptStep s;
    s.atMs = ms;
    s.kind = kind;
    return s;
}
inline ScriptStep keyStep(uint64_t ms, bool down, const std::string& name) {
    ScriptStep s = step(ms, down ? ScriptStep::KeyDown : ScriptStep::KeyUp);
    s.key = keyByName(name);
    return s;
}
inline ScriptStep mouseTo(uint64_t ms, int x, int y) {
    ScriptStep s = step(ms, ScriptStep::MouseTo);
    s.x = x;
    s.y = y;
    return s;
}
inline ScriptStep buttons(uint64_t ms, uint8_t b) {
    ScriptStep s = step(ms, ScriptStep::Buttons);
    s.buttons = b;
    return s;
}
inline ScriptStep call(uint64_t ms, std::function<void()> fn) {
    ScriptStep s = step(ms, ScriptStep::Call);
    s.fn = std::move(fn);
    return s;
}
// A left click at a screen position: move there, press, release.
inline void clickAt(std::vector<ScriptStep>& script, uint64_t ms, int x, int y) {
    script.push_back(mouseTo(ms, x, y));
    script.push_back(buttons(ms + 100, 1));
    script.push_back(buttons(ms + 200, 0));
}
// Esc held for a while and let go: it ends the game or the editor in order.
inline void holdEsc(std::vector<ScriptStep>& script, uint64_t ms) {
    script.push_back(keyStep(ms, true, "Esc"));
    script.push_back(keyStep(ms + 400, false, "Esc"));
}

// A record unlike every shipped one: it shows whether a save got through.
inline LevelRecord markedRecord(uint8_t seed) {
    LevelRecord r;
    setDefaultLevel(r);
    r.reserved = seed;
    r.objectCount = 3;
    for (int i = 0; i < 3; ++i) {
        r.objects[i].kind = uint8_t((seed + i) % 22);
        r.objects[i].x = int16_t(seed * 10 + i);
        r.objects[i].y = int16_t(-seed - i);
    }
    r.startX = int16_t(seed * 3);
    return r;
}

// saveLevel(n) of r straight after machineReset, in the current directory.
inline bool saveDirect(const fs::path& dir, size_t n, const LevelRecord& r) {
    machineReset(MachineConfig{});
    if (chdir(dir.c_str()) != 0) _exit(90);
    currentLevel = r;
    return saveLevel(uint8_t(n));
}

// The editor on the data in dir with a script.
inline RunResult runEditorIn(const fs::path& dir, std::vector<ScriptStep> script) {
    ScriptedRun run;
    run.args = {"-e"};
    run.workDir = dir.string();
    run.programPath = (dir / "game").string();  // image files are also found beside it
    run.timeLimitMs = 20000;
    run.script = std::move(script);
    return runScripted(run, programMain);
}

// The editor on the data in dir: a lamp placed in level 0, then Esc, which saves level 0.
// before (when set) runs at the first moment of the run, before the level file is read;
// during (when set) after the lamp is placed, before Esc.
inline RunResult editorPlacingALamp(const fs::path& dir, std::function<void()> before = {},
                                    std::function<void()> during = {}) {
    std::vector<ScriptStep> script;
    if (before) script.push_back(call(0, before));
    clickAt(script, 1500, 140, 80);
    if (during) script.push_back(call(2000, during));
    holdEsc(script, 3000);
    return runEditorIn(dir, std::move(script));
}

// What the closing report says after " - OK" when the editor's last save failed.
inline const std::string kCannotSave = " - OK\r\nERROR: Cannot save level file GAME.LVL\r\n\r\n";

}  // namespace reliability
