// The play driver of the shipped levels: each level played by its recorded key script from
// the moment the hero stands at its start facing right, as a player would, and the world
// watched meanwhile. Used by the data tests and by the whole game played on another
// operating system (tests/windows).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hosts/scripted/scripted.h"

constexpr int kLevels = 12;  // levels 0 to 10 and the finale
constexpr int kFinale = 11;  // the closing stage: no finish, the player leaves with Esc

// ---------------------------------------------------------------------------------------
// What happened in a level, as the driver saw it between world updates.
// ---------------------------------------------------------------------------------------
struct LevelStats {
    bool finished = false;
    int fliesTaken = 0;
    int bubblesCaught = 0;         // 100 points each
    bool shotAt = false;           // an enemy's shot flew
    bool shotAtHisHeight = false;  // a shot flew near the hero at the height of his body
    int fistLaunches = 0;
    int attempts = 0;                     // jumps started and fist launches: a miss costs one more
    int highestStandAfterLaunch = 32767;  // world y of the hero standing on an object
    int busRides = 0;                     // times the hero stood on a running bus
    int rideMinX = 32767;                 // the hero's world x range while carried by a bus
    int rideMaxX = -32768;
    uint32_t stoodOn = 0;       // bit k: the hero stood on an object of kind k
    int enemyOverAirX = 32767;  // world x of an enemy seen with nothing under his feet
    int enemyMinX = 32767;      // the leftmost world x an enemy took
    bool onFloorAt[128] = {};   // the hero stood on the floor in the 32-pixel column from x -128
};

inline int floorColumn(int x) { return std::clamp((x + 128) / 32, 0, 127); }

struct PlayResult {
    std::string output;  // what the runner gave (a run in this process: its own output)
    int exitCode = -1;
    LevelStats stats[kLevels];
    std::vector<std::string> scriptErrors;  // the key scripts that could not be read
};

// How a play is run and recorded beyond its levels.
struct PlayOptions {
    bool wakeForEachTick = false;         // the machine's configuration
    std::string tracePath;                // the world traced into this file
    std::filesystem::path framesDir;      // a frame captured every second into this directory
    std::string frameExtension = ".png";  // or ".ppm", the same bytes in every build
    // How the run is made: in a child process (runScripted) or, where there is none, in
    // this process (runScriptedInProcess, one run to a process).
    std::function<RunResult(const ScriptedRun&)> runner;
};

// Plays dir/game.lvl, whose level 0 is shipped level `first`, for at most limitMs, each
// level by its key script in scriptDir. With DATA_FRAMES set, a frame is captured every
// second into that directory; with DATA_TRACE set, the world is traced into
// DATA_TRACE/trace_<first>.txt.
PlayResult playLevels(const std::filesystem::path& dir, int first, int last, uint64_t limitMs,
                      int delayMs, const std::filesystem::path& scriptDir,
                      const PlayOptions& options);

// Script steps: a call of fn, a frame captured into path, Esc pressed, at ms.
ScriptStep callAt(uint64_t ms, std::function<void()> fn);
ScriptStep captureAt(uint64_t ms, const std::string& path);
ScriptStep escAt(uint64_t ms);
