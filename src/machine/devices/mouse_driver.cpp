// The mouse driver (INT 33h): motion counters in mickeys, the driver's own position, the
// button state, and the event handler a program hooks with functions 0x0C and 0x14. Each
// change of the mouse becomes an event delivered at a poll point; motion that arrives
// before the previous motion was delivered is merged into it, so the queue stays bounded.
#include <algorithm>
#include <deque>

#include "machine/core.h"
#include "machine/devices/device.h"

namespace {

constexpr size_t kQueueEvents = 32;

struct MouseEvent {
    uint64_t at = 0;
    MouseEventRegs regs;
};

bool present = false;
uint16_t eventMask = 0;
MouseEventHandler handler = nullptr;
uint16_t mickeyX = 0, mickeyY = 0;
int posX = 320, posY = 100;
uint8_t buttons = 0;
std::deque<MouseEvent> queue;
MouseEventRegs delivering;

MouseEventRegs snapshot(uint16_t conditions) {
    MouseEventRegs r;
    r.ax = conditions;
    r.bx = buttons;
    r.cx = uint16_t(posX);
    r.dx = uint16_t(posY);
    r.si = mickeyX;
    r.di = mickeyY;
    return r;
}

void post(uint16_t conditions) {
    MouseEvent e{machineClockNs(), snapshot(conditions)};
    if (!queue.empty()) {
        MouseEvent& last = queue.back();
        // Motion after motion, or anything at all once the queue is full, merges.
        if ((conditions == 1 && last.regs.ax == 1) || queue.size() >= kQueueEvents) {
            e.regs.ax = uint16_t(conditions | last.regs.ax);
            e.at = last.at;
            last = e;
            return;
        }
    }
    queue.push_back(e);
}

void callHandler() { handler(delivering); }

// What vector 0x33 points at while a driver is present.
void driverVector() {}

void reset(const MachineConfig& cfg) {
    present = cfg.mouseDriver;
    eventMask = 0;
    handler = nullptr;
    mickeyX = mickeyY = 0;
    posX = 320;
    posY = 100;
    buttons = 0;
    queue.clear();
    if (present) setVector(0x33, driverVector);
}

uint64_t nextEvent() { return queue.empty() ? kNever : queue.front().at; }

void runDue() {
    MouseEvent e = queue.front();
    queue.pop_front();
    uint16_t wanted = uint16_t(e.regs.ax & eventMask);
    if (!handler || wanted == 0) return;
    delivering = e.regs;
    delivering.ax = wanted;
    deliverInterrupt(callHandler, -1);
}

}  // namespace

const Device mouseDriver = {reset, nextEvent, runDue, 0, 0, nullptr, nullptr};

void mouseMotion(int dx, int dy) {
    if (!present || (dx == 0 && dy == 0)) return;
    mickeyX = uint16_t(mickeyX + dx);
    mickeyY = uint16_t(mickeyY + dy);
    posX = std::clamp(posX + dx, 0, 639);
    posY = std::clamp(posY + dy, 0, 199);
    post(1);
}

void mouseButtonsChanged(uint8_t newButtons) {
    newButtons &= 7;
    if (!present || newButtons == buttons) return;
    uint16_t conditions = 0;
    for (int b = 0; b < 3; ++b) {
        bool was = buttons >> b & 1, now = newButtons >> b & 1;
        if (!was && now) conditions |= uint16_t(2 << (2 * b));
        if (was && !now) conditions |= uint16_t(4 << (2 * b));
    }
    buttons = newButtons;
    post(conditions);
}

bool mouseHandlerHooked() { return handler != nullptr; }

namespace {
void hook(uint16_t mask, MouseEventHandler h) {
    eventMask = mask;
    handler = h;
    if (h) machineHost().mouseHooked();
}
}  // namespace

void mouseSwapEventHandler(uint16_t mask, MouseEventHandler h, uint16_t* oldMask,
                           MouseEventHandler* oldHandler) {
    if (!getVector(0x33)) return;
    if (oldMask) *oldMask = eventMask;
    if (oldHandler) *oldHandler = handler;
    hook(mask, h);
}

void mouseSetEventHandler(uint16_t mask, MouseEventHandler h) {
    if (!getVector(0x33)) return;
    hook(mask, h);
}
