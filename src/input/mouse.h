// Mouse service: the program's own cursor, the driver's event handler and the keyboard mouse.
#pragma once

#include <cstdint>

extern bool mouseInstalled, driverPresent, cursorWanted, cursorDrawn;
extern bool leftDown, rightDown, leftReleased, rightReleased;
extern uint8_t kbdMouseSpeed;
extern int16_t kbdMouseStepX, kbdMouseStepY;

void initMouse();
void doneMouse();
void showMouseCursor();
void hideMouseCursor();
uint8_t mouseButtons();
bool takeLeftRelease();
bool takeRightRelease();
int16_t mouseX();
int16_t mouseY();
bool mouseInRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Moves the cursor to (x, y), redrawn there while it is wanted: the driver's moves and the
// keyboard mouse's both go through here.
void placeCursor(int16_t x, int16_t y);
// One pass of a loop that waits for the user's next key or mouse event and reads nothing
// that time alone changes. The timer's ticks move the cursor only while the keyboard drives
// it; otherwise the machine need not wake for them (pollPointForInput).
void userWaitPass();
