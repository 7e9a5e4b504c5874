// The VGA's two inner loops in the forms the processor offers: the copy of a rectangle of
// spans that leaves out the transparent colour (sprites and glyphs into a plane), and the
// conversion of one displayed row through the DAC to pixels. The fastest form the processor
// has is chosen at start-up; machine.h lets tests and benchmarks pick another.
#pragma once

#include <cstdint>

// The DAC as the row conversion reads it: whole 0x00RRGGBB pixels, and each channel apart.
struct RowPalette {
    alignas(64) uint32_t rgb[256];
    alignas(64) uint8_t red[256];
    alignas(64) uint8_t green[256];
    alignas(64) uint8_t blue[256];
};

// For r < rows, i < count: d[r * dPitch + i] = s[r * sPitch + i] where that byte is not skip.
// The source and the destination never overlap.
using CopyExceptRect = void (*)(uint8_t* d, uint32_t dPitch, const uint8_t* s, uint32_t sPitch,
                                uint32_t count, uint32_t rows, uint8_t skip);
// One displayed row: out[4x + p] = the colour of byte x of plane p (a, b, c, d), x < 80.
using RowRenderer = void (*)(const RowPalette& pal, const uint8_t* a, const uint8_t* b,
                             const uint8_t* c, const uint8_t* d, uint32_t* out);

extern CopyExceptRect copyExceptRect;
extern RowRenderer renderRow;
