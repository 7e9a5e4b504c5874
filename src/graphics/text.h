// Text output in the built-in proportional font.
#pragma once

#include <cstdint>
#include <string>

uint16_t drawChar(int16_t x, int16_t y, uint8_t code);
void drawText(int16_t x, int16_t y, const std::string& text);
uint16_t charAdvance(uint8_t code);
uint16_t textWidth(const std::string& text);
