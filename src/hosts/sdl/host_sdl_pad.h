// The SDL host's game controllers: any controller SDL's database knows, plugged in before
// the start or while the program runs; the first one plugged in drives, and when it goes
// the next one does. What a controller holds is made keys by the hosts' pad table; this
// file only keeps the controllers and says when the driving one changed, and how the
// host's sleep can hear them. Included by the SDL host's files only.
#pragma once

#include <SDL.h>
#include <poll.h>

#include "hosts/common/pad_map.h"

// SDL's controllers start with the window and stop with the host; the controllers plugged
// in already arrive as events.
void padsStart();
void padsStop();

// What a controller event means for the driving pad.
enum class PadNews {
    Quiet,  // not a controller event, or one of a pad that does not drive
    Moved,  // the driving pad's state may have changed (or a pad began to drive)
    Gone,   // the driving pad went; another may drive now (padDriving)
};
PadNews padEvent(const SDL_Event& e);
bool padDriving();
PadState padRead();  // the driving pad's state now (nothing held when none drives)

// Asks SDL to look for controllers plugged in or out and to read the open ones, outside
// its event pump (which also reads the window system): true when controller events wait in
// SDL's queue. Looks for new controllers at most every few tenths of a second while none
// is open.
bool padsLook(uint64_t nowNs);
// The sleep's part: the descriptors to wait on besides the window system's (a copy of each
// open controller's device, which becomes readable when the controller has something to
// say), at most max of them; and the longest a sleep may last, because an open controller
// has no descriptor to wait on (UINT64_MAX when none needs that).
int padWaitFds(pollfd* fds, int max);
uint64_t padLongestSleepNs();
// After a sleep on those descriptors: empties the copies (SDL reads its own).
void padFdsHeard(const pollfd* fds, int count);
