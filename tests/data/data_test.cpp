// The shipped data: rebuilt from its sources it gives the committed bytes, it loads on the
// 640 KB machine with the memory test passing, and every level can be played through with
// the keyboard, each by its recorded key script, using the objects the level is built on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "data_build.h"
#include "game/level.h"
#include "game/world.h"
#include "hosts/scripted/scripted.h"
#include "level_file.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(SOURCE_DIR) / "data";
const fs::path kAssets = fs::path(SOURCE_DIR) / "assets";
const fs::path kScripts = fs::path(SOURCE_DIR) / "tests" / "data" / "play";
const char* const kDataFiles[] = {"sky.kvt",     "level1.kvt",  "fire.kvt", "ball.kvt",
                                  "debhero.kvt", "level1a.kvt", "beer.ibg", "game.lvl"};
constexpr int kLevels = 12;  // levels 0 to 10 and the finale
constexpr int kFinale = 11;  // the closing stage: no finish, the player leaves with Esc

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
        for (const char* f : kDataFiles)
            fs::copy_file(kData / f, dir / f, fs::copy_options::overwrite_existing);
    }
    fs::path dir;
};

// ---------------------------------------------------------------------------------------
// Key scripts. tests/data/play/levelNN.txt holds one line per held key:
//   <key> <from ms> <to ms>
// counted from the moment the hero stands at the level's start facing right.
// ---------------------------------------------------------------------------------------
struct Hold {
    int key;  // scan code
    int fromMs, toMs;
};
using KeyScript = std::vector<Hold>;

bool readKeyScript(const fs::path& dir, int level, KeyScript& out, std::string& error) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.txt", level);
    std::ifstream in(dir / name);
    if (!in) {
        error = std::string("cannot read ") + name;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        Hold h{};
        if (!(words >> key)) continue;
        if (!(words >> h.fromMs >> h.toMs) || h.toMs <= h.fromMs ||
            (key != "Right" && key != "Left" && key != "Up")) {
            error = std::string(name) + " line " + std::to_string(lineNo) +
                    ": expected Right, Left or Up and two times";
            return false;
        }
        h.key = keyByName(key) & 0xFF;
        out.push_back(h);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// What happened in a level, as the driver saw it between world updates.
// ---------------------------------------------------------------------------------------
struct LevelStats {
    bool finished = false;
    int fliesTaken = 0;
    int bubblesCaught = 0;  // 100 points each
    bool shotAt = false;    // an enemy's shot flew
    int fistLaunches = 0;
    int attempts = 0;                     // jumps started and fist launches: a miss costs one more
    int highestStandAfterLaunch = 32767;  // world y of the hero standing on an object
    int busRides = 0;                     // times the hero stood on a running bus
    int rideMinX = 32767;                 // the hero's world x range while carried by a bus
    int rideMaxX = -32768;
    uint32_t stoodOn = 0;      // bit k: the hero stood on an object of kind k
    bool onFloorAt[128] = {};  // the hero stood on the floor in the 32-pixel column from x -128
};

int floorColumn(int x) { return std::clamp((x + 128) / 32, 0, 127); }

// ---------------------------------------------------------------------------------------
// Play driver. It runs inside the program's process as a script call every few
// milliseconds: it holds and lets go of keys as a player would, following the level's
// key script from the moment the hero stands at the level's start facing right, and it
// watches the world.
// ---------------------------------------------------------------------------------------
struct Driver {
    std::vector<KeyScript> scripts;  // by level number in the played file
    int firstLevel = 0;              // level of the shipped file that the file's 0 is
    int lastLevel = 0;               // the last shipped level in the played file
    int delayMs = 0;                 // how long the player stands at each start first
    int level = -1;
    int phase = 0;  // 0 settle, 1 face left, 2 face right, 3 play
    uint64_t startMs = 0;
    bool held[256] = {};
    int lastFlies = 0;
    int32_t lastScore = 0;
    bool onBus = false;
    bool launched = false;
    bool jumped = false;  // in a jump (not a throw) at the last look
    LevelStats stats[kLevels];
    std::FILE* trace = nullptr;
    std::string lastTrace;
    std::string statsPath;  // where the stats go, for the test to read
    bool stopped = false;
};
Driver driver;

void saveStats() {
    std::ofstream(driver.statsPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(driver.stats), sizeof driver.stats);
    if (driver.trace) std::fflush(driver.trace);
}

void setKey(int code, bool down) {
    if (driver.held[code] == down) return;
    driver.held[code] = down;
    keyboardKeyEvent(uint16_t(code), down);
}

void releaseAll() {
    for (const char* k : {"Right", "Left", "Up"}) setKey(keyByName(k) & 0xFF, false);
}

int countKind(uint8_t kind) {
    int n = 0;
    for (int i = 0; i < currentLevel.objectCount && i < kMaxObjects; ++i)
        if (currentLevel.objects[i].kind == kind) ++n;
    return n;
}

// The shipped level being played, or -1 past the last one.
int shippedLevel() {
    int n = driver.firstLevel + int(levelNumber);
    return n < kLevels ? n : -1;
}

void watchWorld(LevelStats& s) {
    if (jumping && jumpSpeed == 4.0 && !driver.jumped) ++s.attempts;
    driver.jumped = jumping && jumpSpeed == 4.0;
    int flies = countKind(kWaterFly);
    if (flies < driver.lastFlies) s.fliesTaken += driver.lastFlies - flies;
    int32_t gained =
        score - driver.lastScore - 200 * (driver.lastFlies > flies ? driver.lastFlies - flies : 0);
    if (gained > 0) s.bubblesCaught += gained / 100;
    driver.lastFlies = flies;
    driver.lastScore = score;
    for (int i = 0; i < effectCount && i < 50; ++i)
        if (effects[i].kind == 3 || effects[i].kind == 4) s.shotAt = true;
    if (jumping && jumpSpeed == 7.0) {
        if (!driver.launched) ++s.fistLaunches, ++s.attempts;
        driver.launched = true;
    } else if (!jumping) {
        driver.launched = false;
    }
    if (s.fistLaunches && onGround && standingOn >= 0)
        s.highestStandAfterLaunch = std::min<int>(s.highestStandAfterLaunch, heroWorldY());
    bool standing = standingOn >= 0 && standingOn < currentLevel.objectCount;
    uint8_t kind = standing ? currentLevel.objects[standingOn].kind : 0xFF;
    if (standing && onGround && kind < kKindCount) s.stoodOn |= 1u << kind;
    if (onGround && !standing) s.onFloorAt[floorColumn(heroWorldX())] = true;
    bool riding = standing && (kind == kBusLeft || kind == kBusRight) && busRideCount > 0;
    if (riding && !driver.onBus) ++s.busRides;
    if (riding) {
        s.rideMinX = std::min<int>(s.rideMinX, heroWorldX());
        s.rideMaxX = std::max<int>(s.rideMaxX, heroWorldX());
    }
    driver.onBus = riding;
}

void traceWorld(uint64_t now) {
    if (!driver.trace) return;
    char line[200];
    std::snprintf(line, sizeof line, "L%d p%d x=%d y=%d g%d s%d j%d/%.0f h%d b%d sc=%d n=%d",
                  levelNumber, driver.phase, heroWorldX(), heroWorldY(), onGround, standingOn,
                  jumping, jumpSpeed, hitActive, busRideCount, score, currentLevel.objectCount);
    std::string all = line;
    for (int i = 0; i < currentLevel.objectCount && i < kMaxObjects; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        if (o.kind == kWaterFly || o.kind == kBusLeft || o.kind == kBusRight || o.kind == kEnemy ||
            ((o.kind == kHouse || o.kind == kIceMan || o.kind == kFist) && o.phase))
            all += " " + std::to_string(i) + ":" + kObjectKinds[o.kind].textName + "@" +
                   std::to_string(o.x) + "," + std::to_string(o.y) +
                   (o.kind == kWaterFly || o.kind == kEnemy ? "" : "/" + std::to_string(o.phase));
    }
    for (int i = 0; i < missileCount && i < 50; ++i)
        all += std::string(missiles[i].state == 1 ? " bomb@" : " bubble@") +
               std::to_string(missiles[i].x) + "," + std::to_string(missiles[i].y);
    for (int i = 0; i < effectCount && i < 50; ++i)
        if (effects[i].kind == 3 || effects[i].kind == 4)
            all += " shot@" + std::to_string(effects[i].x) + "," + std::to_string(effects[i].y);
    if (all == driver.lastTrace) return;
    driver.lastTrace = all;
    std::fprintf(driver.trace, "%6llu %5llu %s\n", (unsigned long long)now,
                 (unsigned long long)(driver.phase == 3 ? now - driver.startMs : 0), all.c_str());
}

int scriptEnd(const KeyScript& script) {
    int end = 0;
    for (const Hold& h : script) end = std::max(end, h.toMs);
    return end;
}

void driverStep() {
    uint64_t now = machineNow() / 1000000;
    if (levelNumber != driver.level) {
        if (driver.level >= 0 && driver.firstLevel + driver.level < kLevels)
            driver.stats[driver.firstLevel + driver.level].finished = true;
        saveStats();
        driver.level = levelNumber;
        driver.phase = 0;
        driver.lastFlies = countKind(kWaterFly);
        driver.lastScore = score;
        driver.onBus = driver.launched = driver.jumped = false;
        releaseAll();
    }
    int shipped = shippedLevel();
    if (shipped < 0 || shipped >= int(driver.scripts.size()) || shipped >= driver.lastLevel + 1) {
        // Past the levels played: the player leaves with Esc.
        if (!driver.stopped) keyboardKeyEvent(keyByName("Esc"), true);
        driver.stopped = true;
        return;
    }
    watchWorld(driver.stats[shipped]);
    traceWorld(now);
    const int right = keyByName("Right") & 0xFF, left = keyByName("Left") & 0xFF;
    switch (driver.phase) {
    case 0:
        if (onGround && !jumping && !hitActive) driver.phase = 1;
        break;
    case 1:
        if (facingLeft)
            setKey(left, false), driver.phase = 2;
        else
            setKey(left, true);
        break;
    case 2:
        if (facingRight) {
            setKey(right, false);
            driver.phase = 3;
            driver.startMs = now + uint64_t(driver.delayMs);
        } else
            setKey(right, true);
        break;
    default: {
        int t = int(int64_t(now) - int64_t(driver.startMs));
        const KeyScript& script = driver.scripts[size_t(shipped)];
        if (shipped == kFinale && t > scriptEnd(script) + 2000) {
            // The finale never ends by itself: its player has seen it and leaves.
            if (!driver.stopped) saveStats(), keyboardKeyEvent(keyByName("Esc"), true);
            driver.stopped = true;
            return;
        }
        for (const char* name : {"Right", "Left", "Up"}) {
            int code = keyByName(name) & 0xFF;
            bool down = false;
            for (const Hold& h : script)
                if (h.key == code && t >= h.fromMs && t < h.toMs) down = true;
            setKey(code, down);
        }
    }
    }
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
    std::string output;
    int exitCode = -1;
    LevelStats stats[kLevels];
};

// How a play is run and recorded beyond its levels.
struct PlayOptions {
    bool wakeForEachTick = false;  // the machine's configuration
    std::string tracePath;         // the world traced into this file
    fs::path framesDir;            // a frame captured every second into this directory
};

// Plays dir/game.lvl, whose level 0 is shipped level `first`, for at most limitMs, each
// level by its key script. With DATA_FRAMES set, a frame is captured every second into
// that directory; with DATA_TRACE set, the world is traced into DATA_TRACE/trace_<first>.txt.
PlayResult play(const fs::path& dir, int first, int last, uint64_t limitMs, int delayMs = 0,
                const fs::path& scriptDir = kScripts, const PlayOptions& options = {}) {
    std::vector<KeyScript> scripts(kLevels);
    for (int n = first; n <= last; ++n) {
        std::string error;
        if (!readKeyScript(scriptDir, n, scripts[size_t(n)], error)) ADD_FAILURE() << error;
    }
    ScriptedRun run;
    run.workDir = dir.string();
    run.timeLimitMs = limitMs + 1000;
    run.config.wakeForEachTick = options.wakeForEachTick;
    fs::path result = dir / "stats.bin";
    std::string tracePath = options.tracePath;
    if (const char* t = std::getenv("DATA_TRACE"))
        tracePath = (fs::path(t) / ("trace_" + std::to_string(first) + ".txt")).string();
    run.script.push_back(callAt(0, [first, last, delayMs, scripts, tracePath, result] {
        driver = Driver{};
        driver.scripts = scripts;
        driver.firstLevel = first;
        driver.lastLevel = last;
        driver.delayMs = delayMs;
        driver.statsPath = result.string();
        if (!tracePath.empty()) driver.trace = std::fopen(tracePath.c_str(), "w");
    }));
    for (uint64_t t = 5; t < limitMs; t += 5) run.script.push_back(callAt(t, driverStep));
    fs::path framesDir = options.framesDir;
    if (const char* frames = std::getenv("DATA_FRAMES"))
        framesDir = fs::path(frames) / std::to_string(first);
    if (!framesDir.empty()) {
        fs::create_directories(framesDir);
        for (uint64_t t = 1000; t < limitMs; t += 1000) {
            char name[64];
            std::snprintf(name, sizeof name, "frame_%06llu.png", (unsigned long long)t);
            run.script.push_back(captureAt(t, (framesDir / name).string()));
        }
    }
    run.script.push_back(callAt(limitMs, [] {
        saveStats();
        if (driver.trace) std::fclose(driver.trace);
        driver.trace = nullptr;
    }));
    run.script.push_back(escAt(limitMs + 10));
    RunResult r = runScripted(run, programMain);
    PlayResult p;
    p.output = r.output;
    p.exitCode = r.exitCode;
    std::ifstream(result, std::ios::binary).read(reinterpret_cast<char*>(p.stats), sizeof p.stats);
    return p;
}

// A level file holding the shipped levels from..to.
void writeLevels(const fs::path& dir, int from, int to) {
    std::string all = readFile(kData / "game.lvl");
    std::string part =
        all.substr(size_t(from) * sizeof(LevelRecord), size_t(to - from + 1) * sizeof(LevelRecord));
    std::ofstream(dir / "game.lvl", std::ios::binary) << part;
}

// What each level is built on, and what its script must therefore have done.
struct Needs {
    int fistLedgeY = 32767;  // launched by a fist, then stood on an object at this world y or above
    int busFromX = 0;        // carried by a bus from this world x to busToX (either way)
    int busToX = 0;
    int flies = 0;           // water flies taken at least
    int bubbles = 0;         // bubbles caught at least
    bool shotAt = false;     // an enemy shot at the hero
    uint32_t stoodOn = 0;    // bit k: stood on an object of kind k at some time
    int floorFromX = 32767;  // stood on the floor at this world x or farther right
};
constexpr uint32_t on(ObjectKind k) { return 1u << k; }
const Needs kNeeds[kLevels] = {
    {.stoodOn = on(kSlab)},                                           // 0: walking and jumping
    {.stoodOn = on(kStation) | on(kSlab)},                            // 1: up and over
    {.fistLedgeY = -250, .stoodOn = on(kFist) | on(kHorizontalWay)},  // 2: the fist
    {.busFromX = 560, .busToX = 860, .stoodOn = on(kStation) | on(kHorizontalWay)},  // 3: the bus
    {.stoodOn = on(kSlab) | on(kDisk)},                    // 4: the stone stair
    {.fistLedgeY = -250, .flies = 2},                      // 5: water flies
    {.bubbles = 2, .stoodOn = on(kIceMan)},                // 6: ice men
    {.shotAt = true},                                      // 7: enemies
    {.stoodOn = on(kInvisible)},                           // 8: invisible blocks
    {.fistLedgeY = -150, .busFromX = 700, .busToX = 360},  // 9: the way back
    {.fistLedgeY = -9,
     .busFromX = 1500,
     .busToX = 1800,
     .bubbles = 1,
     .shotAt = true,
     .stoodOn = on(kIceMan)},  // 10: everything
    {.flies = 2,
     .bubbles = 1,
     .stoodOn = on(kFist) | on(kIceMan),
     .floorFromX = 930},  // the finale, to its end under the second billboard
};

bool reachedFloorFrom(const LevelStats& s, int x) {
    for (int column = floorColumn(x); column < 128; ++column)
        if (s.onFloorAt[column]) return true;
    return false;
}

void expectNeeds(int level, const LevelStats& s) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Needs& n = kNeeds[level];
    // The finale has no finish: its end is the stage at its far end, and it never leads on.
    EXPECT_EQ(s.finished, level != kFinale);
    if (n.fistLedgeY != 32767) {
        EXPECT_GE(s.fistLaunches, 1) << "no fist launch";
        EXPECT_LE(s.highestStandAfterLaunch, n.fistLedgeY) << "the launch reached no ledge";
    }
    if (n.busFromX != n.busToX) {
        EXPECT_GE(s.busRides, 1) << "never rode a bus";
        int from = n.busFromX < n.busToX ? s.rideMinX : s.rideMaxX;
        int to = n.busFromX < n.busToX ? s.rideMaxX : s.rideMinX;
        if (n.busFromX < n.busToX) {
            EXPECT_LE(from, n.busFromX) << "the ride began past the near side";
            EXPECT_GE(to, n.busToX) << "the ride ended before the far side";
        } else {
            EXPECT_GE(from, n.busFromX) << "the ride began past the near side";
            EXPECT_LE(to, n.busToX) << "the ride ended before the far side";
        }
    }
    for (int k = 0; k < kKindCount; ++k) {
        if (n.stoodOn & (1u << k)) {
            EXPECT_TRUE(s.stoodOn & (1u << k)) << "never stood on " << kObjectKinds[k].textName;
        }
    }
    EXPECT_GE(s.fliesTaken, n.flies);
    EXPECT_GE(s.bubblesCaught, n.bubbles);
    if (n.floorFromX != 32767) {
        EXPECT_TRUE(reachedFloorFrom(s, n.floorFromX)) << "never got to the end";
    }
    if (n.shotAt) { EXPECT_TRUE(s.shotAt) << "no enemy shot at the hero"; }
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

// The shipped levels between them place every one of the 22 object kinds.
TEST_F(Data, EveryObjectKindIsPlaced) {
    std::string all = readFile(kData / "game.lvl");
    ASSERT_EQ(all.size(), size_t(kLevels) * sizeof(LevelRecord));
    bool used[kKindCount] = {};
    for (int n = 0; n < kLevels; ++n) {
        LevelRecord r;
        std::memcpy(&r, all.data() + size_t(n) * sizeof r, sizeof r);
        for (int i = 0; i < r.objectCount && i < kMaxObjects; ++i)
            if (r.objects[i].kind < kKindCount) used[r.objects[i].kind] = true;
    }
    for (int k = 0; k < kKindCount; ++k)
        EXPECT_TRUE(used[k]) << kObjectKinds[k].textName << " is placed nowhere";
}

// The finale closes the game: it is the last record, its billboard is the last image of
// the last image file (placed objects store image numbers, so a new image can only come
// after every other), and its finish marker lies below the floor, farther down than any
// of the hero's probes reaches, so that the level never ends and no empty level follows.
TEST_F(Data, TheFinaleIsTheLastLevelAndNeverEnds) {
    Manifest m;
    std::string error;
    ASSERT_TRUE(readManifest((kAssets / "sprites.txt").string(), m, error)) << error;
    const std::map<std::string, int> numbers = gameImageNumbers(m);
    int last = -1;
    for (const auto& [name, number] : numbers) last = std::max(last, number);
    ASSERT_TRUE(numbers.count("FINALE"));
    EXPECT_EQ(numbers.at("FINALE"), last) << "the billboard is not the last image";
    std::string all = readFile(kData / "game.lvl");
    ASSERT_EQ(all.size(), size_t(kLevels) * sizeof(LevelRecord));
    LevelRecord r;
    std::memcpy(&r, all.data() + size_t(kFinale) * sizeof r, sizeof r);
    bool billboard = false;
    for (int i = 0; i < r.objectCount && i < kMaxObjects; ++i)
        billboard |= r.objects[i].kind == kInvisible && r.objects[i].image == last;
    EXPECT_TRUE(billboard) << "the finale shows no billboard";
    // The feet probe reaches 50 rows under the hero's top, who stands no lower than the floor.
    EXPECT_GT(r.finishY, r.boundBottom + 10) << "the finale's finish can be reached";
}

// Nothing hangs in the air by chance: every object stands on the floor line or rests on
// or against something that does (a sign on its post, a deck on its girders, a bus at its
// stop) or on something that floats by nature: hover disks, invisible blocks and water
// flies (an arrow marks an invisible block by hanging under it).
TEST_F(Data, ObjectsStandOnTheFloorOrOnEachOther) {
    Manifest m;
    std::string error;
    ASSERT_TRUE(readManifest((kAssets / "sprites.txt").string(), m, error)) << error;
    auto size = [&](uint8_t kind) {
        for (const auto& f : m.files)
            for (const auto& image : f.images)
                if (kind < kKindCount && image.name == placedImageName(kind))
                    return std::pair{image.width, image.height};
        return std::pair{0, 0};
    };
    std::string all = readFile(kData / "game.lvl");
    ASSERT_EQ(all.size(), size_t(kLevels) * sizeof(LevelRecord));
    for (int n = 0; n < kLevels; ++n) {
        LevelRecord r;
        std::memcpy(&r, all.data() + size_t(n) * sizeof r, sizeof r);
        const int count = std::min<int>(r.objectCount, kMaxObjects);
        auto floats = [&](int i) {
            uint8_t k = r.objects[i].kind;
            return k == kDisk || k == kInvisible || k == kWaterFly;
        };
        auto touch = [&](int i, int j) {
            const PlacedObject &a = r.objects[i], &b = r.objects[j];
            auto [aw, ah] = size(a.kind);
            auto [bw, bh] = size(b.kind);
            return a.x <= b.x + bw && b.x <= a.x + aw && a.y <= b.y + bh && b.y <= a.y + ah;
        };
        // Grounded: on the floor line, or touching something grounded, found by rounds.
        std::vector<bool> grounded(size_t(count), false);
        for (int i = 0; i < count; ++i)
            grounded[size_t(i)] =
                floats(i) || r.objects[i].y + size(r.objects[i].kind).second >= r.boundBottom;
        for (bool grew = true; grew;) {
            grew = false;
            for (int i = 0; i < count; ++i)
                for (int j = 0; j < count && !grounded[size_t(i)] && !floats(i); ++j)
                    if (j != i && grounded[size_t(j)] && touch(i, j))
                        grounded[size_t(i)] = grew = true;
        }
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(floats(i) || grounded[size_t(i)])
                << "level " << n << ": " << kObjectKinds[r.objects[i].kind].textName << " at "
                << r.objects[i].x << "," << r.objects[i].y << " hangs in the air";
    }
}

// The background repeats every picture height, and its scene breaks where the river's
// bottom meets the sky's top. In every level, all the world rows a view can show, from 100
// rows above the top bound (or the start) to 61 rows below the bottom bound (or the start's
// feet), lie within one unbroken run of the scene, so the river never shows in the sky.
TEST_F(Data, NoViewReachesTheBackgroundsSeam) {
    Manifest m;
    std::string error;
    ASSERT_TRUE(readManifest((kAssets / "sprites.txt").string(), m, error)) << error;
    std::string ibg = readFile(kData / "beer.ibg");
    ASSERT_GE(ibg.size(), 15u);
    const int height = uint8_t(ibg[5]) | uint8_t(ibg[6]) << 8;
    ASSERT_GT(height, 0);
    std::string all = readFile(kData / "game.lvl");
    ASSERT_EQ(all.size(), size_t(kLevels) * sizeof(LevelRecord));
    auto run = [&](int row) {  // which unbroken run of the scene a world row lies in
        int from = row - m.backgroundTopRow;
        return from >= 0 ? from / height : -((-from + height - 1) / height);
    };
    for (int n = 0; n < kLevels; ++n) {
        LevelRecord r;
        std::memcpy(&r, all.data() + size_t(n) * sizeof r, sizeof r);
        const int highest = std::min<int>(r.boundTop, r.startY) - 100;
        const int lowest = std::max<int>(r.boundBottom, r.startY + 50) + 61;
        EXPECT_EQ(run(highest), run(lowest))
            << "level " << n << ": rows " << highest << " to " << lowest << " cross the seam at "
            << m.backgroundTopRow << " + k * " << height;
    }
}

// The editor opens every level looking at world (0, 0) to (319, 190): each level's floor
// line runs through that view, so that a level designer sees where the ground is.
TEST_F(Data, TheEditorsFirstViewShowsEachLevelsGround) {
    std::string all = readFile(kData / "game.lvl");
    ASSERT_EQ(all.size(), size_t(kLevels) * sizeof(LevelRecord));
    for (int n = 0; n < kLevels; ++n) {
        LevelRecord r;
        std::memcpy(&r, all.data() + size_t(n) * sizeof r, sizeof r);
        EXPECT_GE(r.boundBottom, 0) << "level " << n;
        EXPECT_LE(r.boundBottom, 190) << "level " << n;
        EXPECT_LE(r.boundLeft, 319) << "level " << n;
        EXPECT_GE(r.boundRight, 0) << "level " << n;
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
        EXPECT_NE(r.output.find("Loading KVT files...  - OK\r\n"), std::string::npos)
            << sw << r.output;
        EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << sw << r.output;
        EXPECT_EQ(r.output.find("Cannot"), std::string::npos) << sw << r.output;
    }
}

// Every level, played on its own from the program's start, is finished by its script, and
// the script got through by what the level is built on. A player does not start to the
// tick: the scripts also hold when he stands a little longer at each start, half an update
// and about three updates, so that nothing rests on the exact phase of the timer.
TEST_F(Data, EveryLevelCanBeFinished) {
    for (int delayMs : {0, 25, 150}) {
        for (int n = 0; n < kLevels; ++n) {
            if (std::getenv("DATA_ONLY") && std::atoi(std::getenv("DATA_ONLY")) != n) continue;
            SCOPED_TRACE("standing " + std::to_string(delayMs) + " ms at the start");
            fs::remove_all(dir);
            fs::create_directories(dir);
            copyData();
            writeLevels(dir, n, n);
            PlayResult p = play(dir, n, n, 60000, delayMs);
            EXPECT_EQ(p.exitCode, 0);
            expectNeeds(n, p.stats[n]);
        }
    }
}

// A careless player misses: he jumps late or a step short, walks on too far, or drifts
// past where a throw should end. tests/data/play/careless/ plays each level so, with the
// miss made and then set right; the level is finished all the same, and the miss cost
// him only what it takes to try again (one more jump or throw than the sure way).
TEST_F(Data, EveryLevelCanBeFinishedAfterAMiss) {
    for (int n = 0; n < kLevels; ++n) {
        if (std::getenv("DATA_ONLY") && std::atoi(std::getenv("DATA_ONLY")) != n) continue;
        SCOPED_TRACE("level " + std::to_string(n));
        fs::remove_all(dir);
        fs::create_directories(dir);
        copyData();
        writeLevels(dir, n, n);
        PlayResult sure = play(dir, n, n, 60000);
        PlayResult careless = play(dir, n, n, 60000, 0, kScripts / "careless");
        EXPECT_EQ(careless.exitCode, 0);
        if (n == kFinale) {  // its end: under the billboard at the far end; it never leads on
            EXPECT_TRUE(reachedFloorFrom(careless.stats[n], kNeeds[n].floorFromX));
            EXPECT_FALSE(careless.stats[n].finished);
        } else {
            EXPECT_TRUE(careless.stats[n].finished);
        }
        EXPECT_GT(careless.stats[n].attempts, sure.stats[n].attempts) << "no miss was made";
    }
}

// A player who walks or slides off the end of a high deck lands in the pit below it, between
// towers taller than a jump. The pit is no dead end: tests/data/play/pits/ walks off the
// deck, stands on the pit's floor, climbs onto the fist there and is thrown back up, and
// the level is finished from there.
TEST_F(Data, APitBelowTheDecksHasAWayOut) {
    struct Pit {
        int level, fromX, toX;  // the pit's floor between its towers
    };
    for (Pit pit : {Pit{9, 356, 650}, Pit{10, 1520, 1820}}) {
        SCOPED_TRACE("level " + std::to_string(pit.level));
        fs::remove_all(dir);
        fs::create_directories(dir);
        copyData();
        writeLevels(dir, pit.level, pit.level);
        PlayResult p = play(dir, pit.level, pit.level, 60000, 0, kScripts / "pits");
        const LevelStats& s = p.stats[pit.level];
        bool inPit = false;
        for (int x = pit.fromX + 20; x < pit.toX - 20; x += 32)
            inPit |= s.onFloorAt[floorColumn(x)];
        EXPECT_TRUE(inPit) << "the hero never stood in the pit";
        EXPECT_TRUE(s.stoodOn & 1u << kFist);
        EXPECT_EQ(p.exitCode, 0);
        EXPECT_TRUE(s.finished);
    }
}

// The host's wake-ups change nothing the program sees: the whole game played with the
// host woken at every timer tick, and with the ticks owed while the game waits for a
// retrace delivered at the retrace, gives the same world at every step of the player, the
// same frames every second and the same output.
TEST_F(Data, TheGameIsTheSameWhetherTheHostWakesAtEachTickOrAtEachRetrace) {
    copyData();
    std::map<bool, PlayResult> results;
    for (bool each : {true, false}) {
        const fs::path out = dir / (each ? "each" : "batched");
        fs::create_directories(out / "frames");
        results[each] = play(dir, 0, kLevels - 1, 400000, 0, kScripts,
                             {each, (out / "trace.txt").string(), out / "frames"});
    }
    EXPECT_EQ(results[true].exitCode, 0);
    EXPECT_EQ(results[false].exitCode, results[true].exitCode);
    EXPECT_EQ(results[false].output, results[true].output);
    EXPECT_EQ(0,
              std::memcmp(results[false].stats, results[true].stats, sizeof results[true].stats));
    const std::string trace = readFile(dir / "each" / "trace.txt");
    EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 1000);
    EXPECT_TRUE(trace == readFile(dir / "batched" / "trace.txt"));
    int frames = 0;
    for (const auto& f : fs::directory_iterator(dir / "each" / "frames")) {
        ++frames;
        EXPECT_TRUE(readFile(f.path()) ==
                    readFile(dir / "batched" / "frames" / f.path().filename()))
            << f.path().filename();
    }
    EXPECT_GT(frames, 100);
}

// The whole game in one run: level 0 to level 10 one after another and then the finale,
// the hero carrying his score and facing from one level into the next.
TEST_F(Data, TheWholeGameGoesFromLevel0ThroughTheFinale) {
    copyData();
    PlayResult p = play(dir, 0, kLevels - 1, 400000);
    EXPECT_EQ(p.exitCode, 0);
    for (int n = 0; n < kLevels; ++n) expectNeeds(n, p.stats[n]);
}
