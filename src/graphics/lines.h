// Pixels, lines and image outlines, drawn through the VGA raster operation.
#pragma once

#include <cstdint>

// Combines the ink colour with the draw page's pixel at (x, y) through the raster operation
// (setRasterOp: replace, AND, OR, XOR). Pixels from the clip limits on are left alone:
// x < clip right and y < clip bottom are drawn, negative coordinates are not.
void plotPixel(int16_t x, int16_t y);
// A line from (x1, y1) to (x2, y2), both ends included, of pixels as plotPixel draws them;
// the minor coordinate steps when the error term is above 0.
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The collision outline of an image placed at (x, y), as lines between its consecutive
// points, in the ink its outline class (flags bits 0-3) gives: 1 and 4 colour 7, 2 colour
// 9, 3 colour 13, 5 colour 12, any other leaves the ink. An image number past the end, an
// image wholly outside the clip window or an outline of 2 points or fewer draws nothing.
void drawOutline(int16_t x, int16_t y, uint16_t image);
