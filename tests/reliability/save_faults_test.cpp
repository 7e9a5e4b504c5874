// Saving a level when the disk will not take it: a directory the program may not write
// in, a disk that is full, the copy's name taken, a level file without end, and the program
// killed in the middle of a save. Each time "game.lvl" is afterwards the old file or the new
// one, whole, byte for byte; a failed save is said on the screen and in the closing report,
// and the first save of a run keeps the file as it was found.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <ctime>

#include "app/program.h"
#include "editor/editor_fixture.h"
#include "reliability_fixture.h"

using namespace reliability;

namespace {

// Writes larger than this fail as they would on a full disk (the process's file size limit:
// the write comes back short, then fails), for the rest of the child's life. The signal
// that the limit raises is ignored unless withSignal.
void limitFileSize(rlim_t bytes, bool withSignal = false) {
    if (!withSignal) signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(79);
}

// In the child: the current directory becomes a file system of 40 KB of its own, in a mount
// namespace of its own, holding only the level file (25,069 bytes, 28 KB of it): no copy of
// it fits beside it. Where no file system can be mounted, writes past 16 KB fail instead.
void fullDiskFor(const fs::path& dir) {
    const fs::path mnt = dir / "disk";
    fs::create_directory(mnt);
    if (unshare(CLONE_NEWNS) == 0 &&
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=40k") == 0) {
        fs::copy_file(dir / "game.lvl", mnt / "game.lvl");
        if (chdir(mnt.c_str()) != 0) _exit(78);
        return;
    }
    limitFileSize(16 * 1024);
}

class SaveFaults : public ShippedDataTest {};

// Why the editor's save fails: set up in the directory, and in the run's first moment.
struct SaveFault {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::function<void(const fs::path&)> inRun;
};

void PrintTo(const SaveFault& f, std::ostream* os) { *os << f.name; }

class FailedSaves : public SaveFaults, public ::testing::WithParamInterface<SaveFault> {};

// An endless level file: a save that copied "the rest" would fill the disk. The file size
// limit only keeps a wrong copy from doing that here.
void endlessLevelFile(const fs::path& dir, const char* device) {
    fs::remove(dir / "game.lvl");
    fs::create_symlink(device, dir / "game.lvl");
}

}  // namespace

// Each time: no word of success. The closing report ends with the error after " - OK", the
// program ends with code 1 after its normal closing, the level file is exactly as it was,
// and no copy of the save is left behind.
TEST_P(FailedSaves, AreReportedAndLeaveTheLevelFileAsItWas) {
    const SaveFault& f = GetParam();
    if (f.prepare) f.prepare(dir.path());
    const auto entry = fs::symlink_status(dir / "game.lvl").type();
    const fs::path inRunDir = dir.path();
    RunResult r = editorPlacingALamp(dir.path(), [&] {
        if (f.inRun) f.inRun(inRunDir);
    });
    if (r.exitCode == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(kCannotSave), std::string::npos) << r.output;
    EXPECT_TRUE(r.output.ends_with(" terminated.\r\n")) << r.output;
    EXPECT_EQ(r.output.find("Error while running"), std::string::npos) << r.output;
    EXPECT_EQ(fs::symlink_status(dir / "game.lvl").type(), entry);
    if (entry == fs::file_type::regular) { EXPECT_EQ(readBytes(dir / "game.lvl"), original); }
    EXPECT_FALSE(fs::is_regular_file(dir / "game.old"));
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, FailedSaves,
    ::testing::Values(
        // Without the superuser's rights the directory's permissions hold. The file itself
        // stays writable by the unprivileged user, so only the directory fails.
        SaveFault{"ReadOnlyFolder",
                  [](const fs::path& d) {
                      ASSERT_EQ(chown((d / "game.lvl").c_str(), kNobody, kNobody), 0);
                      ASSERT_EQ(chmod(d.c_str(), 0555), 0);
                  },
                  [](const fs::path& d) {
                      if (!dropToNobody() || access(d.c_str(), W_OK) == 0) _exit(77);
                  }},
        SaveFault{"FullDisk", {}, fullDiskFor},
        // The limit's signal comes in the middle of the save: it is a termination signal
        // like any other, and the save under way ends first.
        SaveFault{"FileSizeLimitAndItsSignal",
                  {},
                  [](const fs::path&) { limitFileSize(16 * 1024, true); }},
        SaveFault{"CopyNameTakenByADirectory",
                  [](const fs::path& d) { fs::create_directory(d / "game.old"); },
                  {}},
        SaveFault{"LevelFileIsDevZero", [](const fs::path& d) { endlessLevelFile(d, "/dev/zero"); },
                  [](const fs::path&) { limitFileSize(1 << 20); }},
        SaveFault{"LevelFileIsDevUrandom",
                  [](const fs::path& d) { endlessLevelFile(d, "/dev/urandom"); },
                  [](const fs::path&) { limitFileSize(1 << 20); }}),
    [](const ::testing::TestParamInfo<SaveFault>& info) { return std::string(info.param.name); });

namespace {

// Red pixels in the editor's title line on the displayed frame.
int redInTitleLine() {
    std::vector<uint32_t> frame(size_t(displayWidth()) * displayHeight());
    displayRender(frame.data());
    int red = 0;
    for (int y = 190 + 27; y < 190 + 35; ++y) {
        for (int x = 0; x < displayWidth(); ++x) {
            const uint32_t p = frame[size_t(y) * displayWidth() + x];
            if ((p >> 16) >= 0xF0 && ((p >> 8) & 0xFF) < 0x10 && (p & 0xFF) < 0x10) ++red;
        }
    }
    return red;
}

}  // namespace

// A failed LEVEL keeps the level on the screen and says so in red in the bar; once a save
// goes through, the bar says nothing more, the next level comes, and the run ends well.
TEST_F(SaveFaults, TheBarShowsAFailedSaveAndLevelStaysUntilASaveGoesThrough) {
    fs::create_directory(dir / "game.old");
    const std::string notes = (dir / "red.txt").string();
    auto noteRed = [notes] { std::ofstream(notes, std::ios::app) << redInTitleLine() << "\n"; };
    editortest::EditorScript es;
    es.wait(500);
    es.call(noteRed);
    es.leftClick(140, 80);
    es.clickBar(editortest::kLevel);  // fails: level 0 stays
    es.wait(500);
    es.call(noteRed);
    es.leftClick(100, 60);  // a second lamp, in level 0 still
    const fs::path old = dir / "game.old";
    es.call([old] { fs::remove(old); });
    es.clickBar(editortest::kLevel);  // saves level 0 with both lamps, goes on to level 1
    es.wait(500);
    es.call(noteRed);
    es.escape();

    RunResult r = runEditorIn(dir.path(), es.steps());
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR: Cannot save"), std::string::npos) << r.output;

    std::ifstream in(notes);
    int before = -1, failed = -1, after = -1;
    in >> before >> failed >> after;
    EXPECT_EQ(before, 0);
    EXPECT_GT(failed, 100) << "the failed save is written in red in the title line";
    EXPECT_EQ(after, 0);

    const Bytes now = readBytes(dir / "game.lvl");
    ASSERT_EQ(now.size(), original.size());
    EXPECT_EQ(recordOf(now, 0).objectCount, recordOf(original, 0).objectCount + 2);
    EXPECT_TRUE(std::equal(now.begin() + kRecord, now.end(), original.begin() + kRecord));
    EXPECT_EQ(readBytes(dir / "game.bak"), original);
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}

// A record that cannot be trusted (more than 250 objects) is shown as the default level,
// and leaving the editor saves that over it; the first save of the run has kept the file
// as it was in "game.bak". The next run's first save keeps the next generation.
TEST_F(SaveFaults, AnUntrustedRecordReplacedByTheEditorIsKeptInTheBackup) {
    LevelRecord untrusted = recordOf(original, 0);
    untrusted.objectCount = 251;
    const Bytes damaged = withRecord(original, 0, untrusted);
    writeBytes(dir / "game.lvl", damaged);

    RunResult r = editorPlacingALamp(dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Bytes firstRun = readBytes(dir / "game.lvl");
    EXPECT_EQ(recordOf(firstRun, 0).objectCount, 1) << "the default level and the new lamp";
    EXPECT_EQ(readBytes(dir / "game.bak"), damaged);

    r = editorPlacingALamp(dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(recordOf(readBytes(dir / "game.lvl"), 0).objectCount, 2);
    EXPECT_EQ(readBytes(dir / "game.bak"), firstRun);
}

// A small file system of its own that fills up part way through the copy (a write comes
// back short, then fails), in a mount namespace of the child's own.
TEST_F(SaveFaults, ADiskThatFillsUpDuringTheCopyLeavesTheLevelFileAsItWas) {
    const fs::path mnt = dir / "disk";
    fs::create_directory(mnt);
    const LevelRecord fresh = markedRecord(42);
    int code = inChild([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        // 40 KB: the 25,069-byte file takes 28 KB of it, the copy runs out after ~12 KB.
        if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=40k") != 0) return 77;
        writeBytes(mnt / "game.lvl", original);
        if (readBytes(mnt / "game.lvl") != original) return 80;
        if (saveDirect(mnt, 5, fresh)) return 81;
        if (readBytes(mnt / "game.lvl") != original) return 81;
        if (fs::exists(mnt / "game.old")) return 82;
        // With room enough the same save goes through.
        if (mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT, "size=128k") != 0) return 83;
        if (!saveDirect(mnt, 5, fresh)) return 84;
        if (readBytes(mnt / "game.lvl") != withRecord(original, 5, fresh)) return 84;
        if (fs::exists(mnt / "game.old")) return 85;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(code, 0) << "80 fixture, 81 file changed by the failed save, 82 copy left, "
                          "83 remount, 84 the save with room failed, 85 copy left after it";
}

// A child saves level 5 of the 11-level file over and over, alternating two records, and
// is killed at many different moments. Whatever the moment, the level file is one of the
// three whole files it can have been; a copy left behind is only ever "game.old".
TEST_F(SaveFaults, KilledInTheMiddleOfASaveTheLevelFileIsOldOrNewWhole) {
    const LevelRecord a = markedRecord(11), b = markedRecord(12);
    const Bytes withA = withRecord(original, 5, a), withB = withRecord(original, 5, b);
    const int kKills = 120;
    int copiesLeft = 0;
    for (int k = 0; k < kKills; ++k) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            machineReset(MachineConfig{});
            if (chdir(dir.path().c_str()) != 0) _exit(90);
            for (uint32_t i = 0;; ++i) {
                currentLevel = (i & 1) ? a : b;
                saveLevel(5);
                if (i == 0) {
                    char c = 1;
                    if (write(ready[1], &c, 1) != 1) _exit(91);
                }
            }
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child did not save";
        close(ready[0]);
        // Moments spread over a few saves' time, no two runs alike.
        const long delayUs = long((uint32_t(k) * 2654435761u) % 6000u);
        timespec ts{0, delayUs * 1000};
        nanosleep(&ts, nullptr);
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
        const Bytes now = readBytes(dir / "game.lvl");
        ASSERT_TRUE(now == withA || now == withB)
            << "after kill " << k << " (" << delayUs << " us) game.lvl has " << now.size()
            << " bytes and is neither the old nor the new file";
        if (fs::exists(dir / "game.old")) ++copiesLeft;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            ASSERT_TRUE(name == "game.lvl" || name == "game.old" || name == "game.bak" ||
                        name.ends_with(".kvt") || name.ends_with(".ibg"))
                << "stray file " << name;
        }
    }
    // Most saves' time goes to committing the copy, so many kills land inside a save.
    EXPECT_GT(copiesLeft, kKills / 10) << "the kills did not hit the saves";
    // The next save after a kill starts afresh over the copy that was left.
    inChild([&] {
        saveDirect(dir.path(), 5, markedRecord(13));
        return 0;
    });
    EXPECT_EQ(readBytes(dir / "game.lvl"), withRecord(original, 5, markedRecord(13)));
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}
