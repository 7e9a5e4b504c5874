// The machine's clock of a host that pauses: the wall clock less the time spent paused, so
// that nothing falls due during a pause and nothing is owed when it ends.
#pragma once

#include <cstdint>

struct PauseClock {
    bool paused = false;
    uint64_t pausedBefore = 0;  // wall-clock time spent paused in the pauses that ended
    uint64_t pauseBegan = 0;    // the wall clock when this pause began
};

// The pause begins or ends at the wall clock's time wall; nothing when it is already so.
void pauseClockSet(PauseClock& c, bool paused, uint64_t wall);
// The machine's time at the wall clock's time wall: the wall clock less every pause's time,
// standing still during a pause.
uint64_t pauseClockNow(const PauseClock& c, uint64_t wall);
