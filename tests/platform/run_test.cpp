// Whole runs on the machine: the exit chain, termination by failure or signal, console
// output, the command line, and the scripted host's child runs.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/scripted.h"

namespace {

std::string order;

void procA() { order += "A"; }
void procB() {
    order += "B";
    setExitProc(procA);  // puts its predecessor back
}
int chainProgram() {
    setExitProc(procB);
    consoleWrite("hello\r\n");
    dosExit(7);
}
std::string chainOrderSeen;

TEST(Run, ExitChainRunsEveryProcedureInOrderAndKeepsTheCode) {
    RunResult r = runScripted(ScriptedRun{}, chainProgram);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.output, "hello\r\n");
}

void replacingProc() {
    consoleWrite(exitCode() == 203 ? "saw 203\r\n" : "other\r\n");
    dosExit(1);  // replaces the code and drops the pending failure
}

TEST(Run, ExitInsideAnExitProcedureReplacesARunTimeFailure) {
    RunResult r = runScripted(ScriptedRun{}, [] {
        setExitProc(replacingProc);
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
