// The bottom of the machine: its clock, the host it runs on, the interrupt vectors and
// flag, interrupt delivery with the interrupt controller's in-service state, and the run
// time's termination with its chain of exit procedures. Included by the machine's own
// files (devices, scheduler, BIOS and DOS services, power-on); hosts and program code do
// not include it. It calls no device, no service and no host entry but the clock.
#pragma once

#include <cstdint>

#include "machine/host.h"
#include "machine/machine.h"
#include "machine/os.h"
#include "machine/pc.h"

constexpr uint64_t kNever = UINT64_MAX;
constexpr uint64_t kNsPerMs = 1000000;

// Power-on: the host and the operating system, the clock's origin, empty vectors,
// interrupts enabled, nothing in service, no exit procedure and exit code 0.
void coreReset(const Host& host, const Os& os);
// The host the machine was powered on with.
const Host& machineHost();
// Time inside the machine, in nanoseconds since power-on.
uint64_t machineClockNs();
// The power-on moment on the host's clock: deadlines handed to the host are on its clock.
uint64_t powerOnHostNs();

// Runs an interrupt handler as the processor would: interrupts off and the handler marked
// as running for its whole run, both put back afterwards (also when it ends the program).
// irq (0 timer, 1 keyboard) is the line put in service until the end of interrupt; -1 for
// a driver's callback, which has none.
void deliverInterrupt(InterruptHandler h, int irq);
bool insideInterrupt();
// The end-of-interrupt command: the line in service is acknowledged.
void endOfInterrupt();
// A termination ended whatever was running: the interrupt state starts clean again.
void interruptStateClear();

// The program's run: the entry runs until it returns or a termination ends it (its return
// value is the exit code), then the exit chain runs. Termination outside a run throws
// ProgramTermination.
void runProgram(ProgramEntry entry);
// The run-time failure still to be reported when the chain has run, 0 for none.
uint8_t pendingFailure();
// The run is over: termination from now on throws ProgramTermination.
void runEnded();
