// The bottom of the machine: the clock on the host's, the interrupt table and the
// processor's interrupt flag, delivery of a handler as an interrupt, the interrupt
// controller's line in service and its end-of-interrupt count, and the run time's
// termination with its chain of exit procedures.
#include "machine/core.h"

#include <algorithm>
#include <iterator>

namespace {

// What ends the program inside a run: thrown by dosExit and runtimeError, caught around
// the program entry and around each exit procedure.
struct Termination {};

const Host* host = nullptr;  // the host of the current power-on
const Os* os = nullptr;      // and its operating system
uint64_t originHostNs = 0;

InterruptHandler vectors[256];
bool interruptFlag = true;
bool handlerRunning = false;
int irqInService = -1;
uint64_t eoiCounts[3];  // IRQ 0, IRQ 1, with nothing in service

ExitProcedure exitProc = nullptr;
uint8_t exitCodeValue = 0;
uint8_t failure = 0;  // run-time failure still to be reported, 0 for none
bool runActive = false;

[[noreturn]] void terminate() {
    if (runActive) throw Termination{};
    throw ProgramTermination{exitCodeValue};
}

}  // namespace

void coreReset(const Host& h, const Os& system) {
    host = &h;
    os = &system;
    originHostNs = host->now();
    std::fill(std::begin(vectors), std::end(vectors), nullptr);
    interruptFlag = true;
    handlerRunning = false;
    irqInService = -1;
    std::fill(std::begin(eoiCounts), std::end(eoiCounts), 0);
    exitProc = nullptr;
    exitCodeValue = 0;
    failure = 0;
    runActive = false;
}

const Host& machineHost() { return *host; }

const Os& machineOs() { return *os; }

// ---------------------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------------------
uint64_t machineClockNs() {
    uint64_t h = host->now();
    return h > originHostNs ? h - originHostNs : 0;
}

uint64_t machineNow() { return machineClockNs(); }
uint64_t powerOnHostNs() { return originHostNs; }

// ---------------------------------------------------------------------------------------
// Interrupts
// ---------------------------------------------------------------------------------------
InterruptHandler getVector(uint8_t n) { return vectors[n]; }
void setVector(uint8_t n, InterruptHandler h) { vectors[n] = h; }
void disableInterrupts() { interruptFlag = false; }
void enableInterrupts() { interruptFlag = true; }
bool interruptsEnabled() { return interruptFlag; }

void deliverInterrupt(InterruptHandler h, int irq) {
    struct Restore {
        ~Restore() {
            handlerRunning = false;
            interruptFlag = true;
        }
    } restore;
    if (irq >= 0) irqInService = irq;
    interruptFlag = false;
    handlerRunning = true;
    h();
}

bool insideInterrupt() { return handlerRunning; }

void endOfInterrupt() {
    eoiCounts[irqInService == 0 || irqInService == 1 ? irqInService : 2]++;
    irqInService = -1;
}

uint64_t machineEoiCount(int irq) {
    if (irq == 0 || irq == 1) return eoiCounts[irq];
    return eoiCounts[2];
}

void interruptStateClear() {
    handlerRunning = false;
    interruptFlag = true;
    irqInService = -1;
}

// ---------------------------------------------------------------------------------------
// Termination
// ---------------------------------------------------------------------------------------
ExitProcedure getExitProc() { return exitProc; }
void setExitProc(ExitProcedure p) { exitProc = p; }
uint8_t exitCode() { return exitCodeValue; }

void dosExit(uint8_t code) {
    exitCodeValue = code;
    failure = 0;
    terminate();
}

void runtimeError(uint8_t code) {
    exitCodeValue = code;
    failure = code;
    terminate();
}

void runProgram(ProgramEntry entry) {
    runActive = true;
    try {
        int code = entry();
        exitCodeValue = uint8_t(code);
    } catch (const Termination&) {}
    // The chain: take the head, clear it, call it, until the head stays empty. Each
    // procedure may end with an exit of its own, which only changes the code.
    while (ExitProcedure p = exitProc) {
        exitProc = nullptr;
        interruptStateClear();
        try {
            p();
        } catch (const Termination&) {}
    }
    interruptStateClear();
}

uint8_t pendingFailure() { return failure; }
void runEnded() { runActive = false; }
