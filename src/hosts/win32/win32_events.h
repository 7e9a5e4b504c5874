// The Win32 host's clock, wait and message pump: the window's messages become the PC's key
// strokes and mouse moves, handed to the machine at its poll points; closing the window
// becomes a held Esc. Included by the Win32 host's table (win32_host.cpp) only.
#pragma once

#include <windows.h>

#include <cstdint>

// The window's message handler.
LRESULT CALLBACK windowMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);
// The high-resolution clock in nanoseconds since its first reading, stopped while paused.
uint64_t win32Now();
// Sleeps on a waitable timer until the deadline, or less when messages arrived or a
// termination signal is pending.
void win32WaitUntil(uint64_t deadline);
// Hands the window's waiting messages over, at most every millisecond.
void win32PumpInput();
// The program hooked the mouse driver: the pointer goes to the cursor's start.
void win32MouseHooked();
// The window is about to close: the held Esc of a close ends, and every held key and
// button is let go while the machine can still hear it.
void win32InputEnds();
// The keyboard's LEDs changed: the title shows them, and the pad's buttons follow the
// keyboard mouse's light.
void win32LedsChanged(uint8_t leds);
// Releases the timer when the machine shuts down.
void win32TimerEnds();
