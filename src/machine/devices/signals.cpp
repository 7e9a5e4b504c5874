// Termination signals (SIGINT, SIGTERM, SIGHUP) and how they end the program, and the held
// Esc that closing the window stands for. A signal ends the program as a run-time failure
// (code 255) at the next poll point, through the exit chain. A program that saves when Esc
// is held (the editor) may ask for a signal to hold Esc instead, as closing the window
// does: Esc goes down for a while, comes up and goes down again until the program has left
// graphics; a program that has not ended a second after the signal ends as a run-time
// failure after all.
//
// Signals are taken on the program's thread, so that a system call it waits in (output to
// a console that takes no more) is cut short and the program ends from there. On a real
// clock a timer does the same when the second is up; should even the exit chain not get
// through, the process ends with code 1 at the timer's next expiry.
#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "machine/devices/signals.h"

#include "machine/core.h"
#include "machine/devices/device.h"

// The machine is also built for a system without threads (the browser's), where nothing
// needs passing on.
#pragma weak pthread_kill

namespace {

constexpr uint64_t kGraceNs = 1000 * kNsPerMs;  // a held Esc has this long to end it
// Each press of Esc lasts this long and comes again after this period: a help page takes
// each press as "next page", so the editor is through its pages well within the second.
constexpr uint64_t kEscDownNs = 150 * kNsPerMs;
constexpr uint64_t kEscPeriodNs = 250 * kNsPerMs;
constexpr long kLastResortUs = 500000;  // the timer's expiries after the first
constexpr uint16_t kEsc = 0x01;

volatile sig_atomic_t signalArrived = 0;
volatile sig_atomic_t graceOver = 0;    // the timer's first expiry
volatile sig_atomic_t endingBegun = 0;  // a signal has started the run-time failure
volatile sig_atomic_t timerArmed = 0;
volatile sig_atomic_t escWanted = 0;
bool realClock = false;
pthread_t programThread;
int wakePipe[2] = {-1, -1};

// The held Esc, scheduled like a device's events on the machine's clock; a signal's held
// Esc has a deadline.
bool escActive = false;
bool escDown = false;
uint64_t nextEscStep = kNever;
uint64_t escDeadline = kNever;

void wake() {
    if (wakePipe[1] < 0) return;
    const int saved = errno;
    const char b = 1;
    ssize_t r = write(wakePipe[1], &b, 1);
    (void)r;
    errno = saved;
}

void drainWakePipe() {
    char buf[64];
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], buf, sizeof buf) > 0) {}
}

void setTimer(long firstUs, long thenUs) {
    itimerval t{};
    t.it_value.tv_sec = firstUs / 1000000;
    t.it_value.tv_usec = firstUs % 1000000;
    t.it_interval.tv_usec = thenUs;
    setitimer(ITIMER_REAL, &t, nullptr);
}

// A signal that another thread took is passed on to the program's thread.
bool onProgramThread(int sig) {
    if (&pthread_kill == nullptr || pthread_equal(pthread_self(), programThread)) return true;
    pthread_kill(programThread, sig);
    return false;
}

void onSignal(int sig) {
    if (!onProgramThread(sig)) return;
    signalArrived = 1;
    if (realClock && !timerArmed) {
        timerArmed = 1;
        setTimer(long(kGraceNs / 1000), kLastResortUs);
    }
    wake();
}

void onTimer(int sig) {
    if (!onProgramThread(sig)) return;
    // The exit chain did not get through, or the program reached no point where it could
    // have seen the first expiry: the process ends here.
    if (endingBegun || graceOver) _exit(1);
    graceOver = 1;
    wake();
}

void installHandlers() {
    if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
        for (int fd : wakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a waiting system call is cut short
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = onTimer;
    sigaction(SIGALRM, &sa, nullptr);
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, nullptr);
}

// The one run-time failure a signal causes; once it is under way, nothing more is raised.
void endBySignal() {
    if (endingBegun) return;
    endingBegun = 1;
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
    installHandlers();
    programThread = pthread_self();
    if (timerArmed) setTimer(0, 0);
    realClock = !machineHost().virtualClock;
    signalArrived = 0;
    graceOver = 0;
    endingBegun = 0;
    timerArmed = 0;
    escWanted = 0;
    escActive = false;
    drainWakePipe();
}

}  // namespace

void signalsRunEnded() {
    if (timerArmed) setTimer(0, 0);
    timerArmed = 0;
    escActive = false;
}

void signalsCheck() {
    if (signalArrived) {
        signalArrived = 0;
        drainWakePipe();
        if (escWanted)
            holdEsc(true);
        else
            endBySignal();
    }
    if (graceOver) {
        graceOver = 0;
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

bool machineSignalPending() { return signalArrived != 0 || graceOver != 0; }
int machineSignalWakeFd() { return wakePipe[0]; }

void signalsHoldEsc(bool on) { escWanted = on ? 1 : 0; }

void machineHoldEsc() { holdEsc(false); }

void machineLetGoOfEsc() {
    if (escActive && escDown && keyboardKeyHeld(kEsc)) keyboardKeyEvent(kEsc, false);
    escActive = false;
    escDeadline = kNever;
}
