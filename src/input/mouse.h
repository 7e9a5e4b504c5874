// Mouse service: the program's own cursor, the driver's event handler and the keyboard mouse.
#pragma once

#include <cstdint>

// mouseInstalled: initMouse has run (and doneMouse not since); driverPresent: a mouse
// driver took the event handler; cursorWanted: shown by showMouseCursor; cursorDrawn: the
// arrow is on the shown page now.
extern bool mouseInstalled, driverPresent, cursorWanted, cursorDrawn;
// The buttons as last reported, and a release of each not yet taken.
extern bool leftDown, rightDown, leftReleased, rightReleased;
// The keyboard mouse's state: its speed (0 still) and its step in pixels per move.
extern uint8_t kbdMouseSpeed;
extern int16_t kbdMouseStepX, kbdMouseStepY;

// Installs the service: a 1,000-byte block for the pixels under the cursor, the cursor in
// the middle of the clip window, hidden, and the service's handler on the driver's events
// where a driver is present (without one the keyboard mouse alone moves it). With too
// little heap it prints "Not enough memory." and installs nothing. Nothing when installed.
void initMouse();
// Gives the driver's events back to the handler it had, stops the keyboard mouse and frees
// the block; the cursor is not erased (hide it first). Nothing when not installed.
void doneMouse();
// Draws the arrow on the shown page (keeping the 16 x 16 pixels under it) and keeps it
// drawn as it moves; nothing in text mode.
void showMouseCursor();
// Puts the pixels under the arrow back and draws it no more.
void hideMouseCursor();
uint8_t mouseButtons();  // bit 0 the left button held, bit 1 the right one
// Whether the button was let go since the last take; clears the release.
bool takeLeftRelease();
bool takeRightRelease();
int16_t mouseX();  // the cursor's screen position, 0 .. clip right - 1
int16_t mouseY();  // 0 .. clip bottom - 1
// Whether the cursor lies strictly inside the rectangle (its edges excluded).
bool mouseInRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Moves the cursor to (x, y), redrawn there while it is wanted: the driver's moves and the
// keyboard mouse's both go through here.
void placeCursor(int16_t x, int16_t y);
// One pass of a loop that waits for the user's next key or mouse event and reads nothing
// that time alone changes. The timer's ticks move the cursor only while the keyboard drives
// it; otherwise the machine need not wake for them (pollPointForInput).
void userWaitPass();
