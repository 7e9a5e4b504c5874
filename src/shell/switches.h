// Command-line switches and the help text.
#pragma once

#include <cstdint>

extern bool editorMode, outlineMode, mode200, useBackground, noBackground, showFps, helpRequested;
extern uint8_t frameDelay;
extern int16_t viewBottom, screenBottom;

void readSwitches();
