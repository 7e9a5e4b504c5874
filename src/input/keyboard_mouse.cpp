// The keyboard mouse: the arrow keys steer the mouse service's cursor at a speed that grows
// with each key event, up to 10 pixels per step; Space is the left button and Alt the
// right one. Its speed and steps are the mouse service's, which stops them on removal.
#include "input/keyboard_mouse.h"

#include "graphics/library.h"
#include "input/key_state.h"
#include "input/mouse.h"

namespace {

constexpr uint8_t kMaxKbdMouseSpeed = 10;

}  // namespace

// Run by the keyboard handler for each byte while Scroll Lock is on: arrow keys steer,
// Space is the left button and Alt the right one. Returns whether the event is consumed
// (then no character is queued for it).
bool keyboardMouseKeyStep() {
    const uint8_t* held = KeyStateTable;
    bool steering = held[kKeyRight] || held[kKeyLeft] || held[kKeyDown] || held[kKeyUp] ||
                    held[kKeySpace] || held[kKeyAlt] || leftDown || rightDown;
    if (!steering || getGraphicsActive() == 0) return false;
    bool alt = held[kKeyAlt] != 0, space = held[kKeySpace] != 0;
    if (rightDown && !alt) rightReleased = true;
    if (leftDown && !space) leftReleased = true;
    rightDown = alt;
    leftDown = space;
    if (kbdMouseSpeed < kMaxKbdMouseSpeed) ++kbdMouseSpeed;
    int16_t speed = kbdMouseSpeed;
    kbdMouseStepX = held[kKeyRight] ? speed : held[kKeyLeft] ? int16_t(-speed) : int16_t(0);
    kbdMouseStepY = held[kKeyDown] ? speed : held[kKeyUp] ? int16_t(-speed) : int16_t(0);
    return true;
}

// Unlike the driver's moves, these stop at the clip limit itself.
void keyboardMouseMoveStep() {
    int16_t x = mouseX(), y = mouseY();
    int16_t right = getClipRight(), bottom = getClipBottom();
    int32_t speed = kbdMouseSpeed;
    if (kbdMouseStepX > 0) x = int32_t(x) + kbdMouseStepX < right ? int16_t(x + speed) : right;
    if (kbdMouseStepY > 0) y = int32_t(y) + kbdMouseStepY < bottom ? int16_t(y + speed) : bottom;
    if (kbdMouseStepX < 0) x = int32_t(x) + kbdMouseStepX > 0 ? int16_t(x - speed) : int16_t(0);
    if (kbdMouseStepY < 0) y = int32_t(y) + kbdMouseStepY > 0 ? int16_t(y - speed) : int16_t(0);
    placeCursor(x, y);
}
