// Mouse service: a cursor of the program's own in the unchained 256-colour modes, where the
// mouse driver cannot draw one. The driver only reports motion counters and buttons to the
// event handler; the service keeps the position in screen pixels and draws a built-in arrow
// on the shown page, saving the block under it. While Scroll Lock is on the keyboard works
// the same cursor and buttons (the keyboard mouse, keyboard_mouse.cpp).
#include "input/mouse.h"

#include "graphics/draw.h"
#include "graphics/library.h"
#include "input/key_state.h"
#include "machine/pc.h"

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

bool mouseInstalled = false, driverPresent = false, cursorWanted = false, cursorDrawn = false;
bool leftDown = false, rightDown = false, leftReleased = false, rightReleased = false;
uint8_t kbdMouseSpeed = 0;
int16_t kbdMouseStepX = 0, kbdMouseStepY = 0;

namespace {

constexpr uint32_t kSaveUnderBytes = 1000;
constexpr int16_t kCursorBlock = 16;        // the saved block is 16 x 16 pixels
constexpr uint8_t kUnrestoredColour = 250;  // key of the erase: pixels of this colour stay
constexpr uint16_t kEventMask = 0x7F;       // motion and every button press and release

int16_t cursorX = 0, cursorY = 0;
uint16_t lastMickeyX = 0, lastMickeyY = 0;
int16_t drawnX = 0, drawnY = 0;
uint8_t drawnPage = 0;
uint8_t* saveUnder = nullptr;
const uint8_t* cursorImage = nullptr;
uint16_t previousEventMask = 0;
MouseEventHandler previousEventHandler = nullptr;

// The arrow, 10 x 15, as a plain bitmap: width word 11, height word 15, then the plane
// blocks of columns 0,4,8 / 1,5,9 / 2,6 / 3,7 (row lengths 3, 3, 2, 2). Colour 0 is
// see-through, 0x10 the outline and 0x0F the fill. The drawing takes the ten columns from
// the row lengths and reads the width word only to reject a bitmap wholly left of the
// window, which the cursor (x >= 0) never is.
constexpr uint8_t o = 0x10, F = 0x0F, _ = 0x00;
// clang-format off
constexpr uint8_t kArrowRows[15][10] = {
    {o, o, _, _, _, _, _, _, _, _},
    {o, F, o, _, _, _, _, _, _, _},
    {o, F, F, o, _, _, _, _, _, _},
    {o, F, F, F, o, _, _, _, _, _},
    {o, F, F, F, F, o, _, _, _, _},
    {o, F, F, F, F, F, o, _, _, _},
    {o, F, F, F, F, F, F, o, _, _},
    {o, F, F, F, F, F, F, F, o, _},
    {o, F, F, F, F, F, F, F, F, o},
    {o, F, F, o, F, F, o, o, o, o},
    {o, F, o, _, o, F, F, o, _, _},
    {o, o, _, _, o, F, F, o, _, _},
    {_, _, _, _, _, o, F, F, o, _},
    {_, _, _, _, _, o, F, F, o, _},
    {_, _, _, _, _, _, o, o, _, _},
};
// clang-format on

constexpr uint16_t kArrowWidthWord = 11;
constexpr int kArrowBytes = 4 + (2 + 15 * 3) * 2 + (2 + 15 * 2) * 2;

struct ArrowBitmap {
    uint8_t bytes[kArrowBytes];
};

constexpr ArrowBitmap makeArrow() {
    ArrowBitmap a{};
    int at = 0;
    auto word = [&](uint16_t v) {
        a.bytes[at++] = uint8_t(v & 0xFF);
        a.bytes[at++] = uint8_t(v >> 8);
    };
    word(kArrowWidthWord);
    word(15);
    const int rowLength[4] = {3, 3, 2, 2};
    for (int k = 0; k < 4; ++k) {
        word(uint16_t(rowLength[k]));
        for (int r = 0; r < 15; ++r)
            for (int j = 0; j < rowLength[k]; ++j) a.bytes[at++] = kArrowRows[r][4 * j + k];
    }
    return a;
}

constexpr ArrowBitmap kArrow = makeArrow();

}  // namespace

// ---------------------------------------------------------------------------------------
// The cursor
// ---------------------------------------------------------------------------------------

// Only while the service is installed and holds its buffer: after doneMouse the timer's
// movement step may still run (the fatal-exit path removes the mouse before the timer),
// and it must then neither draw nor erase.
static bool cursorUsable() { return mouseInstalled && saveUnder != nullptr; }

static void drawCursor() {
    if (!cursorUsable() || getGraphicsActive() == 0 || cursorDrawn) return;
    drawnX = cursorX;
    drawnY = cursorY;
    drawnPage = getShownPage();
    uint8_t page = getDrawPage();
    selectDrawPage(drawnPage);
    uint8_t key = getTransparentKey();
    setTransparentKey(0);
    captureImage(drawnX, drawnY, int16_t(drawnX + kCursorBlock), int16_t(drawnY + kCursorBlock),
                 saveUnder);
    drawImage(drawnX, drawnY, cursorImage);
    setTransparentKey(key);
    selectDrawPage(page);
    cursorDrawn = true;
}

static void eraseCursor() {
    if (!cursorDrawn || getGraphicsActive() == 0 || !cursorUsable()) return;
    uint8_t page = getDrawPage();
    selectDrawPage(drawnPage);
    uint8_t key = getTransparentKey();
    setTransparentKey(kUnrestoredColour);
    drawImage(drawnX, drawnY, saveUnder);
    setTransparentKey(key);
    selectDrawPage(page);
    cursorDrawn = false;
}

void showMouseCursor() {
    drawCursor();
    cursorWanted = true;
}

void hideMouseCursor() {
    cursorWanted = false;
    eraseCursor();
}

void placeCursor(int16_t x, int16_t y) {
    if (cursorWanted) eraseCursor();
    cursorX = x;
    cursorY = y;
    if (cursorWanted) drawCursor();
}

// ---------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------

uint8_t mouseButtons() { return uint8_t((leftDown ? 1 : 0) + (rightDown ? 2 : 0)); }

bool takeLeftRelease() {
    bool r = leftReleased;
    leftReleased = false;
    return r;
}

bool takeRightRelease() {
    bool r = rightReleased;
    rightReleased = false;
    return r;
}

int16_t mouseX() { return cursorX; }
int16_t mouseY() { return cursorY; }

bool mouseInRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return x1 < cursorX && cursorX < x2 && y1 < cursorY && cursorY < y2;
}

// ---------------------------------------------------------------------------------------
// The driver's event handler
// ---------------------------------------------------------------------------------------

// One axis of a driver move: positive moves stop one short of the clip limit, negative
// ones at 0. The sum is taken wide, so a huge move cannot wrap the position.
static int16_t moveByMouse(int16_t pos, int16_t move, int16_t limit) {
    int32_t to = int32_t(pos) + move;
    if (move >= 0) return to < limit ? int16_t(to) : int16_t(limit - 1);
    return to >= 0 ? int16_t(to) : int16_t(0);
}

// The motion since the last event, from the driver's wrapping counters; a last counter of
// 0 (the first event) gives no motion.
static int16_t mickeyMove(uint16_t counter, uint16_t& last) {
    int16_t move = last == 0 ? int16_t(0) : int16_t(uint16_t(counter - last));
    last = counter;
    return move;
}

static void mouseEventHandler(const MouseEventRegs& regs) {
    bool wasEnabled = interruptsEnabled();
    disableInterrupts();
    if (!scrollLockOn) {
        bool left = (regs.bx & 1) != 0, right = (regs.bx & 2) != 0;
        if (leftDown && !left) leftReleased = true;
        if (rightDown && !right) rightReleased = true;
        leftDown = left;
        rightDown = right;
        int16_t moveX = mickeyMove(regs.si, lastMickeyX);
        int16_t moveY = mickeyMove(regs.di, lastMickeyY);
        if (moveX != 0 || moveY != 0)
            placeCursor(moveByMouse(cursorX, moveX, getClipRight()),
                        moveByMouse(cursorY, moveY, getClipBottom()));
    }
    if (wasEnabled) enableInterrupts();
}

// ---------------------------------------------------------------------------------------
// Install and remove
// ---------------------------------------------------------------------------------------

void initMouse() {
    if (mouseInstalled) return;
    if (heapMaxAvail() < kSaveUnderBytes) {
        consoleWriteLine("Not enough memory.");
        return;
    }
    saveUnder = static_cast<uint8_t*>(heapAlloc(kSaveUnderBytes));
    cursorX = int16_t(getClipRight() / 2);
    cursorY = int16_t(getClipBottom() / 2);
    cursorImage = kArrow.bytes;
    cursorWanted = false;
    cursorDrawn = false;
    if (getVector(0x33) != nullptr) {
        mouseSwapEventHandler(kEventMask, mouseEventHandler, &previousEventMask,
                              &previousEventHandler);
        driverPresent = true;
    } else {
        driverPresent = false;
    }
    mouseInstalled = true;
}

// The cursor is not erased here (callers hide it first). The keyboard mouse's movement is
// stopped, and with the buffer gone the cursor is never drawn or erased again.
void doneMouse() {
    if (!mouseInstalled) return;
    mouseInstalled = false;
    if (driverPresent) mouseSetEventHandler(previousEventMask, previousEventHandler);
    kbdMouseSpeed = 0;
    kbdMouseStepX = kbdMouseStepY = 0;
    heapFree(saveUnder, kSaveUnderBytes);
    saveUnder = nullptr;
}

void userWaitPass() {
    if (kbdMouseSpeed != 0)
        pollPoint();
    else
        pollPointForInput();
}
