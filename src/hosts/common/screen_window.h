// What the hosts that show the screen in a window of their own (the SDL2 window, the web
// page's canvas) do alike: the picture's place in the window and the pointer mapped
// through it. Included by those hosts only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- The picture's place ----
struct ScreenRect {
    int x, y, w, h;
};
// The picture's place in a drawable of w x h pixels: the largest whole multiple of 320x240
// that fits, centred; a drawable smaller than that, or one where that multiple would be
// narrower than leastWhole, gets the largest 4:3 rectangle (a phone's screen, where a whole
// multiple would leave much of the width empty). The one rectangle that places the picture
// and maps the pointer.
ScreenRect screenViewport(int w, int h, int leastWhole = 0);
// A drawable position (in the drawable's pixels) as a pixel of a screen of the given lines,
// clamped to the screen, so that moves in the letterbox do not carry the program's arrow
// away from the pointer.
void drawableToScreen(const ScreenRect& vp, double px, double py, int lines, int& sx, int& sy);

// The frame (320 pixels to a line, `lines` lines) scaled to w x h as the window draws it:
// each pixel shows the screen pixel under its centre. For the screenshots of the window.
std::vector<uint32_t> scaledFrame(const std::vector<uint32_t>& frame, int lines, int w, int h);

// <folder>/<name>-<date>_<time> for a screenshot taken now, with -2, -3, ... when that
// second has a screenshot already (exists tells whether a path is taken).
std::string freshScreenshotName(const std::string& folder,
                                const std::function<bool(const std::string&)>& exists);

// ---- The window's title ----
struct WindowTitle {
    uint8_t leds = 0;  // bit 0 Scroll, 1 Num, 2 Caps
    bool paused = false;
    std::string note;  // a passing message, "" for none
};
// The program's name, PAUSED while paused, the note and the three lock lights.
std::string windowTitleText(const WindowTitle& t);
// The title with when its note goes, in the milliseconds of the host's clock.
struct TitleState {
    WindowTitle parts;
    uint64_t noteUntil = 0;
};
// A note stays this long in the title.
constexpr uint64_t kNoteMs = 4000;
// Each sets a part of the title and calls retitle, the host's call that puts the title on
// its window.
void titleShowLeds(TitleState& t, uint8_t leds, void (*retitle)());
void titleShowPaused(TitleState& t, bool paused, void (*retitle)());
void titleShowNote(TitleState& t, const std::string& text, uint64_t nowMs, void (*retitle)());
// Takes the note away (and calls retitle) once its time is up at nowMs; else does nothing.
void titleExpireNote(TitleState& t, uint64_t nowMs, void (*retitle)());

// ---- What the window shows ----
// The displayed lines' bytes and the DAC that the window's picture was made from.
struct ShownScreen {
    std::vector<uint8_t> bytes;  // 320 per line
    uint8_t dac[768] = {};
    int lines = 0;
};
// Marks in changed (one entry per displayed line) the lines whose bytes differ from what the
// window shows, and takes them as shown; every line when whole is set, or when the DAC or
// the number of lines changed. False when no line changed.
bool takeChangedLines(ShownScreen& shown, bool whole, std::vector<uint8_t>& changed);
// The runs of changed lines (one entry per line, as takeChangedLines marks them), runs
// closer than a few lines taken as one: each is one request to the window system.
struct LineRun {
    int first, count;
};
std::vector<LineRun> changedRuns(const std::vector<uint8_t>& changed);

// ---- The pointer ----
// Where the machine last heard the pointer, in screen pixels.
struct ScreenPointer {
    int x = 0, y = 0;
    int lines = 0;        // the screen's lines when the handler was hooked; 0 before
    bool primed = false;  // the mouse driver's counters have been moved off 0
};
// A mouse event handler was hooked: the program's cursor starts at the screen's centre.
void pointerHooked(ScreenPointer& p, int lines);
// The pointer is now at screen pixel (sx, sy): the machine hears the motion, held to the
// pixels the program's cursor can reach once a handler is hooked (the last column and line
// it cannot), so that the arrow stays under the pointer after a visit to the edge.
void pointerMovedTo(ScreenPointer& p, int sx, int sy);
