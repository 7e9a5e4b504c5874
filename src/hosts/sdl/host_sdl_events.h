// The SDL host's clock, wait and event pump: the window system's events become the PC's
// key strokes and mouse moves, handed to the machine at its poll points; closing the
// window becomes a held Esc. Included by the SDL host's table (host_sdl.cpp) only.
#pragma once

#include <cstdint>

// The wall clock in nanoseconds since its first reading.
uint64_t sdlNow();
// Sleeps until the deadline, or less when events arrived or a signal is pending.
void sdlWaitUntil(uint64_t deadline);
// Hands the window system's waiting events over, at most every millisecond.
void sdlPumpInput();
// The program hooked the mouse driver: the pointer goes to the cursor's start.
void sdlMouseHooked();
// The keyboard's LEDs changed: the title shows them, and the pad's buttons follow the
// Scroll Lock light.
void sdlLedsChanged(uint8_t leds);
// The window is about to close: the held Esc of a close ends, and every held key and
// button is let go while the machine can still hear it.
void sdlInputEnds();
