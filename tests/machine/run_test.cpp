// Whole runs on the machine: the exit chain, termination by failure or signal, console
// output, the command line, and the scripted host's child runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

// Runs small programs from start to end and judges them by exit code and console output, which
// show the order of the exit procedures and any failure message. A program ends by returning, by
// dosExit or by a run-time failure, and the exit procedures run before a failure is reported. Most
// programs run in a child process, so they can close their output or signal themselves without
// harm to the test. The capture test runs in the test's own process, because it inspects the
// host's record and sets a local variable from the script. The file test works in a temporary
// directory and calls the DOS file services directly.
void procA() { consoleWrite("A" + std::to_string(exitCode()) + "\r\n"); }
// A procedure installed while another is running comes next in the chain, so A follows B although
// only B was installed by the program.
void procB() {
    consoleWrite("B\r\n");
    setExitProc(procA);  // puts its predecessor back
}
int chainProgram() {
    setExitProc(procB);
    consoleWrite("hello\r\n");
    // Does not return, which is why the function has no return statement.
    dosExit(7);
}

TEST(Run, ExitChainRunsEveryProcedureInOrderAndKeepsTheCode) {
    RunResult r = runScripted(ScriptedRun{}, chainProgram);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.output, "hello\r\nB\r\nA7\r\n");
}

// The failure's code is already set when the exit procedures run, so it can be read here. Since
// dosExit drops the failure, no error line follows in the output.
void replacingProc() {
    consoleWrite(exitCode() == 203 ? "saw 203\r\n" : "other\r\n");
    dosExit(1);  // replaces the code and drops the pending failure
}

TEST(Run, ExitInsideAnExitProcedureReplacesARunTimeFailure) {
    RunResult r = runScripted(ScriptedRun{}, [] {
        setExitProc(replacingProc);
        // One paragraph more than the largest free block, so the allocation must fail and the
        // return below is not reached.
        heapAlloc(heapMaxAvail() + 16);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "saw 203\r\n");
}

TEST(Run, AnUnhandledFailureIsReported) {
    RunResult r = runScripted(ScriptedRun{}, [] {
        heapAlloc(heapMaxAvail() + 16);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_EQ(r.output, "Runtime error 203.\r\n");
}

}  // namespace

namespace {

std::string tempDir() {
    char tmpl[] = "/tmp/platform_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    // mkdtemp fills in the local array and returns a pointer to it; the returned string takes a
    // copy before the array goes away.
    return d ? d : "";
}

void announceEnd() { consoleWrite("chain ran\r\n"); }

// Runs until a signal ends it: at the next poll point, through the exit chain.
int signalledProgram() {
    setExitProc(announceEnd);
    // The signal does not end the program here. The loop below supplies the poll point where it
    // becomes failure 255.
    kill(getpid(), SIGTERM);
    for (;;) pollPoint();
}

TEST(Run, ASignalEndsTheRunThroughTheExitChain) {
    RunResult r = runScripted(ScriptedRun{}, signalledProgram);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.output, "chain ran\r\nRuntime error 255.\r\n");
}

// The return of 0 is reached only if the failed write goes unnoticed, so the expected 101 cannot
// come from anywhere else.
int closedOutputProgram() {
    close(1);
    consoleWrite("lost\r\n");
    return 0;
}

int brokenPipeProgram() {
    int p[2];
    // 2 marks a failed setup, to keep it apart from the expected 101.
    if (pipe(p) != 0) return 2;
    dup2(p[1], 1);
    // This is the only read end, so the next write to the pipe has no reader and fails.
    close(p[0]);
    consoleWrite("nobody reads this\r\n");
    return 0;
}

TEST(Run, AFailedConsoleWriteIsRunTimeFailure101) {
    RunResult closed = runScripted(ScriptedRun{}, closedOutputProgram);
    EXPECT_FALSE(closed.crashed);
    EXPECT_EQ(closed.exitCode, 101);
    RunResult broken = runScripted(ScriptedRun{}, brokenPipeProgram);
    EXPECT_FALSE(broken.crashed) << "a broken pipe is a failed write, not a signal";
    EXPECT_EQ(broken.exitCode, 101);
}

int echoProgram() {
    consoleWrite(paramStr(0) + "|" + std::to_string(paramCount()));
    for (int i = 1; i <= paramCount(); ++i) consoleWrite("|" + paramStr(i));
    consoleWrite("\r\n");
    // Waits for Esc from the script, reading the BIOS buffer through the system handler.
    while (biosReadKey() >> 8 != 0x01) {}
    // The clock is in nanoseconds, so this prints milliseconds: a key scripted at 250 gives t=250.
    consoleWrite("t=" + std::to_string(machineNow() / 1000000) + "\r\n");
    return 3;
}

TEST(Run, ScriptedRunPassesArgumentsKeysAndReturnsOutputAndCode) {
    ScriptedRun run;
    run.args = {"-e", "x y"};
    run.script.push_back(ScriptStep{250, ScriptStep::KeyDown, 0x01});
    RunResult r = runScripted(run, echoProgram);
    EXPECT_EQ(r.exitCode, 3);
    // The argument with a space stays a single one, so the count is 2.
    EXPECT_EQ(r.output, "/opt/game/game|2|-e|x y\r\nt=250\r\n");
    // Without a script the time limit holds Esc.
    ScriptedRun idle;
    idle.timeLimitMs = 5000;
    r = runScripted(idle, echoProgram);
    EXPECT_EQ(r.output, "/opt/game/game|0\r\nt=5000\r\n");
}

TEST(Run, BigOutputDoesNotBlockTheChild) {
    RunResult r = runScripted(ScriptedRun{}, [] {
        std::string line(1000, 'x');
        // A million bytes are far more than a pipe holds, so the parent has to read while the
        // child is still writing, or both would wait for ever.
        for (int i = 0; i < 1000; ++i) consoleWrite(line);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.size(), 1000000u);
}

int graphicsProgram() {
    biosSetMode(0x13);
    // The 64000 pixels fit a 16-bit offset. The left 160 columns get colour 15 and the rest 0.
    for (uint32_t i = 0; i < 320 * 200; ++i) vgaWrite(uint16_t(i), uint8_t(i % 320 < 160 ? 15 : 0));
    for (;;) {
        // Key events arrive only at poll points, so without this call the key would never be seen
        // as held.
        pollPoint();
        if (keyboardKeyHeld(0x01)) break;
    }
    return 0;  // left in graphics: the run ends in text mode anyway
}

TEST(Run, CaptureWritesTheShownFrameAndTheRunEndsInTextMode) {
    std::string dir = tempDir();
    ScriptedRun run;
    run.workDir = dir;
    ScriptStep cap{100, ScriptStep::Capture};
    cap.path = "frame.png";
    run.script.push_back(cap);
    bool sawText = false;
    ScriptStep call{200, ScriptStep::Call};
    call.fn = [&] { sawText = !displayGraphics(); };
    run.script.push_back(call);
    run.script.push_back(ScriptStep{300, ScriptStep::KeyDown, 0x01});
    // The capture at 100 ms and the call at 200 both come before Esc at 300, while the program is
    // still in graphics.
    EXPECT_EQ(runScriptedInProcess(run, graphicsProgram), 0);
    EXPECT_FALSE(sawText);
    EXPECT_FALSE(displayGraphics());
    EXPECT_FALSE(scriptedHostRecord().graphics);
    EXPECT_EQ(scriptedHostRecord().shutdowns, 1);
    // About 70 retraces a second over 300 ms make 21.
    EXPECT_GT(scriptedHostRecord().retraces, 20u);
    FILE* f = fopen((dir + "/frame.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(fread(sig, 1, 8, f), 8u);
    fclose(f);
    // The second byte of a PNG signature is the letter P.
    EXPECT_EQ(sig[1], 'P');
}

TEST(Files, OpenIgnoresCaseAndRenameReplacesInOneStep) {
    std::string dir = tempDir();
    machineReset(MachineConfig{});
    int h = dosCreate(dir + "/GAME.LVL");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosWrite(h, "abcdef", 6), 6);
    EXPECT_TRUE(dosClose(h));
    h = dosOpen(dir + "/game.lvl", false);
    ASSERT_GE(h, 0) << "the name is found whatever its case";
    EXPECT_EQ(dosFileSize(h), 6);
    EXPECT_EQ(dosSeek(h, 4), 4);
    char buf[8] = {};
    // From position 4 of 6 only two bytes are left. The buffer was zeroed, so they form a
    // terminated string.
    EXPECT_EQ(dosRead(h, buf, 8), 2) << "a short read is the end of the file";
    EXPECT_STREQ(buf, "ef");
    EXPECT_TRUE(dosClose(h));
    EXPECT_FALSE(dosClose(h));
    EXPECT_EQ(dosOpen(dir + "/missing.lvl", false), -1);

    int o = dosCreate(dir + "/game.old");
    EXPECT_EQ(dosWrite(o, "zz", 2), 2);
    EXPECT_TRUE(dosFlush(o));
    dosClose(o);
    // The target is a third spelling of the existing GAME.LVL and must replace that file, not
    // stand beside it; the size of 2 below shows the new contents.
    EXPECT_TRUE(dosRename(dir + "/game.old", dir + "/Game.Lvl"));
    EXPECT_TRUE(dosFileExists(dir + "/GAME.LVL"));
    EXPECT_FALSE(dosFileExists(dir + "/game.old"));
    h = dosOpen(dir + "/game.lvl", true);
    EXPECT_EQ(dosFileSize(h), 2);
    dosClose(h);
    EXPECT_TRUE(dosDelete(dir + "/gAmE.lVl"));
    EXPECT_FALSE(dosFileExists(dir + "/GAME.LVL"));
    // A read the system refuses is -1, not the end of the file.
    h = dosOpen("/proc/self/mem", false);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosRead(h, buf, 8), -1);
    dosClose(h);
    // Only regular files open: not a directory, a FIFO or a device, and no open waits.
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A plain open of a FIFO waits for its other end, so a wrong order of checks would show as a
    // hang here.
    for (const std::string& other : {dir, fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(dosOpen(other, false), -1) << other;
        EXPECT_EQ(dosOpen(other, true), -1) << other;
        EXPECT_EQ(dosCreate(other), -1) << other;
    }
}

}  // namespace
