// Timer service: the fast timer tick, the gated user callback, delays and standard ticks.
#pragma once

#include <cstdint>

constexpr uint16_t timerDivisor = 4096;
extern volatile bool timerCallbackEnabled;
extern uint32_t fastTicks;
extern uint8_t pendingCallbacks;
extern bool timerInstalled;
extern uint16_t ticksPerStandardTick, callbackDivider, msPerTick;

using TimerCallback = void (*)();
void installTimer();
void removeTimer();
void setTimerCallback(TimerCallback routine);
void clearTimerCallback();
// Waits ms milliseconds. While the service is installed the wait also ends as soon as stop
// (when given) returns true; the loops that stop on Esc pass escHeld.
void delayMs(uint16_t ms, bool (*stop)() = nullptr);
uint16_t standardTicks();
