// The shipped data: rebuilt from its sources it gives the committed bytes, it loads on the
// 640 KB machine with the memory test passing, and every level can be played through with
// the keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data_build.h"
#include "game/level.h"
#include "game/world.h"
#include "platform/machine.h"
#include "platform/scripted.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(SOURCE_DIR) / "data";
const fs::path kAssets = fs::path(SOURCE_DIR) / "assets";
const char* const kDataFiles[] = {"sky.kvt", "level1.kvt", "fire.kvt", "ball.kvt",
                                  "debhero.kvt", "level1a.kvt", "beer.ibg", "game.lvl"};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Data : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("data_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void copyData() {
        for (const char* f : kDataFiles) fs::copy_file(kData / f, dir / f);
    }
    fs::path dir;
};

// ---------------------------------------------------------------------------------------
// Play driver. It runs inside the program's process as a script call every few
// milliseconds: it holds and lets go of keys as a player would, following the level's
// recorded key script from the moment the hero stands at the level's start facing right.
// ---------------------------------------------------------------------------------------
struct Hold {
    int fromMs, toMs;
    const char* key;
};

// One script per level: which keys are held when, counted from the level's start.
const std::vector<std::vector<Hold>> kLevelScripts = {
    // 0: jump the lamp, the fir-tree and the house
    {{0, 6000, "Right"}, {700, 900, "Up"}, {1900, 2100, "Up"}, {3000, 3200, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 1400, "Right"}, {1400, 1500, "Up"}, {1400, 1700, "Right"}, {2300, 30000, "Right"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
    {{0, 30000, "Right"}, {0, 30000, "Up"}},
};

struct Driver {
    int level = -1;
    int phase = 0;          // 0 settle, 1 face left, 2 face right, 3 play
    uint64_t startMs = 0;
    bool held[256] = {};
    std::FILE* trace = nullptr;
    int levelsShown = 0;    // levels finished
    int firstLevel = 0;     // index into kLevelScripts of the file's level 0
};
Driver driver;

void setKey(const char* name, bool down) {
    uint16_t k = keyByName(name);
    if (driver.held[k & 0xFF] == down) return;
    driver.held[k & 0xFF] = down;
    keyboardKeyEvent(k, down);
}

void releaseAll() {
    for (const char* k : {"Right", "Left", "Up"}) setKey(k, false);
}

void driverStep() {
    uint64_t now = machineNow() / 1000000;
    if (levelNumber != driver.level) {
        if (driver.level >= 0) ++driver.levelsShown;
        driver.level = levelNumber;
        driver.phase = 0;
        releaseAll();
    }
    switch (driver.phase) {
    case 0:
        if (onGround && !jumping && !hitActive) driver.phase = 1;
        break;
    case 1:
        if (facingLeft) setKey("Left", false), driver.phase = 2;
        else setKey("Left", true);
        break;
    case 2:
        if (facingRight) setKey("Right", false), driver.phase = 3, driver.startMs = now;
        else setKey("Right", true);
        break;
    default: {
        size_t index = size_t(driver.firstLevel + driver.level);
        if (index >= kLevelScripts.size()) break;
        int t = int(now - driver.startMs);
        for (const char* key : {"Right", "Left", "Up"}) {
            bool down = false;
            for (const Hold& h : kLevelScripts[index])
                if (std::string(h.key) == key && t >= h.fromMs && t < h.toMs) down = true;
            setKey(key, down);
        }
    }
    }
    if (driver.trace && now % 50 == 0)
        std::fprintf(driver.trace, "%6llu L%d ph%d x=%d y=%d stand=%d jump=%d hit=%d score=%d\n",
                     (unsigned long long)now, levelNumber, driver.phase, scrollX + heroX,
                     scrollY + heroY, standingOn, jumping, hitActive, score);
}

ScriptStep callAt(uint64_t ms, std::function<void()> fn) {
    ScriptStep s;
    s.atMs = ms;
    s.kind = ScriptStep::Call;
    s.fn = std::move(fn);
    return s;
}
ScriptStep captureAt(uint64_t ms, const std::string& path) {
    ScriptStep s;
    s.atMs = ms;
    s.kind = ScriptStep::Capture;
    s.path = path;
    return s;
}
ScriptStep escAt(uint64_t ms) {
    ScriptStep s;
    s.atMs = ms;
    s.kind = ScriptStep::KeyDown;
    s.key = keyByName("Esc");
    return s;
}

struct PlayResult {
    int levelsFinished = 0;
    std::string output;
    int exitCode = -1;
};

// Plays the levels of dir/game.lvl from level 0, whose script is kLevelScripts[first], for
// at most limitMs, capturing a frame every captureEveryMs (0: none) into captureDir.
PlayResult play(const fs::path& dir, int first, uint64_t limitMs, int captureEveryMs = 0,
                const fs::path& captureDir = {}) {
    ScriptedRun run;
    run.workDir = dir.string();
    run.timeLimitMs = limitMs + 1000;
    fs::path result = dir / "levels_finished";
    fs::path tracePath = dir / "trace.txt";
    run.script.push_back(callAt(0, [first, tracePath] {
                              driver = Driver{};
                              driver.firstLevel = first;
                              if (std::getenv("DATA_TRACE"))
                                  driver.trace = std::fopen(tracePath.c_str(), "w");
                          }));
    for (uint64_t t = 5; t < limitMs; t += 5)
        run.script.push_back(callAt(t, driverStep));
    for (uint64_t t = 1000; captureEveryMs > 0 && t < limitMs; t += uint64_t(captureEveryMs)) {
        char name[64];
        std::snprintf(name, sizeof name, "frame_%06llu.png", (unsigned long long)t);
        run.script.push_back(captureAt(t, (captureDir / name).string()));
    }
    run.script.push_back(callAt(limitMs, [result] {
                              std::ofstream(result) << driver.levelsShown;
                              if (driver.trace) std::fclose(driver.trace);
                          }));
    run.script.push_back(escAt(limitMs + 10));
    RunResult r = runScripted(run, programMain);
    PlayResult p;
    p.output = r.output;
    p.exitCode = r.exitCode;
    std::ifstream(result) >> p.levelsFinished;
    if (std::getenv("DATA_TRACE")) fs::copy_file(tracePath, fs::path("/tmp") / ("trace_" + std::to_string(first) + ".txt"),
                                                 fs::copy_options::overwrite_existing);
    return p;
}

// A level file holding the shipped levels from..to.
void writeLevels(const fs::path& dir, int from, int to) {
    std::string all = readFile(kData / "game.lvl");
    std::string part = all.substr(size_t(from) * sizeof(LevelRecord), size_t(to - from + 1) * sizeof(LevelRecord));
    std::ofstream(dir / "game.lvl", std::ios::binary) << part;
}

}  // namespace

// Building the data from assets/ into a fresh directory gives exactly the committed files.
TEST_F(Data, RebuildGivesTheCommittedFiles) {
    std::string report, error;
    ASSERT_TRUE(buildData(kAssets.string(), dir.string(), report, error)) << error;
    for (const char* f : kDataFiles) {
        std::string built = readFile(dir / f), shipped = readFile(kData / f);
        EXPECT_FALSE(built.empty()) << f;
        EXPECT_TRUE(built == shipped) << f << " differs from data/: run makedata";
    }
}

// The six files load on the default 640 KB machine, with the memory test, in each of the
// three background choices, and the game ends in order with " - OK".
TEST_F(Data, AllFilesLoadWithTheMemoryTestPassing) {
    copyData();
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"-l"}, {"-n"}}) {
        ScriptedRun run;
        run.workDir = dir.string();
        run.args = args;
        run.script.push_back(escAt(1500));
        RunResult r = runScripted(run, programMain);
        std::string sw = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(r.exitCode, 0) << sw;
        EXPECT_NE(r.output.find("Loading KVT files...  - OK\r\n"), std::string::npos) << sw << r.output;
        EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << sw << r.output;
        EXPECT_EQ(r.output.find("Cannot"), std::string::npos) << sw << r.output;
    }
}

// Every level, played on its own from the program's start, is finished by its script.
TEST_F(Data, EveryLevelCanBeFinished) {
    for (int n = 0; n < int(kLevelScripts.size()); ++n) {
        if (std::getenv("DATA_ONLY") && std::atoi(std::getenv("DATA_ONLY")) != n) continue;
        SCOPED_TRACE("level " + std::to_string(n));
        fs::remove_all(dir);
        fs::create_directories(dir);
        copyData();
        writeLevels(dir, n, n);
        fs::path frames = std::getenv("DATA_FRAMES") ? fs::path(std::getenv("DATA_FRAMES")) / std::to_string(n) : fs::path{};
        if (!frames.empty()) fs::create_directories(frames);
        PlayResult p = play(dir, n, 40000, frames.empty() ? 0 : 1000, frames);
        EXPECT_EQ(p.exitCode, 0);
        EXPECT_GE(p.levelsFinished, 1);
    }
}

// The whole game in one run: level 0 to level 10 one after another, the hero carrying his
// score and facing from one level into the next.
TEST_F(Data, TheWholeGameGoesFromLevel0ThroughLevel10) {
    copyData();
    PlayResult p = play(dir, 0, 150000);
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_GE(p.levelsFinished, 11);
}
