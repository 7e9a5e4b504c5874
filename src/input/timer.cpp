// Timer service: runs timer channel 0 sixteen times faster than the standard 18.2 Hz while
// the graphic part of the program runs. The hook on vector 0x1C (called by the system's
// tick handler on every timer interrupt) counts fast ticks, keeps a counter at the
// standard rate, moves the keyboard-steered cursor and triggers the gated user callback.
#include "input/timer.h"

#include <cmath>

#include "input/keyboard_mouse.h"
#include "input/mouse.h"
#include "machine/pc.h"

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

volatile bool timerCallbackEnabled = false;
uint32_t fastTicks = 0;
uint8_t pendingCallbacks = 0;
bool timerInstalled = false;
uint16_t ticksPerStandardTick = 1, callbackDivider = 1, msPerTick = 1;

namespace {

// Timer chip ports and the mode word: channel 0, low byte then high byte, mode 3, binary.
constexpr uint16_t kTimerData0 = 0x40;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint8_t kChannel0Mode3 = 0x36;

// BIOS data area: the day counter (32-bit, ticks since midnight at the standard rate) and
// the flag the system's tick sets when the counter passes midnight.
constexpr uint16_t kDayCounterLow = 0x6C;
constexpr uint16_t kDayCounterHigh = 0x6E;
constexpr uint16_t kMidnightFlag = 0x70;
// Standard ticks in one day: the system's tick resets the day counter on reaching this.
constexpr uint32_t kTicksPerDay = 0x1800B0;

uint16_t standardTickCount = 0;
TimerCallback userCallback = nullptr;
InterruptHandler previousTickHook = nullptr;

// The day counter as it stood at installation, and the standard ticks counted since: what
// the whole counter is rebuilt from on removal.
uint32_t dayCounterAtInstall = 0;
uint8_t midnightFlagAtInstall = 0;
uint32_t standardTicksWhileInstalled = 0;

// The integer nearest to a quotient taken in floating point, raised to 1 when it is 0.
uint16_t nearestAtLeastOne(double quotient) {
    long v = std::lround(quotient);
    if (v < 1) v = 1;
    if (v > 0xFFFF) v = 0xFFFF;
    return uint16_t(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The handler
// ---------------------------------------------------------------------------------------

// Runs with interrupts off, the user callback included; the system's tick handler that
// calls it acknowledges the interrupt controller.
static void timerHandler() {
    bool wasEnabled = interruptsEnabled();
    disableInterrupts();
    ++fastTicks;
    if (fastTicks % ticksPerStandardTick == 0) {
        ++standardTickCount;
        ++standardTicksWhileInstalled;
    }
    if (kbdMouseSpeed != 0 && fastTicks % 4 == 0) keyboardMouseMoveStep();
    if (userCallback != nullptr && fastTicks % callbackDivider == 0) ++pendingCallbacks;
    if (pendingCallbacks > 0 && timerCallbackEnabled && userCallback != nullptr) {
        userCallback();
        if (pendingCallbacks > 0) --pendingCallbacks;
    }
    if (wasEnabled) enableInterrupts();
}

// ---------------------------------------------------------------------------------------
// Install and remove
// ---------------------------------------------------------------------------------------

static void programChannel0(uint16_t divisor) {
    outp(kTimerControl, kChannel0Mode3);
    outp(kTimerData0, uint8_t(divisor & 0xFF));
    outp(kTimerData0, uint8_t(divisor >> 8));
}

void installTimer() {
    if (timerInstalled) return;
    ticksPerStandardTick = nearestAtLeastOne(65536.0 / timerDivisor);
    callbackDivider = nearestAtLeastOne(65536.0 / timerDivisor);
    msPerTick = nearestAtLeastOne(ticksPerStandardTick / 5.33);
    pendingCallbacks = 0;
    previousTickHook = getVector(0x1C);
    timerInstalled = true;
    standardTickCount = peekw(kBiosDataSegment, kDayCounterLow);
    dayCounterAtInstall =
        (uint32_t(peekw(kBiosDataSegment, kDayCounterHigh)) << 16) | standardTickCount;
    midnightFlagAtInstall = peekb(kBiosDataSegment, kMidnightFlag);
    standardTicksWhileInstalled = 0;
    setVector(0x1C, timerHandler);
    programChannel0(timerDivisor);
    timerCallbackEnabled = true;
}

// While installed, the system's tick advanced the whole day counter sixteen times too fast
// (and may have passed midnight on its own). The low word is set back from standardTicks;
// the high word and the midnight flag are rebuilt from the counter at installation plus
// the standard ticks counted since. That sum has the same low word as standardTicks, except
// when it passes midnight: then the counter wraps at one day of ticks, as the system's own
// tick would have wrapped it, and the midnight flag is set.
static void restoreDayCounter() {
    pokew(kBiosDataSegment, kDayCounterLow, standardTickCount);
    uint64_t day = uint64_t(dayCounterAtInstall) + standardTicksWhileInstalled;
    uint8_t midnight = midnightFlagAtInstall;
    if (day >= kTicksPerDay) {
        day %= kTicksPerDay;
        midnight = 1;
    }
    pokew(kBiosDataSegment, kDayCounterLow, uint16_t(day));
    pokew(kBiosDataSegment, kDayCounterHigh, uint16_t(day >> 16));
    pokeb(kBiosDataSegment, kMidnightFlag, midnight);
}

void removeTimer() {
    if (!timerInstalled) return;
    restoreDayCounter();
    programChannel0(0);
    timerInstalled = false;
    setVector(0x1C, previousTickHook);
}

// ---------------------------------------------------------------------------------------
// Callback, delays and the standard clock
// ---------------------------------------------------------------------------------------

void setTimerCallback(TimerCallback routine) { userCallback = routine; }

void clearTimerCallback() { userCallback = nullptr; }

// With interrupts held off no tick can arrive, so there is nothing to count: the delay
// returns at once instead of spinning for ever. The tick test comes first in each pass, so
// a delay shorter than a fast tick returns at once whatever the stop test says.
void delayMs(uint16_t ms, bool (*stop)()) {
    if (!interruptsEnabled()) return;
    if (timerInstalled) {
        uint32_t start = fastTicks;
        uint32_t ticks = ms / msPerTick;
        for (;;) {
            if (fastTicks - start >= ticks) return;
            if (stop != nullptr && stop()) return;
            pollPoint();
        }
    }
    uint16_t start = peekw(kBiosDataSegment, kDayCounterLow);
    uint16_t ticks = ms / 55;
    while (uint16_t(peekw(kBiosDataSegment, kDayCounterLow) - start) < ticks) pollPoint();
}

uint16_t standardTicks() {
    return timerInstalled ? standardTickCount : peekw(kBiosDataSegment, kDayCounterLow);
}
