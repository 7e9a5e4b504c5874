// The level editor's main loop. The program's top runs it; nothing below includes it.
#pragma once

#include <cstdint>

// Runs the editor until the user leaves it; true when its last save of the level file went
// through.
bool runEditor();
void trackCursor(int16_t x, int16_t y, int32_t image);
