// Whole runs that end in the middle of the game: the normal end by Esc and a run-time
// failure, each seen from an exit procedure slipped in beneath the shell's own, which runs
// after the shell has given everything back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fatal_exit.h"
#include "app/program.h"
#include "background/background.h"
#include "background/xms.h"
#include "game/level.h"
#include "game/sprites.h"
#include "hosts/scripted/scripted.h"
#include "ibg_writer.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "kvt_writer.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace fs = std::filesystem;

namespace {

// Plays the real game on small generated data files and records the machine's state twice: at 500
// ms, while the game runs, and again at the very end of the process. The first call also hooks
// observingExitProc into the exit chain, so it must come after the shell has installed its handler
// and before the run ends. Both records go through note() into a file, which the test reads once
// the run is over and compares as a list of lines.
constexpr uint32_t kXmsKB = 64;
// Kept outside the fixture because the script's lambdas and the exit procedure capture nothing and
// can only reach globals.
std::string notesFile;  // in the child: where the exit procedure writes what it saw

// Opens, appends and closes on each call, so a line is in the file before the process goes on to
// end.
void note(const std::string& line) {
    std::ofstream out(notesFile, std::ios::app);
    out << line << "\n";
}

// The order and spelling of these fields are repeated in the expected notes of both tests; change
// them together.
std::string machineState() {
    return std::string("graphics=") + (displayGraphics() ? "1" : "0") +
           " keyboard=" + (keyboardInstalled ? "1" : "0") +
           " timer=" + (timerInstalled ? "1" : "0") + " mouse=" + (mouseInstalled ? "1" : "0") +
           " background=" + (backgroundLoaded ? "1" : "0");
}

// Runs after the shell's exit procedure (or its normal closing) has put it back.
void observingExitProc() {
    bool xmsAllFree = false;
    if (xmsPresent()) {
        xmsGetEntry();
        uint16_t h = 0;
        // Asks for the machine's entire 64 KB, which succeeds only if the background's block has
        // been given back.
        xmsAllFree = xmsAlloc(h, kXmsKB);
        if (xmsAllFree) xmsFree(h);
    }
    note("after " + machineState() + " xmsFree=" + (xmsAllFree ? "1" : "0") +
         " code=" + std::to_string(exitCode()));
}

// Fills the image with one colour except for its first pixel, which is 0; width and height must be
// at least 1.
KvtImage box(const std::string& name, int w, int h, uint8_t colour) {
    KvtImage im;
    im.name = name;
    im.width = w;
    im.height = h;
    im.pixels.assign(size_t(w) * h, colour);
    im.pixels[0] = 0;
    return im;
}

class Shutdown : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("shell_shutdown_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        notesFile = (dir / "notes.txt").string();
        // Every image file the game asks for must exist, or the run would end at loading and never
        // reach the game.
        for (const char* name : kGameImageFiles) {
            KvtFile f;
            f.images = {box("9", 20, 30, 5), box("23", 10, 10, 6)};
            ASSERT_TRUE(writeKvt((dir / name).string(), f));
        }
        LevelRecord level;
        setDefaultLevel(level);
        // The level file is the raw bytes of one LevelRecord, written in binary so that no byte is
        // changed.
        std::ofstream(dir / "game.lvl", std::ios::binary)
            .write(reinterpret_cast<const char*>(&level), sizeof level);
        IbgPicture pic;
        pic.width = 320;
        pic.height = 50;
        pic.pixels.assign(320 * 50, 9);
        ASSERT_TRUE(writeIbg((dir / "beer.ibg").string(), pic));
    }
    void TearDown() override { fs::remove_all(dir); }

    RunResult run(std::vector<ScriptStep> script) {
        ScriptedRun r;
        r.config.xmsKB = kXmsKB;
        r.workDir = dir.string();
        r.timeLimitMs = 5000;
        ScriptStep watch;
        // Falls before the failure at 800 ms and the Esc key at 1000 ms, so the game is still
        // running.
        watch.atMs = 500;
        watch.kind = ScriptStep::Call;
        watch.fn = [] {
            note("during " + machineState());
            // The shell's handler heads the chain; what it remembered runs after it.
            rememberedExitProc = observingExitProc;
        };
        script.push_back(watch);
        r.script = std::move(script);
        RunResult res = runScripted(r, programMain);
        EXPECT_FALSE(res.crashed) << "signal " << res.signal;
        return res;
    }
    std::vector<std::string> notes() {
        std::ifstream in(notesFile);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    fs::path dir;
};

ScriptStep at(uint64_t ms, ScriptStep::Kind kind) {
    ScriptStep s;
    s.atMs = ms;
    s.kind = kind;
    return s;
}

}  // namespace

// The exit code is 1 and not the 203 given to runtimeError, in the output as well as in what the
// exit procedure sees.
TEST_F(Shutdown, RuntimeFailureInTheGameGivesEverythingBack) {
    ScriptStep fail = at(800, ScriptStep::Call);
    fail.fn = [] { runtimeError(203); };
    RunResult r = run({fail});
    EXPECT_EQ(r.exitCode, 1);
    const std::string block = std::string(51, '!') +
                              "\r\nError while running this program.\r\n"
                              "Trying to terminate this program...\r\n"
                              "Mouse..Keyboard..Timer..Himem..\r\n"
                              "Use GAME /H for bug fix help.\r\n";
    // The block directly follows the loading text: " - OK" is missing although the images were
    // loaded, as it reaches the console only after a normal end. The next check shows that nothing
    // follows the block.
    EXPECT_NE(r.output.find("Loading KVT files... " + block), std::string::npos) << r.output;
    EXPECT_TRUE(r.output.ends_with(block)) << r.output;
    EXPECT_EQ(r.output.find("Runtime error"), std::string::npos);
    // The game runs without the mouse service (removed before the game starts).
    EXPECT_EQ(notes(),
              (std::vector<std::string>{
                  "during graphics=1 keyboard=1 timer=1 mouse=0 background=1",
                  "after graphics=0 keyboard=0 timer=0 mouse=0 background=0 xmsFree=1 code=1"}));
}

TEST_F(Shutdown, EscEndsTheGameInOrder) {
    ScriptStep down = at(1000, ScriptStep::KeyDown);
    down.key = keyByName("Esc");
    // The key is held for 300 ms and then released, so the game sees both a press and a release.
    ScriptStep up = at(1300, ScriptStep::KeyUp);
    up.key = keyByName("Esc");
    RunResult r = run({down, up});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("Loading KVT files...  - OK\r\n"), std::string::npos) << r.output;
    // The fatal block starts with a row of exclamation marks, so three of them would give it away.
    EXPECT_EQ(r.output.find("!!!"), std::string::npos);
    // run() sets no programPath here, so this path is the default of ScriptedRun.
    EXPECT_TRUE(
        r.output.ends_with("Thanx for playing this game.\r\n***************************** "
                           "/opt/game/game terminated.\r\n"));
    // The closing sequence put the remembered procedure back, which then ran.
    EXPECT_EQ(notes(),
              (std::vector<std::string>{
                  "during graphics=1 keyboard=1 timer=1 mouse=0 background=1",
                  "after graphics=0 keyboard=0 timer=0 mouse=0 background=0 xmsFree=1 code=0"}));
}
