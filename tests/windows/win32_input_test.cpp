// The Win32 host's input: a key message's scan code and extended bit as the PC keyboard's
// set-1 make code, including the two keys whose codes Windows reports otherwise.
#include <gtest/gtest.h>

#include "hosts/common/pc_keys.h"
#include "hosts/win32/win32_input.h"

TEST(Win32Keys, ScanCodesAreTheSet1MakeCodes) {
    struct Case {
        unsigned scan;
        bool extended, pause;
        uint16_t make;
    };
    const Case cases[] = {
        {0x01, false, false, 0x01},   // Esc
        {0x38, false, false, 0x38},   // left Alt
        {0x38, true, false, 0xE038},  // right Alt
        {0x4D, false, false, 0x4D},   // keypad 6 (Right with Num Lock off)
        {0x4D, true, false, 0xE04D},  // grey Right
        {0x1C, true, false, 0xE01C},  // keypad Enter
        {0x35, true, false, 0xE035},  // keypad /
        {0x45, true, false, 0x45},    // Num Lock: reported extended, sent plain
        {0x45, false, true, 0xE11D},  // Pause: its virtual key tells it from Num Lock
        {0x46, true, true, 0xE11D},   // Ctrl+Pause comes as Break's code
        {0x46, false, false, 0x46},   // Scroll Lock
        {0x56, false, false, 0x56},   // the key right of left Shift
        {0x00, false, false, 0},      // a synthetic message without a scan code
        {0x7F, false, false, 0},      // no such key
        {0x1E, true, false, 0},       // no extended A
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcKeyOfScan(c.scan, c.extended, c.pause), c.make)
            << std::hex << c.scan << (c.extended ? " extended" : "");
}

// Every key of the PC keyboard can be typed: its make code comes back from its own scan
// code and prefix.
TEST(Win32Keys, EveryPcKeyIsReachable) {
    for (const PcKey& k : pcKeys()) {
        if (k.make == 0xE11D) continue;  // Pause, by its virtual key above
        const bool extended = (k.make & 0xFF00) == 0xE000;
        EXPECT_EQ(pcKeyOfScan(k.make & 0xFF, extended, false), k.make) << std::hex << k.make;
    }
}

// An XInput reading as the pad table's state: each button by its place, the triggers past
// their threshold, the stick with up turned to negative.
TEST(Win32Keys, XInputPadsAreTheTablesPads) {
    EXPECT_EQ(padStateOfXInput(0x1000 | 0x0004 | 0x0010, 0, 0, 0, 0).buttons,
              uint32_t(kPadA | kPadLeft | kPadStart));
    EXPECT_EQ(padStateOfXInput(0x0020 | 0x8000, 31, 30, 0, 0).buttons,
              uint32_t(kPadBack | kPadY | kPadLeftTrigger));
    const PadState up = padStateOfXInput(0, 0, 0, 100, 32767);
    EXPECT_EQ(up.stickX, 100);
    EXPECT_EQ(up.stickY, -32767);
    EXPECT_EQ(padStateOfXInput(0, 0, 0, 0, -32768).stickY, 32767);
    // Through the table: the stick pushed up is the jump.
    const PadKeys k = padKeys(up, false);
    ASSERT_EQ(k.count, 1);
    EXPECT_EQ(k.keys[0], 0xE048);
}
