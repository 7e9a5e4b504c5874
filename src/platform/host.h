// What the machine asks of its host. Exactly one host is linked into a program: the SDL2
// window of the product (host_sdl.cpp) or the scripted host of the tests
// (host_scripted.cpp). Only the SDL host includes SDL.
#pragma once

#include <cstdint>

// The host's clock in nanoseconds since machineRun started: the wall clock in the product,
// a virtual clock in the tests.
uint64_t hostNow();
// Called at a poll point when nothing is due: return at the deadline at the latest, or
// earlier when input arrived. The real host sleeps; the virtual host jumps its clock to
// the deadline or to its next scripted input, whichever comes first.
void hostWaitUntil(uint64_t deadline);
// Called at every poll point: hand every input event due by hostNow() to the machine
// (keyboardKeyEvent, mouseMotion, mouseButtonsChanged).
void hostPumpInput();
// The display entered a graphics mode (true) or returned to text mode (false).
void hostDisplayMode(bool graphics);
// A vertical retrace began: the displayed frame may have changed.
void hostRetrace();
// The keyboard's LEDs changed (bit 0 Scroll, 1 Num, 2 Caps).
void hostLedsChanged(uint8_t leds);
// A mouse event handler was hooked: the host puts its pointer where the program's cursor
// starts, the centre of the screen.
void hostMouseHooked();
// The machine is about to return from machineRun (window closed, devices released).
void hostShutdown();
// Optional: a host whose clock is virtual defines this and returns true; the machine then
// powers on with a fixed day counter (0x00012345) instead of the time of day, so that runs
// repeat exactly. A host that does not define it runs on the real clock.
[[gnu::weak]] bool hostVirtualClock();
