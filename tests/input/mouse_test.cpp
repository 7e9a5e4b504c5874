// The mouse service in the 320x240 mode: the driver's events with their motion arithmetic
// and clamps, the keyboard mouse under Scroll Lock, the arrow drawn on the shown page with
// its save-under block, and removal.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "input_test_util.h"

namespace {

// The arrow as it must appear: . see-through, o outline 0x10, # fill 0x0F.
const char* const kArrow[15] = {
    "oo........", "o#o.......", "o##o......", "o###o.....", "o####o....",
    "o#####o...", "o######o..", "o#######o.", "o########o", "o##o##oooo",
    "o#o.o##o..", "oo..o##o..", ".....o##o.", ".....o##o.", "......oo..",
};

// Reads video memory directly, so the result does not depend on the library's draw page. A plane
// holds every fourth column, a line takes 80 bytes and a page 80 * 240 = 19200. Pixel (160, 120)
// of page 1 is in plane 0 at 19200 + 9600 + 40 = 28840.
uint8_t pixel(uint8_t page, int x, int y) {
    return vgaPlane(x & 3)[uint32_t(page) * 19200 + 80 * y + x / 4];
}

// Writes one pixel at a time with only its own plane enabled; x = 161 gives plane 1 and mask 2. A
// write with more planes enabled would colour the neighbours too.
void fillRect(uint8_t page, int x0, int y0, int w, int h, uint8_t colour) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            setPlaneMask(uint8_t(1 << (x & 3)));
            pokeb(kVgaSegment, uint16_t(page * 19200 + 80 * y + x / 4), colour);
        }
    // All four planes are enabled again, or later writes would reach only the plane of the last
    // pixel.
    setPlaneMask(0x0F);
}

// Every pixel of the 16 x 16 block at (x, y) on the page.
std::vector<uint8_t> block(uint8_t page, int x, int y) {
    // The block is larger than the 10 x 15 arrow, so comparing two of them also shows changes
    // beside and below it.
    std::vector<uint8_t> b;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) b.push_back(pixel(page, x + c, y + r));
    return b;
}

// See-through places must show the background, so the arrow's shape is checked as well as its
// colours. A failed ASSERT leaves only this helper; the calling test goes on.
void expectArrowAt(uint8_t page, int x, int y, uint8_t background) {
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 10; ++c) {
            char m = kArrow[r][c];
            uint8_t want = m == 'o' ? 0x10 : m == '#' ? 0x0F : background;
            ASSERT_EQ(pixel(page, x + c, y + r), want) << "arrow row " << r << " column " << c;
        }
}

class Mouse : public ::testing::Test {
protected:
    void start(MachineConfig cfg = MachineConfig{}) {
        freshMachine(cfg);
        graphicsInit();
        enterMode240();
        // Colour 3 is the background that the tests later expect wherever no arrow is drawn.
        clearVideoMemory(3);
        installTimer();
        initMouse();
        installKeyboard();
        runFor(50);
    }
    void SetUp() override { start(); }
    void TearDown() override {
        // The cursor is hidden while the service is still installed, since after doneMouse showing
        // and hiding draw nothing.
        hideMouseCursor();
        doneMouse();
        removeTimer();
        removeKeyboard();
    }
    // A tap toggles the lock, so it must be off when this is called.
    void scrollLock() {
        tapKey(keyByName("ScrollLock"));
        ASSERT_TRUE(scrollLockOn);
    }
    void move(int dx, int dy) {
        mouseMotion(dx, dy);
        runFor(20);
    }
    // Leaves the key down, so typematic repeats go on until release is called for the same key.
    void hold(const char* key, uint64_t ms) {
        keyboardKeyEvent(keyByName(key), true);
        runFor(ms);
    }
    void release(const char* key) {
        keyboardKeyEvent(keyByName(key), false);
        runFor(20);
    }
};

TEST_F(Mouse, StartsAtTheCentreWithTheDriverHooked) {
    EXPECT_TRUE(mouseInstalled);
    EXPECT_TRUE(driverPresent);
    EXPECT_TRUE(mouseHandlerHooked());
    // 159 and 119 are 319 / 2 and 239 / 2, rounded down.
    EXPECT_EQ(mouseX(), 159);
    EXPECT_EQ(mouseY(), 119);
    EXPECT_EQ(mouseButtons(), 0);
}

// A previous counter value of 0 gives no motion, separately for each axis. After (10, 0) the
// horizontal counter is 10, so the next 5 count and x becomes 164, while the vertical one was
// still 0 and its 7 are lost. From then on both axes move: 164 - 4 = 160 and 119 + 3 = 122.
TEST_F(Mouse, FirstEventMovesNothingThenMickeysArePixels) {
    move(10, 0);
    EXPECT_EQ(mouseX(), 159);
    EXPECT_EQ(mouseY(), 119);
    move(5, 7);  // the vertical counter was still 0: no vertical move yet
    EXPECT_EQ(mouseX(), 164);
    EXPECT_EQ(mouseY(), 119);
    move(-4, 3);
    EXPECT_EQ(mouseX(), 160);
    EXPECT_EQ(mouseY(), 122);
}

TEST_F(Mouse, DriverMovesStopOneShortOfTheClipLimitAndAtZero) {
    // Uses up the first event, which moves nothing, so that the large move after it counts on both
    // axes.
    move(1, 1);
    move(1000, 1000);
    EXPECT_EQ(mouseX(), 318);
    EXPECT_EQ(mouseY(), 238);
    move(-2000, -2000);
    EXPECT_EQ(mouseX(), 0);
    EXPECT_EQ(mouseY(), 0);
    // A narrower clip window limits the moves made meanwhile.
    setClip(100, 80);
    move(500, 500);
    EXPECT_EQ(mouseX(), 99);
    EXPECT_EQ(mouseY(), 79);
    setClip(319, 239);
}

TEST_F(Mouse, ButtonsAndReleaseEvents) {
    mouseButtonsChanged(1);
    runFor(20);
    EXPECT_EQ(mouseButtons(), 1);
    EXPECT_FALSE(takeLeftRelease());
    // The value is the whole new button state: going from 1 to 2 is a left release and a right
    // press in one event. The release stays recorded until it is taken.
    mouseButtonsChanged(2);
    runFor(20);
    EXPECT_EQ(mouseButtons(), 2);
    EXPECT_TRUE(takeLeftRelease());
    EXPECT_FALSE(takeLeftRelease()) << "taking clears the event";
    mouseButtonsChanged(4);  // the middle button only updates the two flags
    runFor(20);
    EXPECT_EQ(mouseButtons(), 0);
    EXPECT_TRUE(takeRightRelease());
    EXPECT_FALSE(takeRightRelease());
}

TEST_F(Mouse, RealMouseIgnoredUnderScrollLockThenCaughtUp) {
    move(1, 1);
    scrollLock();
    move(30, 0);
    mouseButtonsChanged(1);
    runFor(20);
    EXPECT_EQ(mouseX(), 159);
    EXPECT_EQ(mouseButtons(), 0);
    tapKey(keyByName("ScrollLock"));
    ASSERT_FALSE(scrollLockOn);
    // The driver's counter went on from 1 to 31 under Scroll Lock while the last value used stayed
    // 1. This step makes it 32, so 32 - 1 = 31 pixels come together, and the button pressed
    // meanwhile shows up with them.
    move(1, 0);
    EXPECT_EQ(mouseX(), 159 + 31) << "the motion made meanwhile comes at once";
    EXPECT_EQ(mouseButtons(), 1);
}

TEST_F(Mouse, KeyboardMouseSpeedGrowsPerInterruptAndStopsAtOnce) {
    scrollLock();
    hold("Right", 20);
    EXPECT_EQ(kbdMouseSpeed, 1);
    EXPECT_EQ(kbdMouseStepX, 1);
    runFor(3000);  // typematic repeats, one speed step each
    // Each repeated press adds one to the speed, and it stays at 10 however long the key is held.
    EXPECT_EQ(kbdMouseSpeed, 10);
    EXPECT_EQ(kbdMouseStepX, 10);
    EXPECT_EQ(kbdMouseStepY, 0);
    release("Right");
    EXPECT_EQ(kbdMouseSpeed, 0);
    int16_t x = mouseX();
    runFor(500);
    EXPECT_EQ(mouseX(), x);
    EXPECT_EQ(drainKeys(), "") << "consumed events queue no characters";
}

TEST_F(Mouse, KeyboardMouseStopsAtTheClipLimitItselfAndAtZero) {
    scrollLock();
    hold("Right", 4000);
    release("Right");
    // Keys reach the limit itself, 319 and 239, while motion from the driver ends at 318 and 238.
    EXPECT_EQ(mouseX(), 319);
    hold("Down", 4000);
    release("Down");
    EXPECT_EQ(mouseY(), 239);
    hold("Left", 6000);
    release("Left");
    EXPECT_EQ(mouseX(), 0);
    hold("GreyUp", 6000);
    release("GreyUp");
    EXPECT_EQ(mouseY(), 0);
}

TEST_F(Mouse, SpaceAndAltAreButtonsUnderScrollLock) {
    scrollLock();
    hold("Space", 20);
    EXPECT_EQ(mouseButtons(), 1);
    hold("Alt", 20);
    EXPECT_EQ(mouseButtons(), 3);
    // Space is button bit 1 and Alt bit 2. The flag is looked at directly here, not taken, so
    // takeLeftRelease must still find it after Alt has been let go.
    keyboardKeyEvent(keyByName("Space"), false);
    runFor(5);  // the release's own interrupt sets the event
    EXPECT_TRUE(leftReleased);
    EXPECT_EQ(mouseButtons(), 2);
    release("Alt");
    EXPECT_EQ(mouseButtons(), 0);
    EXPECT_TRUE(takeRightRelease());
    EXPECT_TRUE(takeLeftRelease());
    EXPECT_EQ(drainKeys(), "") << "no space character while the keyboard mouse has the key";
}

TEST_F(Mouse, ArrowDrawnOnTheShownPageAndErased) {
    std::vector<uint8_t> before = block(0, 159, 119);
    // Page 1 and key 77 differ from what drawing the arrow on page 0 needs, so the checks after
    // show and hide prove that both settings are put back.
    selectDrawPage(1);
    setTransparentKey(77);
    showMouseCursor();
    EXPECT_TRUE(cursorDrawn);
    expectArrowAt(0, 159, 119, 3);
    EXPECT_EQ(pixel(1, 160, 120), 3) << "the draw page is left alone";
    EXPECT_EQ(getDrawPage(), 1);
    EXPECT_EQ(getTransparentKey(), 77);
    hideMouseCursor();
    EXPECT_FALSE(cursorDrawn);
    EXPECT_EQ(block(0, 159, 119), before);
    EXPECT_EQ(getDrawPage(), 1);
    EXPECT_EQ(getTransparentKey(), 77);
}

TEST_F(Mouse, CursorFollowsTheMouseWhileWanted) {
    showMouseCursor();
    // The first event moves nothing; the second takes the arrow from (159, 119) to (199, 139).
    // Pixel (160, 120) was inside its fill at the old place.
    move(1, 1);
    move(40, 20);
    EXPECT_EQ(pixel(0, 160, 120), 3) << "the old place is restored";
    expectArrowAt(0, 199, 139, 3);
}

TEST_F(Mouse, PixelOfColour250UnderTheArrowIsNotRestored) {
    // With the arrow at (159, 119) this pixel is row 2, column 2, part of the fill. The one at x =
    // 165 is column 6 of the same row, which is see-through and so never drawn over. The last
    // check, at x = 160, shows that an ordinary colour under the fill does come back.
    fillRect(0, 161, 121, 1, 1, 250);  // under the fill
    fillRect(0, 165, 121, 1, 1, 250);  // under no arrow pixel
    showMouseCursor();
    hideMouseCursor();
    EXPECT_EQ(pixel(0, 161, 121), 0x0F) << "keeps the arrow's colour";
    EXPECT_EQ(pixel(0, 165, 121), 250);
    EXPECT_EQ(pixel(0, 160, 121), 3);
}

TEST(MouseRemove, NoDrawingAfterDoneMouseEvenWhileTheTimerSteers) {
    freshMachine();
    graphicsInit();
    enterMode240();
    clearVideoMemory(3);
    installTimer();
    initMouse();
    showMouseCursor();
    installKeyboard();
    runFor(50);
    tapKey(keyByName("ScrollLock"));
    keyboardKeyEvent(keyByName("Right"), true);
    runFor(300);
    // The fatal-exit order: the mouse goes first, the timer is still ticking.
    doneMouse();
    EXPECT_FALSE(mouseInstalled);
    EXPECT_FALSE(mouseHandlerHooked());
    EXPECT_EQ(kbdMouseSpeed, 0);
    // A copy of all 64K of plane 0, every fourth column of each page, so a change on a page that
    // is not shown would be noticed too.
    std::vector<uint8_t> screen(vgaPlane(0), vgaPlane(0) + 0x10000);
    runFor(1000);  // more typematic repeats restart the keyboard mouse
    showMouseCursor();
    hideMouseCursor();
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), vgaPlane(0)));
    doneMouse();  // a second removal does nothing
    removeKeyboard();
    removeTimer();
}

// The heap is used up in blocks of 1000 while 2000 or more are free in one piece, then in steps of
// 16, so the largest free block ends just under 1000. The service must then report the shortage
// and stay out, and showing the cursor must draw nothing.
TEST(MouseInit, TooLittleHeapLeavesTheServiceOut) {
    freshMachine();
    graphicsInit();
    enterMode240();
    clearVideoMemory(3);
    while (heapMaxAvail() >= 1000) heapAlloc(heapMaxAvail() >= 2000 ? 1000 : 16);
    testing::internal::CaptureStdout();
    initMouse();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Not enough memory.\r\n");
    EXPECT_FALSE(mouseInstalled);
    EXPECT_FALSE(mouseHandlerHooked());
    showMouseCursor();
    EXPECT_EQ(pixel(0, 0, 0), 3);
    EXPECT_FALSE(cursorDrawn);
    doneMouse();
}

// mouseInstalled and driverPresent are separate: without a driver the service still runs, steered
// by the keyboard under Scroll Lock.
TEST(MouseInit, WithoutADriverOnlyTheKeyboardMoves) {
    MachineConfig cfg;
    cfg.mouseDriver = false;
    freshMachine(cfg);
    graphicsInit();
    enterMode240();
    installTimer();
    initMouse();
    installKeyboard();
    EXPECT_TRUE(mouseInstalled);
    EXPECT_FALSE(driverPresent);
    tapKey(keyByName("ScrollLock"));
    keyboardKeyEvent(keyByName("Left"), true);
    runFor(200);
    keyboardKeyEvent(keyByName("Left"), false);
    runFor(20);
    // The distance depends on the repeats and timer ticks within the 200 ms, so only the direction
    // is checked.
    EXPECT_LT(mouseX(), 159);
    doneMouse();
    removeKeyboard();
    removeTimer();
}

TEST(MouseQueries, InRectIsStrictOnEveryEdge) {
    freshMachine();
    // mouseX, mouseY are 0 before initMouse.
    struct Case {
        int16_t x1, y1, x2, y2;
        // The point is (0, 0). The first rectangle encloses it by one on each side; each of the
        // next four moves one edge onto 0, which must already count as outside.
        bool inside;
    } cases[] = {{-1, -1, 1, 1, true},  {0, -1, 1, 1, false},  {-1, 0, 1, 1, false},
                 {-1, -1, 0, 1, false}, {-1, -1, 1, 0, false}, {-5, -5, 5, 5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(mouseInRect(c.x1, c.y1, c.x2, c.y2), c.inside)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

}  // namespace
