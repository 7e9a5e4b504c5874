// The editor's state for one run of runEditor: the level and view being edited, the armed
// mode, the bar shown and the clicks taken. The editor's loop writes it; its screen and help
// pages read it and take the clicks of their own buttons. Only editor/ and its tests include
// it.
#pragma once

#include <cstdint>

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
// The latest save of the level file failed: the bar's title line says so.
extern bool saveFailed;
