// The scripted host of the tests: a virtual clock that jumps to the next due event while
// the program waits, a script of timed inputs, frame captures as PNG, and runs of the
// program in a child process with its standard output collected.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "hosts/scripted/scripted.h"
#include "hosts/scripted/scripted_os.h"
#include "machine/host.h"

namespace {

// In nanoseconds. Only waitUntil moves it forward, so a program that never waits sees no time
// pass.
uint64_t virtualNow = 0;
std::vector<ScriptStep> script;
// The first step not yet taken up; it relies on script being sorted by time.
size_t nextStep = 0;
uint64_t limitNs = UINT64_MAX;
// Set when the time limit has pressed Esc. waitUntil then ignores limitNs, which would otherwise
// hold the clock at the limit for ever.
bool escHeldForGood = false;
bool pumping = false;
int pointerX = 159, pointerY = 99;
ScriptedHostRecord record;

uint64_t stepNs(const ScriptStep& s) { return s.atMs * 1000000ull; }

void centrePointer() {
    pointerX = 159;
    // 200 lines give 99 and 240 give 119. The pointer is placed without a mouseMotion call, so the
    // machine hears no movement.
    pointerY = displayHeight() / 2 - 1;
    record.pointerX = pointerX;
    record.pointerY = pointerY;
}

void movePointerTo(int x, int y) {
    // Clamped before the difference is taken, so the machine hears only the distance really moved:
    // on a screen 320 wide, a pointer at 300 moved by 50 stops at 319 and reports 19.
    x = std::clamp(x, 0, displayWidth() - 1);
    y = std::clamp(y, 0, displayHeight() - 1);
    int dx = x - pointerX, dy = y - pointerY;
    pointerX = x;
    pointerY = y;
    record.pointerX = x;
    record.pointerY = y;
    mouseMotion(dx, dy);
}

// A binary PPM: the same bytes from every build, where PNG encoders may pack alike pixels
// differently.
bool writePpm(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
    out << "P6 " << w << " " << h << " 255\n";
    for (uint32_t p : px) {
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
    // Closing flushes the stream, so a failed last write still shows in the state returned.
    out.close();
    return bool(out);
}

void capture(const std::string& path) {
    const int w = displayWidth(), h = displayHeight();
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    displayRender(px.data());
    // The size test comes first because size() - 4 would wrap round for a shorter path.
    const bool ppm = path.size() > 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    if (!(ppm ? writePpm(path, px, w, h) : writePng(path, px.data(), w, h)))
        std::fprintf(stderr, "scripted host: cannot write %s\n", path.c_str());
}

void apply(const ScriptStep& s) {
    switch (s.kind) {
    case ScriptStep::KeyDown: keyboardKeyEvent(s.key, true); break;
    case ScriptStep::KeyUp: keyboardKeyEvent(s.key, false); break;
    case ScriptStep::MouseTo: movePointerTo(s.x, s.y); break;
    case ScriptStep::MouseBy: movePointerTo(pointerX + s.x, pointerY + s.y); break;
    case ScriptStep::Buttons: mouseButtonsChanged(s.buttons); break;
    case ScriptStep::Capture: capture(s.path); break;
    case ScriptStep::Call:
        if (s.fn) s.fn();
        break;
    }
}

void setScript(const ScriptedRun& run) {
    script = run.script;
    // Stable, so steps with the same atMs keep the order the test gave them, such as a KeyDown and
    // its KeyUp both at 100.
    std::stable_sort(script.begin(), script.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.atMs < b.atMs; });
    nextStep = 0;
    // A limit too large for nanoseconds becomes UINT64_MAX; multiplied out, it would wrap round to
    // a much earlier time.
    limitNs =
        run.timeLimitMs >= UINT64_MAX / 1000000ull ? UINT64_MAX : run.timeLimitMs * 1000000ull;
    escHeldForGood = false;
    virtualNow = 0;
    record = ScriptedHostRecord{};
}

// ---------------------------------------------------------------------------------------
// The host's entries
// ---------------------------------------------------------------------------------------
uint64_t now() { return virtualNow; }

// Jumps to the earliest of the deadline, the next step and the time limit, so it can return before
// the deadline: with a deadline at 50 ms and a step at 20 ms the clock stops at 20 ms. It stays
// there until pumpInput has taken the step, and it never runs backwards.
void waitUntil(uint64_t deadline) {
    uint64_t t = deadline;
    if (nextStep < script.size()) t = std::min(t, stepNs(script[nextStep]));
    if (!escHeldForGood) t = std::min(t, limitNs);
    if (t > virtualNow) virtualNow = t;
}

void pumpInput() {
    if (pumping) return;  // a Call step that reaches a poll point
    pumping = true;
    // The destructor clears pumping on every way out, an exception from a Call step included; left
    // set, it would make later pumps do nothing.
    struct Done {
        ~Done() { pumping = false; }
    } done;
    while (nextStep < script.size() && stepNs(script[nextStep]) <= virtualNow) {
        const ScriptStep& s = script[nextStep++];
        apply(s);
    }
    // Steps that are due go first, then Esc goes down. The flag is set before the key event, and
    // this happens once in a run.
    if (!escHeldForGood && virtualNow >= limitNs) {
        escHeldForGood = true;
        keyboardKeyEvent(0x01, true);
    }
}

void displayMode(bool graphics) {
    record.graphics = graphics;
    record.displayModeCalls++;
}

void retrace() { record.retraces++; }

void ledsChanged(uint8_t leds) {
    record.leds = leds;
    record.ledChanges++;
}

void mouseHooked() {
    record.mouseHooks++;
    centrePointer();
}

void shutdown() { record.shutdowns++; }

}  // namespace

// Filled by position, so the order here has to follow that of Host.
const Host scriptedHost = {now,         waitUntil,   pumpInput, displayMode, retrace,
                           ledsChanged, mouseHooked, shutdown,  true};

const ScriptedHostRecord& scriptedHostRecord() { return record; }

// A direct test starts on a fresh machine with an empty script at virtual time 0.
void machineReset(const MachineConfig& cfg, int argc, char** argv) {
    // The script, clock and record are cleared first, so that whatever the machine reports while
    // powering on lands in the new record.
    setScript(ScriptedRun{});
    machinePowerOn(scriptedHost, scriptedOs(), cfg, argc, argv);
}

// ---------------------------------------------------------------------------------------
// Key names
// ---------------------------------------------------------------------------------------
uint16_t keyByName(const std::string& name) {
    static const std::map<std::string, uint16_t> names = [] {
        std::map<std::string, uint16_t> m = {
            {"Esc", 0x01},        {"Enter", 0x1C},      {"Space", 0x39},       {"Up", 0x48},
            {"Down", 0x50},       {"Left", 0x4B},       {"Right", 0x4D},       {"GreyUp", 0xE048},
            {"GreyDown", 0xE050}, {"GreyLeft", 0xE04B}, {"GreyRight", 0xE04D}, {"LShift", 0x2A},
            {"RShift", 0x36},     {"Alt", 0x38},        {"RAlt", 0xE038},      {"Ctrl", 0x1D},
            {"ScrollLock", 0x46}, {"NumLock", 0x45},    {"CapsLock", 0x3A},    {"Pause", 0xE11D},
            {"F11", 0x57},        {"F12", 0x58},
        };
        // F1 is 0x3B and F10 is 0x44; F11 and F12 do not follow on and are listed above.
        for (int i = 1; i <= 10; ++i) m["F" + std::to_string(i)] = uint16_t(0x3A + i);
        const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const uint16_t starts[] = {0x10, 0x1E, 0x2C};
        // Letters side by side in a row have consecutive codes: D is at index 2 of the second row,
        // so 0x1E + 2 = 0x20.
        for (int r = 0; r < 3; ++r)
            for (int i = 0; rows[r][i]; ++i)
                m[std::string(1, rows[r][i])] = uint16_t(starts[r] + i);
        // 1 gives 0x02 and 9 gives 0x0A; 0 comes after 9 on the keyboard, hence its own line.
        for (int d = 1; d <= 9; ++d) m[std::to_string(d)] = uint16_t(1 + d);
        m["0"] = 0x0B;
        return m;
    }();
    auto it = names.find(name);
    // 0 marks an unknown name, as no key in the table has that code.
    return it == names.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------------------
int runScriptedInProcess(const ScriptedRun& run, ProgramEntry entry) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path saved = fs::current_path(ec);
    if (!run.workDir.empty()) {
        fs::current_path(fs::u8path(run.workDir), ec);
        if (ec) {
            std::fprintf(stderr, "scripted host: cannot enter %s\n", run.workDir.c_str());
            // Nothing has run yet; runScripted's child turns a negative code into exit status 127.
            return -1;
        }
    }
    setScript(run);
    std::vector<std::string> args;
    args.push_back(run.programPath);
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must be complete by now and stay
    // untouched until machineRun returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // setScript renews the record but not these two, which would otherwise carry over from an
    // earlier run.
    pointerX = 159;
    pointerY = 99;
    int code =
        machineRun(scriptedHost, scriptedOs(), run.config, int(args.size()), argv.data(), entry);
    if (!run.workDir.empty()) {
        // The current directory belongs to the whole process, so relative paths used after this
        // run depend on its being put back.
        fs::current_path(saved, ec);
        if (ec) std::fprintf(stderr, "scripted host: cannot return to the test's directory\n");
    }
    return code;
}
