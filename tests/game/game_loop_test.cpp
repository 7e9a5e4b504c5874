// Whole runs of the game under the scripted host: the first level's failure, the world's
// pace whatever the frame pacing, the frame-rate text, the plain background and the level
// change. Observations inside the run are written by script calls to a file that the test
// reads afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "game/game_loop.h"
#include "game/level.h"
#include "game/world.h"
#include "game_fixture.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "input/timer.h"
#include "kvt_writer.h"

namespace fs = std::filesystem;

namespace {

// Sprites of one colour with their outline around the box.
KvtImage box(const std::string& name, int w, int h, uint8_t colour) {
    KvtImage im = gametest::rectImage(name, w, h);
    std::fill(im.pixels.begin() + 1, im.pixels.end(), colour);
    return im;
}

// A level the hero stands in: on the floor, far from its bounds and from the finish.
LevelRecord openLevel(uint8_t backColour) {
    LevelRecord r;
    setDefaultLevel(r);
    r.startX = 0;
    r.startY = 0;
    r.boundLeft = -5000;
    r.boundTop = -5000;
    r.boundRight = 5000;
    r.boundBottom = 50;
    r.finishX = -4000;
    r.finishY = -4000;
    r.backColour = backColour;
    return r;
}

class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("game_run_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        KvtFile level1;
        level1.images = {box("9", 40, 50, 12), box("23", 20, 20, 13)};
        level1.firstColour = 0;
        level1.lastColour = 15;
        for (int c = 0; c < 16; ++c) {
            level1.palette[3 * c] = uint8_t(c * 4);
            level1.palette[3 * c + 1] = uint8_t(63 - c * 4);
            level1.palette[3 * c + 2] = uint8_t((c * 17) % 64);
        }
        ASSERT_TRUE(writeKvt((dir / "level1.kvt").string(), level1));
        for (const char* name : {"fire.kvt", "ball.kvt", "debhero.kvt", "level1a.kvt"}) {
            KvtFile f;
            f.images = {box(std::string("X") + name[0], 8, 8, 1)};
            ASSERT_TRUE(writeKvt((dir / name).string(), f));
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeLevels(const std::vector<LevelRecord>& records) {
        std::ofstream f(dir / "game.lvl", std::ios::binary);
        for (const LevelRecord& r : records) f.write(reinterpret_cast<const char*>(&r), sizeof r);
    }

    RunResult run(std::vector<std::string> args, std::vector<ScriptStep> script,
                  uint64_t limitMs = 4000) {
        ScriptedRun r;
        r.args = std::move(args);
        r.workDir = dir.string();
        r.script = std::move(script);
        r.timeLimitMs = limitMs;
        RunResult res = runScripted(r, programMain);
        EXPECT_FALSE(res.crashed) << "signal " << res.signal;
        return res;
    }

    // A script call at a moment of the run that appends one line to the notes file.
    ScriptStep note(uint64_t atMs, std::function<std::string()> what) {
        ScriptStep s;
        s.atMs = atMs;
        s.kind = ScriptStep::Call;
        const std::string file = (dir / "notes.txt").string();
        s.fn = [file, what] {
            std::ofstream out(file, std::ios::app);
            out << what() << "\n";
        };
        return s;
    }
    std::vector<std::string> notes() {
        std::ifstream in(dir / "notes.txt");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static ScriptStep key(uint64_t atMs, const char* name, bool down) {
        ScriptStep s;
        s.atMs = atMs;
        s.kind = down ? ScriptStep::KeyDown : ScriptStep::KeyUp;
        s.key = keyByName(name);
        return s;
    }

    fs::path dir;
};

TEST_F(GameRun, MissingLevelFileEndsWithCodeOneAndLeavesNoFile) {
    RunResult r = run({"-m", "-n"}, {});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Cannot open level file GAME.LVL\r\n"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "game.lvl"));
}

// The world advances about 18.2 times per second both with frames paced by the retrace and
// with the longest fixed delay: holding Right for two seconds walks as far in both.
TEST_F(GameRun, WorldPaceDoesNotFollowTheFrameRate) {
    std::map<std::string, int> walked;
    for (const char* pacing : {"-n", "-9"}) {
        fs::remove(dir / "notes.txt");
        writeLevels({openLevel(3)});
        auto worldX = [] {
            return std::to_string(scrollX + heroX) + " " + std::to_string(frameCount);
        };
        RunResult r =
            run({"-m", "-n", "-v", pacing}, {note(400, worldX), key(500, "Right", true),
                                             key(2500, "Right", false), note(2600, worldX)});
        EXPECT_EQ(r.exitCode, 0) << pacing;
        EXPECT_NE(r.output.find(" - OK\r\n"), std::string::npos) << pacing << r.output;
        const auto n = notes();
        ASSERT_EQ(n.size(), 2u) << pacing;
        int x0, x1, f0, f1;
        std::istringstream(n[0]) >> x0 >> f0;
        std::istringstream(n[1]) >> x1 >> f1;
        EXPECT_EQ(x0, 0) << pacing;
        walked[pacing] = x1 - x0;
        // About 36 updates: the first only turns the hero, each other walks 10 pixels.
        EXPECT_GE(x1 - x0, 330) << pacing;
        EXPECT_LE(x1 - x0, 370) << pacing;
        if (std::string(pacing) == "-9")
            EXPECT_LE(f1 - f0, 25);  // about 10 frames per second
        else
            EXPECT_GE(f1 - f0, 50);  // the flip's retrace and the next one: about 30 per second
    }
    EXPECT_LE(std::abs(walked["-n"] - walked["-9"]), 20);
}

// Reads the displayed frame in the run: whether any pixel of a rectangle differs from a
// reference pixel.
bool regionDiffers(int x0, int y0, int x1, int y1, int refX, int refY) {
    std::vector<uint32_t> px(size_t(displayWidth()) * displayHeight());
    displayRender(px.data());
    const uint32_t ref = px[size_t(refY) * displayWidth() + refX];
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (px[size_t(y) * displayWidth() + x] != ref) return true;
    return false;
}

TEST_F(GameRun, FrameRateTextOnlyAfterTheTickChanged) {
    writeLevels({openLevel(3)});
    std::vector<ScriptStep> script;
    for (uint64_t t = 0; t < 600; t += 3)
        script.push_back(note(t, [] {
            if (frameCount == 0 || !displayGraphics()) return std::string("-");
            const bool same = uint16_t(fpsStartTick) == standardTicks();
            return std::string(same ? "same " : "later ") +
                   (regionDiffers(250, 206, 319, 218, 319, 5) ? "text" : "none");
        }));
    RunResult r = run({"-m", "-n", "-v"}, script, 800);
    EXPECT_EQ(r.exitCode, 0);
    int same = 0, later = 0;
    for (const std::string& line : notes()) {
        if (line.rfind("same", 0) == 0) {
            ++same;
            EXPECT_EQ(line, "same none");
        } else if (line.rfind("later", 0) == 0) {
            ++later;
        }
    }
    EXPECT_GT(same, 0);
    EXPECT_GT(later, 0);
    EXPECT_EQ(notes().back(), "later text");
}

// With -n the whole page, score bar included, is the level's colour; the hero and the
// score text stand on it.
TEST_F(GameRun, PlainBackgroundFillsThePageWithTheLevelColour) {
    writeLevels({openLevel(3)});
    auto look = [] {
        std::vector<uint32_t> px(size_t(displayWidth()) * displayHeight());
        displayRender(px.data());
        const uint8_t* dac = displayDac();
        const uint32_t c3 = uint32_t(dac[9] * 255 / 63) << 16 | uint32_t(dac[10] * 255 / 63) << 8 |
                            uint32_t(dac[11] * 255 / 63);
        auto at = [&](int x, int y) { return px[size_t(y) * 320 + x]; };
        std::ostringstream o;
        o << (at(300, 230) == at(300, 5)) << (at(170, 110) != at(300, 5)) << " " << std::hex
          << (at(300, 5) & 0xFCFCFC) << " " << (c3 & 0xFCFCFC) << " " << std::dec
          << displayHeight();
        return o.str();
    };
    RunResult r = run({"-m", "-n"}, {note(300, look)});
    EXPECT_EQ(r.exitCode, 0);
    const auto n = notes();
    ASSERT_EQ(n.size(), 1u);
    std::istringstream in(n[0]);
    std::string flags, bg, c3;
    int height = 0;
    in >> flags >> bg >> c3 >> std::dec >> height;
    EXPECT_EQ(flags, "11");  // score bar in the fill colour, the hero drawn over it
    EXPECT_EQ(bg, c3);       // the fill is colour 3, the level's back colour
    EXPECT_EQ(height, 240);
}

// The finish under the hero's feet ends level 0 in the first update; the next frame plays
// level 1, whose own colour then fills the page.
TEST_F(GameRun, FinishLeadsToTheNextLevel) {
    LevelRecord first = openLevel(3);
    first.finishX = 10 + 5;
    first.finishY = 40 - 5;
    LevelRecord second = openLevel(6);
    writeLevels({first, second});
    auto state = [] {
        return std::to_string(levelNumber) + " " + std::to_string(levelBackColour) + " " +
               std::to_string(levelDone);
    };
    RunResult r = run({"-m", "-n"}, {note(1000, state)});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0], "1 6 0");
    // The game never writes the level file.
    std::ifstream f(dir / "game.lvl", std::ios::binary | std::ios::ate);
    EXPECT_EQ(size_t(f.tellg()), 2 * sizeof(LevelRecord));
}

}  // namespace
