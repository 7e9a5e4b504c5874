// The interval timer's channel 0: programmed through ports 0x43 (mode and access) and 0x40
// (the divisor, low byte then high byte), it raises IRQ 0 at 1,193,182 / divisor Hz
// through vector 8. The schedule is kept in input-clock counts since power-on, so it
// never drifts.
#include "machine/core.h"
#include "machine/devices/device.h"

namespace {

uint32_t divisor = 65536;
uint8_t access = 3;  // how the next write to port 0x40 is taken
bool lowWritten = false;
uint8_t low = 0;
uint64_t nextTickCount = 65536;
uint64_t ticksDelivered = 0;

uint64_t countToNs(uint64_t count) {
    unsigned __int128 ns = (unsigned __int128)count * 1000000000u + (kTimerInputHz - 1);
    return uint64_t(ns / kTimerInputHz);
}

uint64_t nowCount() {
    return uint64_t((unsigned __int128)machineClockNs() * kTimerInputHz / 1000000000u);
}

// A new count starts the channel afresh: the next tick falls one full period from now.
void loadDivisor(uint32_t value) {
    divisor = value == 0 ? 65536 : value;
    nextTickCount = nowCount() + divisor;
}

void reset(const MachineConfig&) {
    access = 3;
    lowWritten = false;
    ticksDelivered = 0;
    divisor = 65536;
    nextTickCount = 65536;
}

uint64_t nextEvent() { return countToNs(nextTickCount); }

void runDue() {
    nextTickCount += divisor;
    ++ticksDelivered;
    if (InterruptHandler h = getVector(8)) deliverInterrupt(h, 0);
}

bool portOut(uint16_t port, uint8_t v) {
    if (port == 0x43) {
        if ((v >> 6) != 0) return true;  // only channel 0 drives anything here
        uint8_t a = (v >> 4) & 3;
        if (a == 0) return true;  // counter latch: nothing to read back
        access = a;
        lowWritten = false;
        return true;
    }
    if (port != 0x40) return false;
    switch (access) {
    case 1: loadDivisor(v); break;
    case 2: loadDivisor(uint32_t(v) << 8); break;
    default:
        if (!lowWritten) {
            low = v;
            lowWritten = true;
        } else {
            lowWritten = false;
            loadDivisor(uint32_t(low) | uint32_t(v) << 8);
        }
    }
    return true;
}

}  // namespace

const Device timerChip = {reset, nextEvent, runDue, 0x40, 0x43, nullptr, portOut};

uint64_t machineTimerTicks() { return ticksDelivered; }
uint32_t timerChipDivisor() { return divisor; }
