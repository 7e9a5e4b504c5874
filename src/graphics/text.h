// Text output in the built-in proportional font.
#pragma once

#include <cstdint>
#include <string>

// The packed built-in font inside the program image, with its lead-in bytes: the stream
// starts at offset 3 or 10 (the byte there is 0xEF).
extern const uint8_t builtInFontBlock[];
extern const uint32_t builtInFontBlockSize;

uint16_t drawChar(int16_t x, int16_t y, uint8_t code);
void drawText(int16_t x, int16_t y, const std::string& text);
uint16_t charAdvance(uint8_t code);
uint16_t textWidth(const std::string& text);
