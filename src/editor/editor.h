// The level editor's main loop. The program's top runs it; nothing below includes it.
#pragma once

#include <cstdint>

void runEditor();
void trackCursor(int16_t x, int16_t y, int32_t image);
