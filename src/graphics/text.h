// Text output in the built-in proportional font.
#pragma once

#include <cstdint>
#include <string>

// Draws the glyph of a character code (32..240) with its top-left corner at (x, y) in the
// ink colour, on the paper colour (paper 0: no background); returns its advance in
// pixels, 2 for a code the font has no glyph for (which draws nothing).
uint16_t drawChar(int16_t x, int16_t y, uint8_t code);
// Draws the first 255 characters of text from (x, y) rightwards, each one advance after the
// last; nothing while the library is disabled.
void drawText(int16_t x, int16_t y, const std::string& text);
// The advance of a character code in pixels, 2 for a code without a glyph.
uint16_t charAdvance(uint8_t code);
// The width in pixels of the first 255 characters of text; 0 while the library is disabled.
uint16_t textWidth(const std::string& text);
