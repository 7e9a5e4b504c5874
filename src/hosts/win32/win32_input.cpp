// Keys: Windows reports the keyboard's set-1 make codes themselves, with the E0 prefix as the
// extended bit. Two keys differ: Num Lock comes as the extended 0x45 (its make code is the
// plain 0x45), and Pause, whose make sequence is E1 1D 45, comes as the plain 0x45 (or, with
// Ctrl held, as the extended 0x46 of Break): its virtual key tells it apart.
#include "hosts/win32/win32_input.h"

#include "hosts/common/pc_keys.h"

namespace {

constexpr unsigned kNumLockScan = 0x45;

// XInput's button bits (xinput.h) and the pad table's button for each.
struct PadBit {
    uint16_t xinput;
    uint32_t pad;
};
constexpr PadBit kPadBits[] = {
    {0x0001, kPadUp},
    {0x0002, kPadDown},
    {0x0004, kPadLeft},
    {0x0008, kPadRight},
    {0x0010, kPadStart},
    {0x0020, kPadBack},
    {0x0040, kPadLeftStick},
    {0x0080, kPadRightStick},
    {0x0100, kPadLeftShoulder},
    {0x0200, kPadRightShoulder},
    {0x1000, kPadA},
    {0x2000, kPadB},
    {0x4000, kPadX},
    {0x8000, kPadY},
};
constexpr uint8_t kTriggerThreshold = 30;  // XINPUT_GAMEPAD_TRIGGER_THRESHOLD

bool onPcKeyboard(uint16_t make) {
    for (const PcKey& k : pcKeys())
        if (k.make == make) return true;
    return false;
}

}  // namespace

uint16_t pcKeyOfScan(unsigned scan, bool extended, bool pauseKey) {
    if (pauseKey) return 0xE11D;
    if (scan == 0 || scan > 0x7F) return 0;
    if (scan == kNumLockScan) return kNumLockScan;
    const uint16_t make = uint16_t((extended ? 0xE000 : 0) | scan);
    return onPcKeyboard(make) ? make : 0;
}

PadState padStateOfXInput(uint16_t buttons, uint8_t leftTrigger, uint8_t rightTrigger,
                          int16_t thumbX, int16_t thumbY) {
    PadState s;
    for (const PadBit& b : kPadBits)
        if (buttons & b.xinput) s.buttons |= b.pad;
    if (leftTrigger > kTriggerThreshold) s.buttons |= kPadLeftTrigger;
    if (rightTrigger > kTriggerThreshold) s.buttons |= kPadRightTrigger;
    s.stickX = thumbX;
    // XInput's stick reads up as positive; the table's reads down as positive.
    s.stickY = int16_t(thumbY == -32768 ? 32767 : -thumbY);
    return s;
}
