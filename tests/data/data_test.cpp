// The shipped data: rebuilt from its sources it gives the committed bytes, it loads on the
// 640 KB machine with the memory test passing, and every level can be played through with
// the keyboard, each by its recorded key script (play_driver.h), using the objects the
// level is built on.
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
#include "play_driver.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(SOURCE_DIR) / "data";
const fs::path kAssets = fs::path(SOURCE_DIR) / "assets";
const char* const kDataFiles[] = {"sky.kvt",     "level1.kvt",  "fire.kvt", "ball.kvt",
                                  "debhero.kvt", "level1a.kvt", "beer.ibg", "game.lvl"};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeLevels(const fs::path& dir, int from, int to);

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
    // A fresh directory with the shipped files whose level file holds shipped level n alone.
    void onlyLevel(int n) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        copyData();
        writeLevels(dir, n, n);
    }
    fs::path dir;
};

const fs::path kScripts = fs::path(SOURCE_DIR) / "tests" / "data" / "play";

// The shipped levels first..last played by their key scripts (play_driver.h), each play
// in a child process; a script that cannot be read fails the test.
PlayResult play(const fs::path& dir, int first, int last, uint64_t limitMs, int delayMs = 0,
                const fs::path& scriptDir = kScripts, PlayOptions options = {}) {
    options.runner = [](const ScriptedRun& run) { return runScripted(run, programMain); };
    PlayResult p = playLevels(dir, first, last, limitMs, delayMs, scriptDir, options);
    for (const std::string& e : p.scriptErrors) ADD_FAILURE() << e;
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
    int flies = 0;                 // water flies taken at least
    int bubbles = 0;               // bubbles caught at least
    bool shotAt = false;           // an enemy shot at the hero
    bool shotAtHisHeight = false;  // a shot flew by at the height of the hero's body
    uint32_t stoodOn = 0;          // bit k: stood on an object of kind k at some time
    int floorFromX = 32767;        // stood on the floor at this world x or farther right
};
constexpr uint32_t on(ObjectKind k) { return 1u << k; }
const Needs kNeeds[kLevels] = {
    {.stoodOn = on(kSlab)},                                           // 0: walking and jumping
    {.stoodOn = on(kStation) | on(kSlab)},                            // 1: up and over
    {.fistLedgeY = -250, .stoodOn = on(kFist) | on(kHorizontalWay)},  // 2: the fist
    {.busFromX = 560, .busToX = 860, .stoodOn = on(kStation) | on(kHorizontalWay)},  // 3: the bus
    {.stoodOn = on(kSlab)},                                // 4: the stone stair
    {.fistLedgeY = -250, .flies = 2},                      // 5: water flies
    {.bubbles = 2, .stoodOn = on(kIceMan)},                // 6: ice men
    {.shotAt = true, .shotAtHisHeight = true},             // 7: enemies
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
    if (n.shotAtHisHeight) {
        EXPECT_TRUE(s.shotAtHisHeight) << "no shot flew where the hero had to go";
    }
    EXPECT_EQ(s.enemyOverAirX, 32767) << "an enemy stood past the end of what holds him";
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
            onlyLevel(n);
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
        onlyLevel(n);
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
        onlyLevel(pit.level);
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

// An enemy keeps his distance from the hero, so a hero who turns back leads him along his
// disks. tests/data/play/back/ walks on under each level's enemy and then back as far as
// the road goes, beyond the left end of the enemy's row: the enemy follows as far as the
// row holds him, and his feet are on it wherever he stands (every play checks that no
// enemy stands over nothing); the level is finished all the same.
TEST_F(Data, AnEnemyLedBackByTheHeroStaysOnHisDisks) {
    struct Watch {
        int level, rowLeftX, enemyStartX;  // the left end of his row, where he stands at first
    };
    for (Watch w : {Watch{7, 40, 480}, Watch{10, 2270, 2546}}) {
        SCOPED_TRACE("level " + std::to_string(w.level));
        onlyLevel(w.level);
        PlayResult p = play(dir, w.level, w.level, 60000, 0, kScripts / "back");
        const LevelStats& s = p.stats[w.level];
        bool back = false;
        for (int column = 0; column <= floorColumn(w.rowLeftX); ++column)
            back |= s.onFloorAt[column];
        EXPECT_TRUE(back) << "the hero did not go back past the row";
        EXPECT_LT(s.enemyMinX, w.enemyStartX) << "the enemy did not follow him";
        EXPECT_EQ(s.enemyOverAirX, 32767) << "an enemy stood past the end of what holds him";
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
