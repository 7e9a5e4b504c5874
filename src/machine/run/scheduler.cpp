// The machine's scheduler: one table of its devices, looped over for the reset, the
// events that fall due and the ports; and the poll points where interrupts reach the
// program, and where termination signals are seen.
#include "machine/run/scheduler.h"

#include <algorithm>
#include <iterator>

#include "machine/core.h"
#include "machine/devices/device.h"
#include "machine/devices/signals.h"

namespace {

// The devices in the order their events run when several fall due at the same moment:
// the timer's tick, the retrace edge, the keyboard's byte, the mouse event, the held Esc
// of a signal.
const Device* const devices[] = {&memoryDevice,       &interruptController, &timerChip, &vgaDevice,
                                 &keyboardController, &mouseDriver,         &xmsDriver, &dosFiles,
                                 &terminationSignals};

// The device that decodes each port below 0x400, from the devices' port ranges.
constexpr uint16_t kPortSpace = 0x400;
const Device* portOwner[kPortSpace];

// The host wakes at every event, timer ticks included, even while the program waits for
// a retrace edge.
bool wakeForEachTick = false;

// ---------------------------------------------------------------------------------------
// Event delivery
// ---------------------------------------------------------------------------------------
// The device whose event falls due first (the earlier in the table on a tie), or null when
// none has one; the devices passed over are left out.
const Device* earliest(uint64_t& at, const Device* passOver = nullptr,
                       const Device* passOverToo = nullptr) {
    const Device* first = nullptr;
    at = kNever;
    for (const Device* d : devices) {
        if (d->nextEvent == nullptr || d == passOver || d == passOverToo) continue;
        const uint64_t t = d->nextEvent();
        if (t < at) {
            at = t;
            first = d;
        }
    }
    return first;
}

// Runs, in time order, every event due before the limit. True when anything ran.
bool deliverBefore(uint64_t limit) {
    bool any = false;
    for (;;) {
        uint64_t at;
        const Device* d = earliest(at);
        if (d == nullptr || at >= limit) break;
        any = true;
        d->runDue();
    }
    return any;
}

// Every event that is due by now.
bool deliverDue() { return deliverBefore(machineClockNs() + 1); }

// A poll point. While the program spins on the retrace bit and the bit reads as something
// other than the value it waits for, it reads the same value at every timer tick until the
// next retrace edge: the ticks cannot end the wait. The host then sleeps until that edge
// or the next keyboard byte or mouse event instead of the next tick, and the ticks that
// fell due meanwhile run first when it wakes, in their order and all of them. The program
// sees the same interrupts in the same order and the same bits at the same moments; the
// host wakes at the retrace edges instead of at each of the 291 ticks a second. (No
// interrupt handler of the program reprograms the CRT timing, which would move the edges.)
//
// A loop that waits for input alone (pollPointForInput) sees neither the ticks nor the
// retrace edges: the host sleeps until the next keyboard byte or mouse event, or the next
// retrace edge when that has something new to show, and what fell due meanwhile runs
// when it wakes, in order, as above.
enum Await : int { kAnything = -1, kRetraceClear = 0, kRetraceSet = 1, kInput = 2 };

void poll(Await awaited = kAnything) {
    if (insideInterrupt()) return;
    const Host& host = machineHost();
    host.pumpInput();
    signalsCheck();
    if (!interruptsEnabled()) return;
    if (deliverDue()) return;
    uint64_t next;
    if (wakeForEachTick || awaited == kAnything) {
        earliest(next);
    } else if (awaited == kInput) {
        earliest(next, &timerChip, vgaRetraceShowsNothingNew() ? &vgaDevice : nullptr);
    } else {
        const bool ticksUnseen = vgaRetraceBitNow() != (awaited == kRetraceSet);
        earliest(next, ticksUnseen ? &timerChip : nullptr);
    }
    // Nothing scheduled at all (a wait for input alone): the host sleeps until input.
    host.waitUntil(next == kNever ? kNever : next + powerOnHostNs());
    // What fell due while the host slept runs before the input that woke it is handed
    // over, as it would have run had the host woken for each event.
    deliverBefore(machineClockNs());
    host.pumpInput();
    signalsCheck();
    deliverDue();
}

}  // namespace

void schedulerReset(const MachineConfig& cfg) {
    wakeForEachTick = cfg.wakeForEachTick;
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

void pollPoint() { poll(); }
void pollPointForInput() { poll(kInput); }

void waitRetraceBit(bool set) {
    for (;;) {
        poll(set ? kRetraceSet : kRetraceClear);
        uint8_t v = 0xFF;
        vgaDevice.portIn(0x3DA, v);
        if (bool(v & 8) == set) return;
    }
}

// Where the bit already reads clear, the first half ends at its first read. The poll point
// before that read would only wake the host at the next timer tick to run it: the second
// half runs it, with the others, in their order, when it wakes at the retrace start, and
// the program, which does nothing between the halves, sees no difference. A host woken at
// every event keeps the two loops as written.
void waitRetraceStart() {
    if (!wakeForEachTick && !vgaRetraceBitNow()) {
        uint8_t v = 0xFF;
        vgaDevice.portIn(0x3DA, v);  // the read that ends the first half
    } else {
        waitRetraceBit(false);
    }
    waitRetraceBit(true);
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
