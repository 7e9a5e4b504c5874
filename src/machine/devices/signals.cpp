// Termination signals and how they end the program, and the held Esc that closing the
// window stands for. A signal ends the program as a run-time failure
// (code 255) at the next poll point, through the exit chain. A program that saves when Esc
// is held (the editor) may ask for a signal to hold Esc instead, as closing the window
// does: Esc goes down for a while, comes up and goes down again until the program has left
// graphics; a program that has not ended a second after the signal ends as a run-time
// failure after all.
//
// The operating system takes the signals on the program's thread, so that a system call it
// waits in (output to a console that takes no more) is cut short and the program ends from
// there. On a real clock its alarm does the same when the second is up; should even the
// exit chain not get through, the process ends with code 1 at the alarm's next expiry.
// While a file is open for writing (a save, which is bounded), nothing ends the program:
// the end comes once the file is closed, so that no save is left half done.
// What runs in a signal only sets the flags below (atomics without locks), sets the alarm
// and ends the process.
#include <algorithm>
#include <atomic>

#include "machine/devices/signals.h"

#include "machine/core.h"
#include "machine/devices/device.h"

namespace {

constexpr uint64_t kGraceNs = 1000 * kNsPerMs;  // a held Esc has this long to end it
// Each press of Esc lasts this long and comes again after this period: a help page takes
// each press as "next page", so the editor is through its pages well within the second.
constexpr uint64_t kEscDownNs = 150 * kNsPerMs;
constexpr uint64_t kEscPeriodNs = 250 * kNsPerMs;
constexpr uint64_t kLastResortUs = 500000;  // the alarm's expiries after the first
// Expiries that a file being written puts the last resort off by: a save that does not end
// within them waits on a disk that does not answer.
constexpr int kWritingExpiries = 20;
constexpr uint16_t kEsc = 0x01;

std::atomic<bool> signalArrived = false;
std::atomic<bool> graceOver = false;    // the alarm's first expiry
std::atomic<bool> endingBegun = false;  // a signal has started the run-time failure
std::atomic<bool> timerArmed = false;
std::atomic<bool> escWanted = false;
std::atomic<int> filesWriting = 0;  // files open for writing
std::atomic<int> writingExpiries = 0;
bool realClock = false;
const Os* os = nullptr;  // the operating system that takes the signals
OsWake* wake = nullptr;

// The held Esc, scheduled like a device's events on the machine's clock; a signal's held
// Esc has a deadline.
bool escActive = false;
bool escDown = false;
uint64_t nextEscStep = kNever;
uint64_t escDeadline = kNever;

void onSignal() {
    signalArrived = true;
    if (realClock && !timerArmed) {
        timerArmed = true;
        os->setAlarm(kGraceNs / 1000, kLastResortUs);
    }
}

void onAlarm() {
    // The exit chain did not get through, or the program reached no point where it could
    // have seen the first expiry: the process ends here, unless a save is still writing.
    if (endingBegun || graceOver) {
        if (filesWriting > 0 && writingExpiries < kWritingExpiries) {
            ++writingExpiries;
            return;
        }
        os->exitAtOnce(1);
    }
    graceOver = true;
}

void stopAlarm() {
    if (timerArmed) os->setAlarm(0, 0);
    timerArmed = false;
}

// The one run-time failure a signal causes; once it is under way, nothing more is raised.
void endBySignal() {
    if (endingBegun) return;
    endingBegun = true;
    escActive = false;
    runtimeError(255);
}

void holdEsc(bool withDeadline) {
    const uint64_t now = machineClockNs();
    if (!escActive) {
        escActive = true;
        escDown = false;
        nextEscStep = now;
        escDeadline = kNever;
    }
    if (withDeadline) escDeadline = std::min(escDeadline, now + kGraceNs);
}

void reset(const MachineConfig&) {
    if (os) stopAlarm();
    os = &machineOs();
    wake = os->takeSignals(onSignal, onAlarm);
    realClock = !machineHost().virtualClock;
    signalArrived = false;
    graceOver = false;
    endingBegun = false;
    timerArmed = false;
    escWanted = false;
    filesWriting = 0;
    writingExpiries = 0;
    escActive = false;
    os->clearWake(wake);
}

}  // namespace

void signalsRunEnded() {
    stopAlarm();
    escActive = false;
}

void signalsFilesWriting(int open) { filesWriting = open; }

void signalsCheck() {
    // A save under way is finished first: the next check after it acts.
    if (filesWriting > 0) return;
    if (signalArrived) {
        signalArrived = false;
        os->clearWake(wake);
        if (escWanted)
            holdEsc(true);
        else
            endBySignal();
    }
    if (graceOver) {
        graceOver = false;
        endBySignal();
    }
}

namespace {

uint64_t nextEvent() { return escActive ? std::min(nextEscStep, escDeadline) : kNever; }

void runDue() {
    if (machineClockNs() >= escDeadline) {
        escDeadline = kNever;
        endBySignal();
        return;
    }
    escDown = !escDown;
    keyboardKeyEvent(kEsc, escDown);
    nextEscStep += escDown ? kEscDownNs : kEscPeriodNs - kEscDownNs;
}

}  // namespace

const Device terminationSignals = {reset, nextEvent, runDue, 0, 0, nullptr, nullptr};

bool machineSignalPending() { return signalArrived || graceOver; }
const OsWake* machineSignalWake() { return wake; }

void signalsHoldEsc(bool on) { escWanted = on; }

void machineHoldEsc() { holdEsc(false); }

void machineLetGoOfEsc() {
    if (escActive && escDown && keyboardKeyHeld(kEsc)) keyboardKeyEvent(kEsc, false);
    escActive = false;
    escDeadline = kNever;
}
