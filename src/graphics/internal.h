// The graphics library's own state, defined in library.cpp. Only the library's files (and
// its tests, and the font sheet tool that checks the library came up) include it; the other
// subsystems read the state through the routines of library.h.
#pragma once

#include <cstdint>

extern bool libraryDisabled;    // set when start-up failed or after shutdown: nothing draws
extern uint8_t graphicsActive;  // 0 none, 1 the 320x240 mode, 255 the 320x200 mode
extern int16_t clipRight, clipBottom;
extern int16_t copyLastRow;
extern uint16_t colourPair;     // low byte ink, high byte paper
extern uint8_t transparentKey;  // 255: each image's own top-left pixel
extern uint16_t pageSize;
extern uint8_t drawPage, shownPage;
extern uint16_t drawPageSegment;  // 0xA000 + drawPage * (pageSize / 16)
extern uint8_t* fontBuffer;       // expanded built-in font, null while none
