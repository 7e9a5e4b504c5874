// The level editor's main loop.
#pragma once

#include <cstdint>

// Editor state (one run of runEditor), shared with the screen and help drawing.
extern uint16_t editLevel;
extern int16_t editScrollX, editScrollY;
extern uint8_t currentKind;
extern int16_t selection;
// lastSelection when no right click is remembered: matches no selection.
constexpr uint16_t kNoSelection = 65000;
extern uint16_t lastSelection;
extern int16_t selectedX, selectedY;
extern bool mainBar;
extern uint8_t editPage;
extern bool leftClick, rightClick, pressDrawn, pressWakes, marginScrolled, marginMarkShown;

void runEditor();
void trackCursor(int16_t x, int16_t y, int32_t image);
