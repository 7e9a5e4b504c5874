// Helpers for the input tests: a fresh machine, virtual time passing through poll points,
// and typing keys.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/scripted/scripted.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "machine/pc.h"

constexpr uint64_t kNsPerMs = 1000000;

inline void freshMachine(MachineConfig cfg = MachineConfig{}) {
    machineReset(cfg);
    keyboardStartup();
}

// Lets ms of virtual time pass, delivering every interrupt that falls due.
inline void runFor(uint64_t ms) {
    uint64_t end = machineNow() + ms * kNsPerMs;
    while (machineNow() < end) pollPoint();
}

// Presses and lets go of a key, with time for its bytes to arrive.
inline void tapKey(uint16_t key, uint64_t holdMs = 20) {
    keyboardKeyEvent(key, true);
    runFor(holdMs);
    keyboardKeyEvent(key, false);
    runFor(20);
}

// Everything waiting in the character queue, in order.
inline std::string drainKeys() {
    std::string s;
    while (keyCharWaiting()) s += char(readKeyChar());
    return s;
}

inline uint32_t dayCounter() {
    return (uint32_t(peekw(kBiosDataSegment, 0x6E)) << 16) | peekw(kBiosDataSegment, 0x6C);
}

inline void setDayCounter(uint32_t v) {
    pokew(kBiosDataSegment, 0x6C, uint16_t(v));
    pokew(kBiosDataSegment, 0x6E, uint16_t(v >> 16));
}
