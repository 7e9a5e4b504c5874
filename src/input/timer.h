// Timer service: the fast timer tick, the gated user callback, delays and standard ticks.
#pragma once

#include <cstdint>

// Timer channel 0's divisor while installed: 1,193,182 / 4,096, about 291.3 ticks a second.
constexpr uint16_t timerDivisor = 4096;
// The gate of the user callback: callbacks owed while it is shut run once it opens, one
// per tick.
extern volatile bool timerCallbackEnabled;
extern uint32_t fastTicks;        // the fast ticks since installation
extern uint8_t pendingCallbacks;  // callbacks owed and not yet run
extern bool timerInstalled;
// Fast ticks per standard tick (16), per owed callback (16), and the milliseconds one fast
// tick counts for in delayMs (3); set by installTimer.
extern uint16_t ticksPerStandardTick, callbackDivider, msPerTick;

using TimerCallback = void (*)();
// Hooks vector 0x1C and speeds timer channel 0 up sixteenfold; opens the callback gate.
// Nothing when already installed.
void installTimer();
// Sets the BIOS day counter back to what the standard ticks say (passing midnight as the
// system's own tick would), returns channel 0 to its standard rate and gives vector 0x1C
// back. Nothing when not installed.
void removeTimer();
// The routine owed once every sixteenth fast tick (about 18.2 times a second) and run from
// the tick while the gate is open; clearTimerCallback stops it.
void setTimerCallback(TimerCallback routine);
void clearTimerCallback();
// Waits ms milliseconds. While the service is installed the wait also ends as soon as stop
// (when given) returns true; the loops that stop on Esc pass escHeld. With interrupts off
// (no tick can come) it returns at once.
void delayMs(uint16_t ms, bool (*stop)() = nullptr);
// The 16-bit, wrapping count at about 18.2 a second: the service's own while installed,
// else the low word of the BIOS day counter.
uint16_t standardTicks();
