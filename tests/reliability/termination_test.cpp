// Ends from outside: SIGINT, SIGTERM and SIGHUP while the game or the editor runs, standard
// output closed or its reader gone, and SIGTERM to the real program in its window. In the
// game each ends through the fatal-exit handler with exit code 1; in the editor a signal
// saves the level and ends in order. Every end gives the machine back.
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/fatal_exit.h"
#include "app/program.h"
#include "background/background.h"
#include "editor/editor_fixture.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "reliability_fixture.h"

using namespace reliability;

namespace {

std::string notesFile;  // in the child: where the observations below are written
InterruptHandler systemKeyboard, systemTimerHook;  // vectors 9 and 0x1C before the program's

void note(const std::string& line) {
    if (FILE* f = std::fopen(notesFile.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// What of the machine is the program's: 1 where its own handler or mode is in place.
std::string machineState() {
    auto bit = [](bool b) { return b ? std::string("1") : std::string("0"); };
    return "graphics=" + bit(displayGraphics()) + " keyboard=" + bit(keyboardInstalled) +
           " timer=" + bit(timerInstalled) + " mouse=" + bit(mouseInstalled) +
           " vector9=" + bit(getVector(9) != systemKeyboard) +
           " vector1C=" + bit(getVector(0x1C) != systemTimerHook) +
           " fastClock=" + bit(timerChipDivisor() != 65536) +
           " background=" + bit(backgroundLoaded);
}

// Runs right after the shell's handler, which puts it back at the head of the chain.
void observingExitProc() {
    note("after " + machineState() + " code=" + std::to_string(exitCode()));
}

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string restored(int code) {
    return "after graphics=0 keyboard=0 timer=0 mouse=0 vector9=0 vector1C=0 fastClock=0 "
           "background=0 code=" +
           std::to_string(code) + "\n";
}

// The program, with the system's own vectors noted before it takes any of them.
int observedProgram() {
    systemKeyboard = getVector(9);
    systemTimerHook = getVector(0x1C);
    return programMain();
}

enum class Mode { Game, Editor };

struct EndCase {
    const char* name;
    Mode mode;
    // What ends the run at 4 s: a signal, or a console that cannot be written any more
    // (the next console line is then the program's own, at its end after Esc).
    std::function<void()> act;
    bool blockPrinted;
    bool levelSaved = false;  // the editor saved level 1 (at the Esc at 6 s, or at the signal)
    bool inOrder = false;     // the program ended in order: closing report, exit code 0
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Every case with the shipped data: the game and the editor in their 320 x 240 mode.

void raiseSignal(int sig) { kill(getpid(), sig); }

void closeOutput() { close(1); }

void loseTheReader() {
    int p[2];
    if (pipe(p) != 0) return;
    dup2(p[1], 1);
    close(p[1]);
    close(p[0]);
}

// The terminal closed: its hang-up arrives, and nothing can be written to it any more.
void hangUp() {
    loseTheReader();
    raiseSignal(SIGHUP);
}

class Ends : public ::testing::TestWithParam<EndCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(copyShippedData(dir.path()));
        original = readBytes(dir / "game.lvl");
        notesFile = (notes / "notes.txt").string();
    }
    TempDir dir{"ends"};
    TempDir notes{"notes"};
    Bytes original;
};

}  // namespace

TEST_P(Ends, EverythingIsGivenBackAndTheExitCodeSaysHowItEnded) {
    const EndCase& c = GetParam();
    ScriptedRun run;
    run.workDir = dir.str();
    run.timeLimitMs = 30000;
    if (c.mode == Mode::Editor) {
        run.args = {"-e"};
        // A lamp in level 0, "LEVEL" (saves level 0 with it), a lamp in level 1.
        editortest::EditorScript es;
        es.leftClick(140, 80);
        es.clickBar(editortest::kLevel);
        es.leftClick(100, 60);
        ASSERT_LT(es.now(), 3800u);
        run.script = es.steps();
    } else {
        run.script.push_back(keyStep(1000, true, "Right"));
        run.script.push_back(keyStep(2500, false, "Right"));
        run.script.push_back(keyStep(2600, true, "Up"));
    }
    run.script.push_back(call(3800, [] {
        note("during " + machineState());
        rememberedExitProc = observingExitProc;
    }));
    run.script.push_back(call(4000, c.act));
    // Esc later: what ends a run whose output was taken away.
    holdEsc(run.script, 6000);
    RunResult r = runScripted(run, observedProgram);

    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    const int code = c.inOrder ? 0 : 1;
    EXPECT_EQ(r.exitCode, code) << r.output;
    // The game runs without the mouse service, the editor with it.
    const std::string during = c.mode == Mode::Game
                                   ? "during graphics=1 keyboard=1 timer=1 mouse=0 vector9=1 "
                                     "vector1C=1 fastClock=1 background=1\n"
                                   : "during graphics=1 keyboard=1 timer=1 mouse=1 vector9=1 "
                                     "vector1C=1 fastClock=1 background=1\n";
    EXPECT_EQ(readText(notes / "notes.txt"), during + restored(code));
    if (c.blockPrinted) {
        EXPECT_TRUE(r.output.ends_with(fatalBlock())) << r.output;
        EXPECT_NE(r.output.find("Loading KVT files... " + fatalBlock()), std::string::npos)
            << "the block follows the report, in text mode";
    }
    EXPECT_EQ(r.output.find("Runtime error"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(kClosingLine) != std::string::npos, c.inOrder) << r.output;
    if (c.inOrder) { EXPECT_EQ(r.output.find(fatalBlock()), std::string::npos) << r.output; }

    const Bytes now = readBytes(dir / "game.lvl");
    if (c.mode == Mode::Game) {
        EXPECT_EQ(now, original) << "the game never writes the level file";
    } else {
        // Level 0 was saved with its new lamp; level 1 only when Esc left the editor;
        // nothing else changed.
        ASSERT_EQ(now.size(), original.size());
        EXPECT_EQ(recordOf(now, 0).objectCount, recordOf(original, 0).objectCount + 1);
        EXPECT_EQ(recordOf(now, 1).objectCount,
                  recordOf(original, 1).objectCount + (c.levelSaved ? 1 : 0));
        EXPECT_TRUE(
            std::equal(now.begin() + 2 * kRecord, now.end(), original.begin() + 2 * kRecord));
    }
    EXPECT_FALSE(fs::exists(dir / "game.old"));
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, Ends,
    ::testing::Values(
        EndCase{"SigintInTheGame", Mode::Game, [] { raiseSignal(SIGINT); }, true},
        EndCase{"SigtermInTheGame", Mode::Game, [] { raiseSignal(SIGTERM); }, true},
        EndCase{"SigintInTheEditor", Mode::Editor, [] { raiseSignal(SIGINT); }, false, true, true},
        EndCase{"SigtermInTheEditor", Mode::Editor, [] { raiseSignal(SIGTERM); }, false, true,
                true},
        EndCase{"SighupInTheEditor", Mode::Editor, [] { raiseSignal(SIGHUP); }, false, true, true},
        EndCase{"SigquitInTheGame", Mode::Game, [] { raiseSignal(SIGQUIT); }, true},
        EndCase{"Sigusr1InTheEditor", Mode::Editor, [] { raiseSignal(SIGUSR1); }, false, true,
                true},
        EndCase{"OutputClosedInTheGame", Mode::Game, closeOutput, false},
        EndCase{"OutputClosedInTheEditor", Mode::Editor, closeOutput, false, true},
        EndCase{"ReaderGoneInTheGame", Mode::Game, loseTheReader, false},
        EndCase{"ReaderGoneInTheEditor", Mode::Editor, loseTheReader, false, true},
        EndCase{"HangUpInTheGame", Mode::Game, hangUp, false},
        // The editor saves, then cannot write its closing report to the terminal that is gone.
        EndCase{"HangUpInTheEditor", Mode::Editor, hangUp, false, true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Standard output closed before the program starts: the first line of the report fails.
TEST(EndsAtTheStart, OutputClosedFromTheStartEndsWithOne) {
    TempDir dir{"start"};
    ASSERT_TRUE(copyShippedData(dir.path()));
    ScriptedRun run;
    run.workDir = dir.str();
    RunResult r = runScripted(run, [] {
        close(1);
        return programMain();
    });
    ASSERT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1);
}

// ---------------------------------------------------------------------------------------
// The real program in its window on a virtual X server
// ---------------------------------------------------------------------------------------
namespace {

bool onPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Output of a shell command (its standard output, at most a few lines).
std::string capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(Window, SigtermClosesTheWindowAndEndsThroughTheHandler) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing";
    const std::string game = std::string(BINARY_DIR) + "/game";
    if (access(game.c_str(), X_OK) != 0) GTEST_SKIP() << "the game is not built at " << game;
    TempDir dir{"window"};
    ASSERT_TRUE(copyShippedData(dir.path()));
    const Bytes original = readBytes(dir / "game.lvl");

    // The server picks a free display itself and writes its number to descriptor 3.
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    pid_t xvfb =
        spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "",
              -1, "", displayPipe[1]);
    close(displayPipe[1]);
    std::string number;
    pollfd p{displayPipe[0], POLLIN, 0};
    for (char ch; poll(&p, 1, 10000) > 0 && read(displayPipe[0], &ch, 1) == 1 && ch != '\n';)
        number += ch;
    close(displayPipe[0]);
    struct Stop {
        pid_t pid;
        ~Stop() {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    } stopXvfb{xvfb};
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;
    const std::string env = "DISPLAY=" + display + " ";

    const std::string out = (dir / "out.txt").string();
    pid_t prog = spawn({game}, dir.str(), open(out.c_str(), O_WRONLY | O_CREAT, 0644), display);
    struct Kill {
        pid_t pid;
        ~Kill() {
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } killProg{prog};
    const std::string search = env + "xdotool search --onlyvisible --pid " + std::to_string(prog);
    std::string window = capture(env + "timeout 30 xdotool search --sync --onlyvisible --pid " +
                                 std::to_string(prog) + " 2>/dev/null | head -n1");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the game is under way

    ASSERT_EQ(kill(prog, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitFor(prog, 15000, status), 0) << "the program did not end after SIGTERM";
    killProg.pid = 0;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(capture(search + " 2>/dev/null").empty()) << "the window is still there";
    const std::string text = readText(out);
    EXPECT_NE(text.find("Loading KVT files... " + fatalBlock()), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(fatalBlock())) << text;
    EXPECT_EQ(readBytes(dir / "game.lvl"), original);
}
