// Whole runs of the program under the scripted host: the console report, the help text,
// the memory test, the exit codes and the fatal-exit block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/scripted/scripted.h"
#include "ibg_writer.h"
#include "product.h"

namespace fs = std::filesystem;

namespace {

// Runs programMain under the scripted host and compares its console output with text joined from
// small builders, one for each stage of a run. Joining them in order also pins the order of the
// stages: opening, background, work buffer, memory test, image files, closing, or the fatal block
// where a run is cut short. The directory starts empty, so a file that a test does not create is
// missing, and its failure text belongs to the expected output.
const std::string kPath = "/opt/game/game";

// Ends each line with CR LF, the last one too, so results can be joined with + and an empty string
// gives a blank line.
std::string lines(const std::vector<std::string>& ls) {
    std::string out;
    for (const auto& l : ls) out += l + "\r\n";
    return out;
}

std::string helpText() {
    return lines({"", "", "There is no detected bugs, but here few options that can help you.", "",
                  "-e   Run game editor instead of the game.",
                  "-z   Use fast graphic output (lines objects instead of raster images).",
                  "-f   Use 320x200x256 graphic mode instead of 320x240x256 mode.",
                  "-n   Do not output background.",
                  "-l   Use a picture of lake instead of the scrolling background.",
                  "-0   Use this if flikers appears (DELAY 0.01 instead of the wait retrace)",
                  "-1   Use this if flikers appears (DELAY 0.02 instead of the wait retrace)",
                  "-9   Use this if flikers appears (DELAY 0.1 instead of the wait retrace)",
                  "-v   Output FPS (frames per second) constant in right down corner of the screen",
                  "-h   Output something you read to the screen.", "", "",
                  "This game work good even on 386 computers.",
                  "For slow computers:          GAME -Z -F -N", ""});
}

// The path in the star line is the one run() hands over as programPath, so both must use kPath.
std::string opening() {
    return lines({"", "***************************** " + kPath + " executed",
                  "Use -h switch for bug fix help.", "", "", kStartCredits[0], kStartCredits[1],
                  ""});
}

// The program goes on after this report, so the text of the next stage follows it.
std::string backgroundFailure(const std::string& message) {
    return lines({"Cannot load scrolling background! (IBG file)", "ERROR:  " + message, ""});
}

std::string closing() {
    return lines({"", kEndCredits[0], kEndCredits[1], kEndCredits[2], "",
                  "Thanx for playing this game.",
                  "***************************** " + kPath + " terminated."});
}

// Stands in place of closing(), never beside it, and goes with exit code 1.
std::string fatalBlock() {
    return lines({std::string(51, '!'), "Error while running this program.",
                  "Trying to terminate this program...", "Mouse..Keyboard..Timer..Himem..",
                  "Use GAME /H for bug fix help."});
}

// Printed once the work buffer is there and before the memory test; missing when that allocation
// fails.
const std::string kAllocated = "Allocated memory block in heap (28KBs)\r\n";
// No test here creates a KVT file, so a run that passes the memory test gets this text, then
// closing() and code 0.
const std::string kKvtFailure =
    "Loading KVT files...  - ERROR (not enough memory)!\r\nERROR: Cannot open KVT file. \r\n";

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes running side by side out of each other's
        // directory.
        dir = fs::temp_directory_path() /
              ("shell_run_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Takes the arguments without the program name, which goes in as programPath. A crash is
    // recorded as a failure, but the result is still returned and the caller's checks run too.
    RunResult run(std::vector<std::string> args, MachineConfig cfg = {}) {
        ScriptedRun r;
        r.config = cfg;
        r.args = std::move(args);
        r.programPath = kPath;
        r.workDir = dir.string();
        RunResult res = runScripted(r, programMain);
        EXPECT_FALSE(res.crashed) << "signal " << res.signal;
        return res;
    }
    fs::path dir;
};

}  // namespace

TEST_F(Program, WithoutDataFilesReportsAndClosesInOrder) {
    RunResult r = run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, opening() + backgroundFailure("IBG file not found.") + kAllocated +
                            kKvtFailure + closing());
}

// -n loads no background at all; -l drops it for the lake picture, whose failure in
// "sky.kvt" says nothing; a background that loads reports nothing either.
TEST_F(Program, BackgroundSwitchesAndALoadedBackground) {
    // The file beer.ibg does not exist yet, so an attempt to load it would add the failure block
    // to the output.
    for (const char* sw : {"-n", "-l"}) {
        RunResult r = run({sw});
        EXPECT_EQ(r.exitCode, 0) << sw;
        EXPECT_EQ(r.output, opening() + kAllocated + kKvtFailure + closing()) << sw;
    }
    IbgPicture pic;
    pic.width = 320;
    pic.height = 4;
    pic.pixels.assign(320 * 4, 7);
    ASSERT_TRUE(writeIbg((dir / "beer.ibg").string(), pic));
    RunResult r = run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, opening() + kAllocated + kKvtFailure + closing());

    // The background file stays in place for this run, so the missing driver alone causes the
    // failure and the message must name it.
    MachineConfig noXms;
    noXms.xmsDriver = false;
    r = run({}, noXms);
    EXPECT_EQ(r.output, opening() + backgroundFailure("HIMEM driver not intalled.") + kAllocated +
                            kKvtFailure + closing());
}

// Help wins from any position, also over -e and --version. The second character decides, in either
// case and after any first one, so "xH" and "-help" both count; "--help" is matched as a whole.
TEST_F(Program, HelpPrintsOnlyTheHelpText) {
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"-h"},
                                               {"/?"},
                                               {"-f", "-h"},
                                               {"xH", "-e"},
                                               {"-help"},
                                               {"--help"},
                                               {"-e", "--help"},
                                               {"--version", "--help"}}) {
        RunResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_EQ(r.output, helpText()) << args[0];
    }
}

// --version alone prints one line; a long option that is not whole is read as any argument
// is, by its second character ('-', which selects nothing), so the program starts.
TEST_F(Program, VersionAndArgumentsThatOnlyLookLikeLongOptions) {
    RunResult r = run({"-z", "--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, std::string(kProductName) + " " + kProductVersion + "\r\n");
    for (const char* arg : {"--Help", "--versions", "--help=all", "---help"}) {
        r = run({arg});
        EXPECT_EQ(r.exitCode, 0) << arg;
        // The opening is enough to show that the program started instead of printing the help or
        // the version.
        EXPECT_EQ(r.output.substr(0, opening().size()), opening()) << arg;
    }
}

// Free memory is counted in 16-byte paragraphs: 232,992 bytes fail, 233,008 pass.
TEST_F(Program, MemoryTest) {
    struct Case {
        uint32_t freeBytes;
        std::vector<std::string> args;
        int needKB;  // 0: the test passes
    };
    // The shortfall from 233,008 bytes is rounded up to whole KBs: 232,992 lacks 16 bytes and
    // gives 1, 231,952 lacks 1,056 and gives 2, 100,000 lacks 133,008 and gives 130. A lone "-m"
    // skips the test; upper case, a longer argument or -z in front leaves it on.
    const Case cases[] = {
        {232992, {}, 1},     {233008, {}, 0},           {100000, {}, 130},    {232992, {"-m"}, 0},
        {232992, {"-M"}, 1}, {232992, {"-z", "-m"}, 1}, {232992, {"-mm"}, 1}, {231952, {}, 2},
    };
    for (const Case& c : cases) {
        std::string name =
            std::to_string(c.freeBytes) + (c.args.empty() ? "" : " " + c.args.back());
        MachineConfig cfg;
        cfg.dosFreeBytes = c.freeBytes;
        RunResult r = run(c.args, cfg);
        // Background and work buffer come before the memory test, so both outcomes share this
        // beginning.
        std::string head = opening() + backgroundFailure("IBG file not found.") + kAllocated;
        if (c.needKB == 0) {
            EXPECT_EQ(r.exitCode, 0) << name;
            EXPECT_EQ(r.output, head + kKvtFailure + closing()) << name;
        } else {
            EXPECT_EQ(r.exitCode, 1) << name;
            EXPECT_EQ(r.output, head + "Not enough memory.\r\nThis program need " +
                                    std::to_string(c.needKB) + " KBs more of memory.\r\n" +
                                    fatalBlock())
                << name;
        }
    }
}

TEST(MemoryTest, FreeDosMemoryIsTheLargestBlockInBytes) {
    MachineConfig cfg;
    cfg.dosFreeBytes = 300000;
    machineReset(cfg);
    uint32_t free = freeDosMemory();
    EXPECT_EQ(free % 16, 0u);
    // Dividing and multiplying by 16 drops a partial paragraph: 300,007 would become 300,000.
    EXPECT_EQ(free, dosLargestFreeBytes() / 16 * 16);
    EXPECT_GT(free, 290000u);
}

// Without the work buffer the run skips the memory test and the images and goes straight to the
// closing text.
TEST_F(Program, WorkBufferFailureClosesWithZero) {
    MachineConfig cfg;
    cfg.heapBytes = 64 * 1024;  // the library's buffers fit, 65,000 more bytes do not
    RunResult r = run({}, cfg);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, opening() + backgroundFailure("IBG file not found.") +
                            "ERROR: not enough memory\r\n" + closing());
}

// A read error of the background file is a run-time failure after the switches: the
// fatal-exit block replaces the run time's report and the exit code is 1.
TEST_F(Program, RuntimeFailurePrintsTheBlock) {
    fs::create_symlink("/proc/self/mem", dir / "beer.ibg");  // opens, but reading it fails
    RunResult r = run({});
    EXPECT_EQ(r.exitCode, 1);
    // A missing background is reported and passed over, but a read error leaves neither that
    // report nor the closing text.
    EXPECT_EQ(r.output, opening() + fatalBlock());
}
