// Pixels, lines and image outlines, drawn through the VGA raster operation.
#pragma once

#include <cstdint>

void plotPixel(int16_t x, int16_t y);
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawOutline(int16_t x, int16_t y, uint16_t image);
