// The web page's host: the machine in a browser tab, built to WebAssembly. The picture goes
// to a canvas, keys and the pointer come from the page, the console report goes to a text
// panel. The page's script (web/page/page.js) owns the document; this file talks to it
// through a few calls into the page (EM_JS) and one queue of input events that the page
// fills and the machine takes at its poll points.
//
// The program runs on the page's one thread. Where the machine waits, the program is
// suspended (the compiler's ASYNCIFY transform unwinds its stack) and the browser gets its
// turn: it runs the page's events, paints the canvas and wakes the program again at the
// deadline or as soon as input arrives. When the tab is closed or reloaded, the page wakes
// the program at once and marks the window as closing: as for a closed window, Esc is held
// until the program leaves graphics, and the clock runs without sleeping, so the editor's
// save runs to its end before the page goes away.
//
// The page can pause the program around it (the Pause key, the tab hidden): the machine's
// clock stands still meanwhile, so nothing falls due and nothing is owed afterwards, and
// the program hears no input; when the pause ends it hears what changed meanwhile.
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "hosts/common/pad_map.h"
#include "hosts/common/pc_keys.h"
#include "hosts/common/screen_window.h"
#include "hosts/web/host_web.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

constexpr int kScreenWidth = 320;
// A closing program that has not ended after this much real time is left to sleep again:
// the page must not hang on a program that does not end.
constexpr double kClosingLimitMs = 3000;
constexpr uint64_t kLongestJumpNs = 1000000000;
// A sleep beyond the reach of the page's timers: it ends at the page's next event.
constexpr double kWaitForInput = 1e12;

// The events of the page's queue, as the page writes them: a kind and three numbers.
enum EventKind : int32_t {
    kKey = 1,        // set-1 make code, pressed (1) or released (0), the source (KeySource)
    kPointer = 2,    // x, y in the stage's device pixels
    kButtons = 3,    // bit 0 left, bit 1 right, bit 2 middle
    kFocusLost = 4,  // every held key and button is let go
    kStageSize = 5,  // width, height of the stage in device pixels, the least whole width
    kClosing = 6,    // the tab is being closed or reloaded
    kPause = 7,      // the page's pause begins (1) or ends (0)
    kPad = 8,        // the driving pad's buttons (PadButton bits), its stick's x and y
    kPadGone = 9,    // no pad drives any more
};
constexpr int kEventInts = 4;
constexpr int kQueueEvents = 256;

// The page sets this to the number of queued events; the machine drains the queue when it
// is non-zero. Reading a word costs nothing at the thousands of poll points of a frame.
volatile int32_t eventsWaiting = 0;
int32_t eventBuffer[kQueueEvents * kEventInts];

// The clock: the page's monotonic clock, plus the time skipped while closing.
double clockOriginMs = 0;
bool clockStarted = false;
uint64_t skippedNs = 0;
uint64_t lastNow = 0;

// The display.
bool graphicsShown = false;
ShownScreen shownScreen;            // what the canvas's picture was made from
std::vector<uint8_t> changedLines;  // per line: it changed at this retrace
std::vector<uint32_t> canvasFrame;  // the canvas's picture as its RGBA bytes
bool canvasWhole = true;            // the canvas must be drawn whole
uint64_t shownChange = 0;
bool shownChangeKnown = false;
int stageW = kScreenWidth * 2, stageH = 240 * 2;
int stageLeastWhole = 0;  // the least width a whole multiple of the picture must reach

// Input.
ScreenPointer pointer;
uint8_t buttonBits = 0;
// The keys that the page's keyboard, its driving pad and its touch buttons hold, paused or
// not: the keyboard hears a key held while any of them holds it.
HeldBySources keysHeld;
DrivingPad pad;

// The pause, and the input the page reported meanwhile: what the program hears when it
// ends.
bool paused = false;
double pausedBeforeMs = 0;  // real time spent paused in earlier pauses
double pauseBeganMs = 0;
int pausedPointerX = -1, pausedPointerY = -1;
uint8_t pausedButtons = 0;

// Closing.
bool closing = false;
double closingSinceMs = 0;

// ---------------------------------------------------------------------------------------
// The page's side
// ---------------------------------------------------------------------------------------
// Suspends the program until the page wakes it: after ms milliseconds, or at once when an
// input event is queued.
EM_JS(void, pageSleep, (double ms),
      { return Asyncify.handleSleep(function(wakeUp) { Module.page.sleep(ms, wakeUp); }); });
EM_JS(void, pageConnect, (int32_t * waiting, int32_t* buffer, int events), {
    Module.page.connect(
        waiting, buffer, events, function() { return HEAP32; });
});
EM_JS(void, pageKeyName, (const char* code, int key),
      { Module.page.keyName(UTF8ToString(code), key); });
EM_JS(int, pageTakeEvents, (), { return Module.page.takeEvents(); });
EM_JS(void, pageDisplayMode, (int graphics), { Module.page.displayMode(graphics); });
EM_JS(void, pagePlaceCanvas, (int x, int y, int w, int h),
      { Module.page.placeCanvas(x, y, w, h); });
// Lines first .. first + count - 1 of the picture, of the given lines, changed.
EM_JS(void, pagePresent, (const uint32_t* rgba, int lines, int first, int count), {
    Module.page.present(HEAPU8.subarray(rgba + first * 1280, rgba + (first + count) * 1280), lines,
                        first, count);
});
EM_JS(void, pageLeds, (int bits), { Module.page.leds(bits); });
EM_JS(void, pagePadPause, (), { Module.page.padPause(); });
EM_JS(void, pageEnded, (int code), { Module.page.ended(code); });
EM_JS(double, pageClock, (), { return performance.now(); });

int screenHeight() { return displayHeight() > 0 ? displayHeight() : 240; }

ScreenRect viewport() { return screenViewport(stageW, stageH, stageLeastWhole); }

void placeCanvas() {
    const ScreenRect vp = viewport();
    pagePlaceCanvas(vp.x, vp.y, vp.w, vp.h);
}

// ---------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------
// Only changes reach the keyboard; it makes its own typematic repeat. Paused, it hears
// nothing: what changed meanwhile reaches it when the pause ends.
void tellKeyboard(const std::vector<KeyChange>& changes) {
    if (paused) return;
    for (const KeyChange& c : changes) keyboardKeyEvent(c.key, c.down);
}

void releaseButtons() {
    if (buttonBits != 0) {
        buttonBits = 0;
        mouseButtonsChanged(0);
    }
}

void releaseEverything() {
    keyboardReleaseAll();
    keysHeld = HeldBySources{};
    pad = DrivingPad{};
    releaseButtons();
}

void keyEvent(uint16_t key, bool down, int32_t source) {
    if (key == 0 || source < 0 || source > int32_t(KeySource::Touch)) return;
    tellKeyboard(holdKey(keysHeld, KeySource(source), key, down));
}

void padEvent(uint32_t buttons, int32_t x, int32_t y) {
    const PadState now{buttons, int16_t(std::clamp(x, -32768, 32767)),
                       int16_t(std::clamp(y, -32768, 32767))};
    const PadUpdate u = padMoved(keysHeld, pad, now, (keyboardLeds() & 1) != 0);
    tellKeyboard(u.changes);
    if (u.pausePressed) pagePadPause();
}

// A stage position (in device pixels) is the pixel's centre on the screen.
void pointerMoved(int px, int py) {
    if (paused) {
        pausedPointerX = px;
        pausedPointerY = py;
        return;
    }
    int sx, sy;
    drawableToScreen(viewport(), px + 0.5, py + 0.5, screenHeight(), sx, sy);
    pointerMovedTo(pointer, sx, sy);
}

void buttonsEvent(uint8_t bits) {
    bits &= 7;
    if (paused) pausedButtons = bits;
    if (paused || bits == buttonBits) return;
    buttonBits = bits;
    mouseButtonsChanged(bits);
}

// The page lost the keyboard: the keys it held are let go (their releases will not come),
// and the mouse's buttons; a pad and the touch buttons are not held through the keyboard
// and go on.
void focusLost() {
    tellKeyboard(releaseSource(keysHeld, KeySource::Keyboard));
    pausedButtons = 0;
    if (!paused) releaseButtons();
}

// The pause ends: the program hears the keys and buttons that changed meanwhile and where
// the pointer went.
void catchUpInput() {
    for (const PcKey& k : pcKeys()) {
        const bool held = keyHeld(keysHeld, k.make);
        if (k.make != 0 && held != keyboardKeyHeld(k.make)) keyboardKeyEvent(k.make, held);
    }
    if (pausedPointerX >= 0) pointerMoved(pausedPointerX, pausedPointerY);
    pausedPointerX = pausedPointerY = -1;
    buttonsEvent(pausedButtons);
}

void setPause(bool on) {
    if (on == paused || (on && (!graphicsShown || closing))) return;
    const double ms = pageClock();
    if (on) {
        pauseBeganMs = ms;
        pausedButtons = buttonBits;
    } else {
        pausedBeforeMs += ms - pauseBeganMs;
    }
    paused = on;
    if (!on) catchUpInput();
}

// Closing the tab is a held Esc, once the program is in graphics.
void startQuit() {
    if (graphicsShown) machineHoldEsc();
}

void handleEvent(const int32_t* e) {
    switch (e[0]) {
    case kKey: keyEvent(uint16_t(e[1]), e[2] != 0, e[3]); break;
    case kPointer: pointerMoved(e[1], e[2]); break;
    case kButtons: buttonsEvent(uint8_t(e[1])); break;
    case kFocusLost: focusLost(); break;
    case kPad: padEvent(uint32_t(e[1]), e[2], e[3]); break;
    case kPadGone: tellKeyboard(padGone(keysHeld, pad)); break;
    case kStageSize:
        stageW = std::max(e[1], 1);
        stageH = std::max(e[2], 1);
        stageLeastWhole = std::max(e[3], 0);
        placeCanvas();
        break;
    case kClosing:
        if (!closing) closingSinceMs = pageClock();
        closing = true;
        setPause(false);  // the program must run to its end in order
        startQuit();
        break;
    case kPause: setPause(e[1] != 0); break;
    default: break;
    }
}

void drainEvents() {
    const int count = pageTakeEvents();
    for (int i = 0; i < count && i < kQueueEvents; ++i) handleEvent(&eventBuffer[i * kEventInts]);
}

// ---------------------------------------------------------------------------------------
// The host's entries
// ---------------------------------------------------------------------------------------
uint64_t webNow() {
    const double ms = pageClock();
    if (!clockStarted) {  // the machine's first call: the page learns where the queue is
        clockOriginMs = ms;
        clockStarted = true;
        for (const PcKey& k : pcKeys())
            if (k.code[0] != '\0') pageKeyName(k.code, k.make);
        pageConnect(const_cast<int32_t*>(&eventsWaiting), eventBuffer, kQueueEvents);
    }
    const double pausedMs = pausedBeforeMs + (paused ? ms - pauseBeganMs : 0);
    const uint64_t now = uint64_t(std::max(0.0, ms - clockOriginMs - pausedMs) * 1e6) + skippedNs;
    lastNow = std::max(lastNow, now);  // the clock never runs backwards
    return lastNow;
}

void webWaitUntil(uint64_t deadline) {
    // Paused, the machine's clock stands: the wait lasts until the pause ends, and the page
    // wakes the program at each of its events.
    while (paused) {
        pageSleep(kWaitForInput);
        if (eventsWaiting != 0) drainEvents();
    }
    const uint64_t now = webNow();
    if (deadline > now) {
        if (closing && pageClock() - closingSinceMs < kClosingLimitMs) {
            // No time to wait: the clock jumps, at most a second at a time (a wait for
            // input alone has no deadline).
            skippedNs += std::min(deadline - now, kLongestJumpNs);
        } else {
            pageSleep(double(deadline - now) / 1e6);
        }
        webNow();
    }
    if (eventsWaiting != 0) drainEvents();
}

void webPumpInput() {
    if (eventsWaiting != 0) {
        webNow();
        drainEvents();
    }
}

void webDisplayMode(bool graphics) {
    setPause(false);
    if (!graphics) {
        machineLetGoOfEsc();
        if (graphicsShown) releaseEverything();
        graphicsShown = false;
        shownChangeKnown = false;
        canvasWhole = true;
        pageDisplayMode(0);
        return;
    }
    graphicsShown = true;
    shownChangeKnown = false;
    canvasWhole = true;
    pageDisplayMode(1);
    placeCanvas();
    if (closing) startQuit();
}

void webRetrace() {
    if (!graphicsShown) return;
    const int lines = displayHeight();
    if (lines <= 0 || displayWidth() != kScreenWidth) return;
    // While the display has not changed, neither has its frame: nothing to convert.
    const uint64_t change = displayChangeCount();
    if (shownChangeKnown && change == shownChange) return;
    shownChange = change;
    shownChangeKnown = true;
    // The game draws a new page at every retrace, but most of them show what the last one
    // showed (the world moves 18.2 times a second): only the band of lines that changed
    // is converted and handed to the page, and an unchanged picture not at all.
    if (!takeChangedLines(shownScreen, canvasWhole, changedLines)) return;
    canvasWhole = false;
    int first = 0, last = lines - 1;
    while (!changedLines[size_t(first)]) ++first;
    while (!changedLines[size_t(last)]) --last;
    canvasFrame.resize(size_t(kScreenWidth) * lines);
    uint32_t* band = canvasFrame.data() + size_t(first) * kScreenWidth;
    const size_t count = size_t(last - first + 1) * kScreenWidth;
    displayRenderLines(first, last - first + 1, band, kScreenWidth);
    // 0x00RRGGBB to the canvas's bytes R, G, B, A (a little-endian 0xAABBGGRR).
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = band[i];
        band[i] = 0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    }
    pagePresent(canvasFrame.data(), lines, first, last - first + 1);
}

void webLedsChanged(uint8_t leds) {
    pageLeds(leds & 7);
    // The keyboard mouse's light decides what the pad's buttons are.
    tellKeyboard(padMoved(keysHeld, pad, pad.state, (leds & 1) != 0).changes);
}

void webMouseHooked() {
    // The program's cursor starts at the centre of the screen. The page cannot move the
    // pointer there, so the next pointer position is taken as motion from the centre: the
    // arrow jumps to the pointer and stays under it.
    pointerHooked(pointer, screenHeight());
}

void webShutdown() {
    machineLetGoOfEsc();
    graphicsShown = false;
    pageEnded(exitCode());
}

}  // namespace

const Host webHost{webNow,
                   webWaitUntil,
                   webPumpInput,
                   webDisplayMode,
                   webRetrace,
                   webLedsChanged,
                   webMouseHooked,
                   webShutdown,
                   /*virtualClock=*/false};
