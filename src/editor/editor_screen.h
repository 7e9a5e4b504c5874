// The editor's screen: work area, bar of buttons, pressed look.
#pragma once

#include <cstdint>
#include <string>

extern const char* const kEditorTitle;

void drawEditorScreen(bool pressedLook);
void drawButton(int16_t x, int16_t y, int16_t w, int16_t h, const std::string& label, bool raised);
void drawRaisedFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawSunkenFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drawTitleLine(int16_t x, int16_t y);
std::string kindName(uint8_t kind);

// A screen rectangle, tested strictly inside with mouseInRect.
struct EditorRect {
    int16_t x1, y1, x2, y2;
};
// A rectangle of a bar button: y1 and y2 are offsets from viewBottom, and the right edge
// is the label's textWidth plus x2.
struct EditorRectOffsets {
    int16_t x1, y1, x2, y2;
};
// A button of the bar: label, position (y from viewBottom), frame height, the rectangle
// that decides the pressed look and the one that a click must fall in.
struct EditorButton {
    const char* label;
    int16_t x, y, h;
    EditorRectOffsets press, click;
};
extern const EditorButton kButtonExit, kButtonFinish, kButtonStart, kButtonHelp, kButtonLevel,
    kButtonObject, kButtonDelete, kButtonUpLeft, kButtonDownRight, kButtonBars;

EditorRect buttonPressRect(const EditorButton& b);
EditorRect buttonClickRect(const EditorButton& b);
// The cursor is strictly inside the button's click rectangle.
bool mouseOnButton(const EditorButton& b);
// The corner bar's label for the armed corner mode.
std::string cornerLabel();
