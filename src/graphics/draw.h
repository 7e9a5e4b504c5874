// Image drawing and screen capture on the draw page.
#pragma once

#include <cstdint>

void drawImage(int16_t x, int16_t y, const uint8_t* bitmap);
void drawGlyph(int16_t x, int16_t y, const uint8_t* bitmap);
void captureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
