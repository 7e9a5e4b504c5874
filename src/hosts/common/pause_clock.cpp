/*
 * Turns wall time into time that stands still while paused: during a pause wall cancels out,
 * leaving pauseBegan - pausedBefore.
 */
#include "hosts/common/pause_clock.h"

void pauseClockSet(PauseClock& c, bool paused, uint64_t wall) {
    if (paused == c.paused) return;
    c.paused = paused;
    if (paused)
        c.pauseBegan = wall;
    else
        c.pausedBefore += wall - c.pauseBegan;
}

uint64_t pauseClockNow(const PauseClock& c, uint64_t wall) {
    return wall - c.pausedBefore - (c.paused ? wall - c.pauseBegan : 0);
}
