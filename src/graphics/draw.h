// Image drawing and screen capture on the draw page.
#pragma once

#include <cstdint>

// Draws an image bitmap (plain or packed, images.h) with its top-left pixel at (x, y) on
// the draw page, clipped to 0..clip right and 0..clip bottom; its pixels of the transparent
// colour (getTransparentKey) are left out. A packed bitmap is unpacked into the work buffer
// on every draw, and is not drawn without a work buffer large enough. A null bitmap, one
// wholly outside the clip window, or one whose data do not fit their room (bitmapRoom)
// draws nothing. Only the height mod 256 rows are drawn.
void drawImage(int16_t x, int16_t y, const uint8_t* bitmap);
// Draws a plain glyph bitmap as drawImage does, with its pixels of value 1 in the paper
// colour and all others in the ink colour; nothing while the library is disabled.
void drawGlyph(int16_t x, int16_t y, const uint8_t* bitmap);
// Copies the draw page's rectangle x1 .. x2 - 1, y1 .. y2 - 1 into buffer as a plain
// bitmap (width, height, four plane blocks), which drawImage can put back. buffer must
// hold (x2 - x1) * (y2 - y1) + 12 bytes. Nothing while the library is disabled.
void captureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
