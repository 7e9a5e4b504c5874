// The picture's place in a window, the pointer mapped through it, and the finder of the
// lines the window must draw again: what the window and the page share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/library.h"
#include "hosts/common/screen_window.h"
#include "input/input_test_util.h"
#include "input/mouse.h"
#include "input/timer.h"

namespace {

struct PlaceCase {
    int w, h, leastWhole;
    ScreenRect want;
};

// Whole multiples of 320x240 centred where one fits; the largest 4:3 rectangle where none
// does or the multiple would be narrower than asked.
const PlaceCase kPlaces[] = {
    {320, 240, 0, {0, 0, 320, 240}},        // the picture's own size
    {640, 480, 0, {0, 0, 640, 480}},        // twice
    {800, 600, 0, {80, 60, 640, 480}},      // twice, with a frame all round
    {1920, 1080, 0, {320, 60, 1280, 960}},  // four times: the height decides
    {1000, 480, 0, {180, 0, 640, 480}},     // pillarbox
    {640, 900, 0, {0, 210, 640, 480}},      // letterbox
    {300, 300, 0, {0, 37, 300, 225}},       // smaller than the picture: as wide as it can
    {400, 200, 0, {67, 0, 266, 200}},       // smaller than the picture: as high as it can
    {700, 600, 600, {30, 60, 640, 480}},    // the multiple is wide enough
    {700, 600, 700, {0, 37, 700, 525}},     // it is not: the largest 4:3 rectangle
    {0, 0, 0, {0, 0, 1, 1}},                // a window of nothing still gets a pixel
};

}  // namespace

TEST(ScreenWindow, ThePictureIsPlacedAsAWholeMultipleOrTheLargestFourByThree) {
    for (const PlaceCase& c : kPlaces) {
        const ScreenRect r = screenViewport(c.w, c.h, c.leastWhole);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h << " least " << c.leastWhole;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h << " least " << c.leastWhole;
        EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h << " least " << c.leastWhole;
        EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h << " least " << c.leastWhole;
    }
}

// Over a sweep of window sizes: the picture lies inside the window, centred to the pixel,
// at 4:3 to the pixel, and as large as the rule allows.
TEST(ScreenWindow, EveryWindowSizeGetsACentredFourByThreePictureInside) {
    for (int w = 1; w <= 2000; w += 37) {
        for (int h = 1; h <= 1500; h += 29) {
            const ScreenRect r = screenViewport(w, h);
            ASSERT_GE(r.x, 0) << w << "x" << h;
            ASSERT_GE(r.y, 0) << w << "x" << h;
            ASSERT_LE(r.x + r.w, w) << w << "x" << h;
            ASSERT_LE(r.y + r.h, h) << w << "x" << h;
            ASSERT_LE(std::abs((w - r.w) - 2 * r.x), 1) << w << "x" << h;
            ASSERT_LE(std::abs((h - r.h) - 2 * r.y), 1) << w << "x" << h;
            ASSERT_LE(std::abs(r.w * 3 - r.h * 4), 4) << w << "x" << h;
            const int k = std::min(w / 320, h / 240);
            if (k >= 1) {
                ASSERT_EQ(r.w, 320 * k) << w << "x" << h;
            } else {
                ASSERT_TRUE(r.w == w || r.h == h) << w << "x" << h;
            }
        }
    }
}

// The pointer at the centre of any screen pixel, as the window shows it, is that pixel, in
// both screen modes; outside the picture it is held at the nearest edge.
TEST(ScreenWindow, ThePointerFindsThePixelItPointsAt) {
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1366, 768}, {333, 250}, {300, 300}}) {
        const ScreenRect vp = screenViewport(w, h);
        for (int lines : {240, 200}) {
            for (int sy = 0; sy < lines; ++sy) {
                for (int sx = 0; sx < 320; ++sx) {
                    const double px = vp.x + (sx + 0.5) * vp.w / 320;
                    const double py = vp.y + (sy + 0.5) * vp.h / lines;
                    int gx = -1, gy = -1;
                    drawableToScreen(vp, px, py, lines, gx, gy);
                    ASSERT_EQ(gx, sx) << w << "x" << h << " " << lines << " lines";
                    ASSERT_EQ(gy, sy) << w << "x" << h << " " << lines << " lines";
                }
            }
            int gx = -1, gy = -1;
            drawableToScreen(vp, -50, -50, lines, gx, gy);
            EXPECT_EQ(gx, 0);
            EXPECT_EQ(gy, 0);
            drawableToScreen(vp, w + 50.0, h + 50.0, lines, gx, gy);
            EXPECT_EQ(gx, 319);
            EXPECT_EQ(gy, lines - 1);
        }
    }
}

// The host's pointer drives the program's own mouse service: the arrow starts where the
// host puts the pointer at the hook, and follows it to every place it can reach, the first
// move included, and back from the edge.
TEST(ScreenWindow, TheProgramsArrowFollowsThePointer) {
    freshMachine();
    graphicsInit();
    enterMode240();
    installTimer();
    initMouse();
    runFor(20);
    ScreenPointer p;
    pointerHooked(p, 240);
    runFor(20);
    EXPECT_EQ(mouseX(), p.x);
    EXPECT_EQ(mouseY(), p.y);
    // The cursor cannot reach the last column and line: after the pointer has been there,
    // the arrow is still under it on the way back.
    pointerMovedTo(p, 319, 239);
    runFor(20);
    EXPECT_EQ(mouseX(), 318);
    EXPECT_EQ(mouseY(), 238);
    pointerMovedTo(p, 300, 200);
    runFor(20);
    EXPECT_EQ(mouseX(), 300);
    EXPECT_EQ(mouseY(), 200);
    for (auto [sx, sy] : {std::pair{200, 50}, {10, 230}, {0, 0}, {318, 238}, {159, 119}}) {
        pointerMovedTo(p, sx, sy);
        runFor(20);
        EXPECT_EQ(mouseX(), sx);
        EXPECT_EQ(mouseY(), sy);
    }
    // A second hook (the program hooks the driver again) sends no extra motion.
    pointerHooked(p, 240);
    runFor(20);
    EXPECT_EQ(mouseX(), p.x);
    EXPECT_EQ(mouseY(), p.y);
    doneMouse();
    removeTimer();
}

namespace {

void setDacColour(uint8_t colour, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* entry = dataSegmentAlloc(3);
    entry[0] = r, entry[1] = g, entry[2] = b;
    biosSetDacBlock(colour, 1, farAddrOf(entry));
}

std::vector<int> marked(const std::vector<uint8_t>& changed) {
    std::vector<int> lines;
    for (size_t y = 0; y < changed.size(); ++y)
        if (changed[y]) lines.push_back(int(y));
    return lines;
}

}  // namespace

// What the window draws again at a retrace: every line the first time, after a new DAC,
// a new number of lines or when asked; else exactly the lines whose bytes changed.
TEST(ScreenWindow, OnlyTheChangedLinesAreDrawnAgain) {
    machineReset(MachineConfig{});
    biosSetMode(0x13);  // chained: pixel (x, y) at offset 320 y + x
    ASSERT_EQ(displayHeight(), 200);
    ShownScreen shown;
    std::vector<uint8_t> changed;
    EXPECT_TRUE(takeChangedLines(shown, false, changed));
    EXPECT_EQ(marked(changed).size(), 200u) << "the first picture is drawn whole";
    EXPECT_FALSE(takeChangedLines(shown, false, changed));
    EXPECT_TRUE(marked(changed).empty());

    vgaWrite(320 * 57 + 100, 0x42);
    vgaWrite(320 * 199 + 319, 0x43);
    EXPECT_TRUE(takeChangedLines(shown, false, changed));
    EXPECT_EQ(marked(changed), (std::vector<int>{57, 199}));
    vgaWrite(320 * 57 + 100, 0x42);  // the same byte again changes nothing
    EXPECT_FALSE(takeChangedLines(shown, false, changed));

    EXPECT_TRUE(takeChangedLines(shown, true, changed));
    EXPECT_EQ(marked(changed).size(), 200u) << "asked for whole";

    setDacColour(0x42, 10, 20, 30);
    EXPECT_TRUE(takeChangedLines(shown, false, changed));
    EXPECT_EQ(marked(changed).size(), 200u) << "a new colour may show on any line";
    setDacColour(0x42, 10, 20, 30);
    EXPECT_FALSE(takeChangedLines(shown, false, changed));

    // The 240-line timing: more lines than the window showed.
    outpw(0x3C4, 0x0604);
    outpw(0x3D4, 0x0011);
    for (uint16_t w :
         {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317})
        outpw(0x3D4, w);
    ASSERT_EQ(displayHeight(), 240);
    EXPECT_TRUE(takeChangedLines(shown, false, changed));
    EXPECT_EQ(marked(changed).size(), 240u);
    EXPECT_FALSE(takeChangedLines(shown, false, changed));
}
