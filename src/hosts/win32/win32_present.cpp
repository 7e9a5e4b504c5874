// The Win32 host's presentation. GDI's StretchDIBits scales the frame into the picture's
// rectangle pixel by pixel (COLORONCOLOR: no blending), so at the whole-number scales of the
// viewport every screen pixel is a sharp k x k square. At a retrace only the band of lines
// that changed is converted and drawn.
#include "hosts/win32/win32_present.h"

#include <cstring>
#include <vector>

#include "hosts/common/screen_window.h"
#include "hosts/win32/win32_window.h"
#include "machine/machine.h"

namespace {

bool mustPresent = true;  // the window needs drawing whole whatever the frame
uint64_t presentedChange = 0;
bool presentedChangeKnown = false;
ShownScreen shownScreen;            // the lines' bytes and the DAC the window shows
std::vector<uint8_t> changedLines;  // per line: it changed at this retrace
std::vector<uint32_t> frame;        // the frame as the window shows it, 0x00RRGGBB
bool dimmed = false;                // paused: frame holds the darkened picture

// Draws lines first .. first + count - 1 of the frame into their place in the picture.
void drawLines(const ScreenRect& vp, int lines, int first, int count) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kScreenWidth;
    bmi.bmiHeader.biHeight = -count;  // top-down rows
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    const int top = vp.y + int(int64_t(first) * vp.h / lines);
    const int bottom = vp.y + int(int64_t(first + count) * vp.h / lines);
    StretchDIBits(windowDc(), vp.x, top, vp.w, bottom - top, 0, 0, kScreenWidth, count,
                  frame.data() + size_t(first) * kScreenWidth, &bmi, DIB_RGB_COLORS, SRCCOPY);
}

// The black bars round the picture.
void drawLetterbox(const ScreenRect& vp) {
    int w, h;
    clientSize(w, h);
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bars[] = {{0, 0, w, vp.y},
                         {0, vp.y + vp.h, w, h},
                         {0, vp.y, vp.x, vp.y + vp.h},
                         {vp.x + vp.w, vp.y, w, vp.y + vp.h}};
    for (const RECT& r : bars)
        if (r.right > r.left && r.bottom > r.top) FillRect(windowDc(), &r, black);
}

void drawWhole(int lines) {
    if (frame.size() != size_t(kScreenWidth) * lines) return;
    const ScreenRect vp = pictureRect();
    drawLetterbox(vp);
    drawLines(vp, lines, 0, lines);
    mustPresent = false;
}

// The changed lines converted into the frame and drawn, a band per run of changed lines.
// At a scale that is not a whole number the bands' edges would not fall on whole pixels:
// the picture is drawn whole.
void drawChanged(int lines) {
    const ScreenRect vp = pictureRect();
    const bool wholeScale = vp.w % kScreenWidth == 0 && vp.h % lines == 0;
    for (const LineRun& r : changedRuns(changedLines)) {
        displayRenderLines(r.first, r.count, frame.data() + size_t(r.first) * kScreenWidth,
                           kScreenWidth);
        if (wholeScale) drawLines(vp, lines, r.first, r.count);
    }
    if (!wholeScale) drawLines(vp, lines, 0, lines);
}

// The displayed frame, darkened to half of each colour channel: the picture stays
// readable behind the pause.
void makeDimmedFrame(int lines) {
    frame.resize(size_t(kScreenWidth) * lines);
    displayRender(frame.data());
    for (uint32_t& p : frame) p = (p >> 1) & 0x7F7F7F;
}

}  // namespace

void presentRetrace() {
    if (win32Window() == nullptr) return;
    const int lines = displayHeight();
    if (lines <= 0 || displayWidth() != kScreenWidth) return;
    const uint64_t change = displayChangeCount();
    if (!mustPresent && presentedChangeKnown && change == presentedChange) return;
    presentedChange = change;
    presentedChangeKnown = true;
    if (dimmed) {
        // A retrace that was already due when the pause began may show another page.
        makeDimmedFrame(lines);
        drawWhole(lines);
        return;
    }
    const bool whole = mustPresent || frame.size() != size_t(kScreenWidth) * lines;
    if (!takeChangedLines(shownScreen, whole, changedLines)) return;
    if (whole) {
        frame.resize(size_t(kScreenWidth) * lines);
        displayRender(frame.data());
        drawWhole(lines);
        return;
    }
    drawChanged(lines);
}

void presentWhole() { mustPresent = true; }

void presentPaint() {
    const int lines = displayHeight();
    if (win32Window() == nullptr || lines <= 0) return;
    drawWhole(lines);
}

void presentForget() {
    dimmed = false;
    frame.clear();
    shownScreen = ShownScreen{};
    presentedChangeKnown = false;
    mustPresent = true;
}

void presentDimmed(bool on) {
    dimmed = on;
    mustPresent = true;
    const int lines = displayHeight();
    if (win32Window() == nullptr || lines <= 0 || displayWidth() != kScreenWidth) return;
    if (on) {
        makeDimmedFrame(lines);
        drawWhole(lines);
    } else {
        shownScreen = ShownScreen{};  // the frame is converted afresh at the next retrace
    }
}
