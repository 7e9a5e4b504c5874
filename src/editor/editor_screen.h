// The editor's screen: work area, bar of buttons, pressed look.
#pragma once

#include <cstdint>
#include <string>

extern const char* const kEditorTitle;

void drawEditorScreen(bool pressedLook);
void drawButton(int16_t x, int16_t y, int16_t w, int16_t h, const std::string& label,
                bool raised);
void drawRaisedFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawSunkenFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawTitleLine(int16_t x, int16_t y);
std::string kindName(uint8_t kind);
