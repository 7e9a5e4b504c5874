// The machine's scheduler: one table of its devices, looped over for the reset, the
// events that fall due and the ports; the poll points where interrupts reach the program;
// and the signals that end the program at the next poll point.
#include "platform/scheduler.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/core.h"
#include "platform/device.h"

namespace {

// The devices in the order their events run when several fall due at the same moment:
// the timer's tick, the retrace edge, the keyboard's byte, the mouse event.
const Device* const devices[] = {&memoryDevice,       &interruptController, &timerChip, &vgaDevice,
                                 &keyboardController, &mouseDriver,         &xmsDriver, &dosFiles};

// The device that decodes each port below 0x400, from the devices' port ranges.
constexpr uint16_t kPortSpace = 0x400;
const Device* portOwner[kPortSpace];

volatile sig_atomic_t signalArrived = 0;
int wakePipe[2] = {-1, -1};

// ---------------------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------------------
void onSignal(int) {
    signalArrived = 1;
    if (wakePipe[1] >= 0) {
        int saved = errno;
        char b = 1;
        ssize_t r = write(wakePipe[1], &b, 1);
        (void)r;
        errno = saved;
    }
}

void installSignals() {
    if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
        for (int fd : wakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a sleeping host wakes up
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, nullptr);
}

void drainWakePipe() {
    char buf[64];
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], buf, sizeof buf) > 0) {}
}

void checkSignal() {
    if (signalArrived && !insideInterrupt()) {
        signalArrived = 0;
        drainWakePipe();
        runtimeError(255);
    }
}

// ---------------------------------------------------------------------------------------
// Event delivery
// ---------------------------------------------------------------------------------------
// The device whose event falls due first (the earlier in the table on a tie), or null when
// none has one.
const Device* earliest(uint64_t& at) {
    const Device* first = nullptr;
    at = kNever;
    for (const Device* d : devices) {
        if (d->nextEvent == nullptr) continue;
        const uint64_t t = d->nextEvent();
        if (t < at) {
            at = t;
            first = d;
        }
    }
    return first;
}

// Runs, in time order, every event that is due by now. True when anything ran.
bool deliverDue() {
    const uint64_t now = machineClockNs();
    bool any = false;
    for (;;) {
        uint64_t at;
        const Device* d = earliest(at);
        if (d == nullptr || at > now) break;
        any = true;
        d->runDue();
    }
    return any;
}

}  // namespace

void schedulerReset(const MachineConfig& cfg) {
    installSignals();
    signalArrived = 0;
    drainWakePipe();
    std::fill(std::begin(portOwner), std::end(portOwner), nullptr);
    for (const Device* d : devices) {
        if (d->portIn || d->portOut)
            for (uint32_t p = d->firstPort; p <= d->lastPort && p < kPortSpace; ++p)
                portOwner[p] = d;
        if (d->reset) d->reset(cfg);
    }
}

// ---------------------------------------------------------------------------------------
// Poll points
// ---------------------------------------------------------------------------------------
uint64_t machineNextEvent() {
    uint64_t at;
    earliest(at);
    return at;
}

bool machineSignalPending() { return signalArrived != 0; }
int machineSignalWakeFd() { return wakePipe[0]; }

void pollPoint() {
    if (insideInterrupt()) return;
    const Host& host = machineHost();
    host.pumpInput();
    checkSignal();
    if (!interruptsEnabled()) return;
    if (deliverDue()) return;
    host.waitUntil(machineNextEvent() + powerOnHostNs());
    host.pumpInput();
    checkSignal();
    deliverDue();
}

// ---------------------------------------------------------------------------------------
// Ports
// ---------------------------------------------------------------------------------------
void outp(uint16_t port, uint8_t v) {
    const Device* d = port < kPortSpace ? portOwner[port] : nullptr;
    if (d && d->portOut) d->portOut(port, v);
}

void outpw(uint16_t port, uint16_t v) {
    outp(port, uint8_t(v));
    outp(uint16_t(port + 1), uint8_t(v >> 8));
}

// Reading a status port (input status 1, the keyboard controller's status) is a poll point.
uint8_t inp(uint16_t port) {
    if (port == 0x3DA || port == 0x64) pollPoint();
    const Device* d = port < kPortSpace ? portOwner[port] : nullptr;
    uint8_t v = 0xFF;
    if (d && d->portIn && d->portIn(port, v)) return v;
    return 0xFF;
}
