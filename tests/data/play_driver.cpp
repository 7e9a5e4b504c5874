// The play driver: key scripts, the player that follows them and what it sees of the world.
#include "play_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/collision.h"
#include "game/level.h"
#include "game/world.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

namespace {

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

// Whether something holds the enemy up where it is drawn: the floor, or the top of a placed
// object (other than an enemy) under the middle of his feet, found by a drop of eight rows
// from his soles (as deep as where two hover disks meet) in one of three columns around
// their middle (one column alone may run through an outline's corner, which the outline
// test does not count).
bool enemyStandsOnSomething(int index) {
    const PlacedObject& e = currentLevel.objects[index];
    if (e.y + 60 >= currentLevel.boundBottom) return true;
    for (int i = 0; i < currentLevel.objectCount && i < kMaxObjects; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        if (i == index || o.kind == kEnemy) continue;
        for (int column : {19, 21, 23})
            if (probeTouches(e.x + column, e.y + 50, e.x + column, e.y + 68, o.x, o.y, o.image))
                return true;
    }
    return false;
}

void watchWorld(LevelStats& s) {
    for (int i = 0; i < currentLevel.objectCount && i < kMaxObjects; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        if (o.kind != kEnemy) continue;
        s.enemyMinX = std::min<int>(s.enemyMinX, o.x);
        if (!enemyStandsOnSomething(i)) s.enemyOverAirX = std::min<int>(s.enemyOverAirX, o.x);
    }
    if (jumping && jumpSpeed == 4.0 && !driver.jumped) ++s.attempts;
    driver.jumped = jumping && jumpSpeed == 4.0;
    int flies = countKind(kWaterFly);
    if (flies < driver.lastFlies) s.fliesTaken += driver.lastFlies - flies;
    int32_t gained =
        score - driver.lastScore - 200 * (driver.lastFlies > flies ? driver.lastFlies - flies : 0);
    if (gained > 0) s.bubblesCaught += gained / 100;
    driver.lastFlies = flies;
    driver.lastScore = score;
    for (int i = 0; i < effectCount && i < 50; ++i) {
        const Effect& e = effects[i];
        if (e.kind != 3 && e.kind != 4) continue;
        s.shotAt = true;
        if (std::abs(e.x - heroWorldX()) < 160 && e.y >= heroWorldY() + 5 &&
            e.y <= heroWorldY() + 45)
            s.shotAtHisHeight = true;
    }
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

}  // namespace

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

PlayResult playLevels(const fs::path& dir, int first, int last, uint64_t limitMs, int delayMs,
                      const fs::path& scriptDir, const PlayOptions& options) {
    PlayResult p;
    std::vector<KeyScript> scripts(kLevels);
    for (int n = first; n <= last; ++n) {
        std::string error;
        if (!readKeyScript(scriptDir, n, scripts[size_t(n)], error))
            p.scriptErrors.push_back(error);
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
        if (!tracePath.empty()) driver.trace = std::fopen(tracePath.c_str(), "wb");
    }));
    for (uint64_t t = 5; t < limitMs; t += 5) run.script.push_back(callAt(t, driverStep));
    fs::path framesDir = options.framesDir;
    if (const char* frames = std::getenv("DATA_FRAMES"))
        framesDir = fs::path(frames) / std::to_string(first);
    if (!framesDir.empty()) {
        fs::create_directories(framesDir);
        for (uint64_t t = 1000; t < limitMs; t += 1000) {
            char name[64];
            std::snprintf(name, sizeof name, "frame_%06llu%s", (unsigned long long)t,
                          options.frameExtension.c_str());
            run.script.push_back(captureAt(t, (framesDir / name).string()));
        }
    }
    run.script.push_back(callAt(limitMs, [] {
        saveStats();
        if (driver.trace) std::fclose(driver.trace);
        driver.trace = nullptr;
    }));
    run.script.push_back(escAt(limitMs + 10));
    const RunResult r = options.runner(run);
    p.output = r.output;
    p.exitCode = r.exitCode;
    std::ifstream(result, std::ios::binary).read(reinterpret_cast<char*>(p.stats), sizeof p.stats);
    return p;
}
