// The scrolling background: the .IBG file in extended memory, drawn for a scroll position.
#pragma once

#include <cstdint>
#include <string>

extern bool backgroundLoaded;
extern uint16_t backgroundHandle;

uint8_t loadBackground(const std::string& name);
uint8_t freeBackground();
void drawBackground(int16_t x, int16_t y);
void setBackgroundPalette();
// The message for a result code; false (text unchanged) for a code not in the table.
bool backgroundErrorText(uint8_t code, std::string& text);
