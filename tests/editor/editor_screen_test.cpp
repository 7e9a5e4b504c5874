// The editor's button drawing and kind names, called directly on a fresh machine.
#include <gtest/gtest.h>

#include "editor/editor_screen.h"
#include "graphics/library.h"
#include "graphics/text.h"
#include "hosts/scripted/scripted.h"
#include "machine/machine.h"

namespace {

// Four neighbouring pixels share one address, one in each plane, so x & 3 picks the plane and a
// row takes 80 bytes: (45, 25) is plane 1, offset 25 * 80 + 11 = 2011. No page offset is added,
// which is why freshScreen selects page 0.
uint8_t pagePixel(int x, int y) { return vgaPlane(x & 3)[y * 80 + x / 4]; }

// Fills the page with colour 8, so a pixel that still reads 8 after a draw counts as untouched.
void freshScreen() {
    machineReset(MachineConfig{});
    graphicsInit();
    enterMode240();
    selectDrawPage(0);
    clearPage(0, 8);
    setClip(319, 239);
}

// The colour expected at one point for each button state; 8 in both means the frame must not reach
// it.
struct FramePixel {
    int x, y;
    uint8_t raised, sunken;
};

}  // namespace

TEST(EditorScreen, ButtonFrameIsBevelledTwoPixelsDarkAndLeavesTheOuterEdgeAlone) {
    // "EXIT" is 27 pixels wide: the frame runs from (10, 20) to (45, 35).
    const FramePixel cases[] = {
        {11, 21, 15, 7}, {30, 21, 15, 7}, {11, 27, 15, 7},  // top and left
        {44, 21, 7, 15}, {44, 27, 7, 15}, {43, 34, 7, 15},  // right, two lines thick
        {20, 34, 7, 15}, {20, 33, 7, 15}, {11, 34, 7, 15},  // bottom, two lines thick
        {10, 20, 8, 8},  {10, 30, 8, 8},  {45, 35, 8, 8},   // the outermost row and column
        {45, 25, 8, 8},  {30, 35, 8, 8},  {30, 20, 8, 8},
    };
    // Each state starts from a fresh screen, so nothing from the raised pass can satisfy the
    // sunken one.
    for (bool raised : {true, false}) {
        freshScreen();
        setTransparentKey(255);
        // Paper starts at 8, not 0, so the colour pair read after the call shows that drawButton
        // changed it.
        setPaper(8);
        setInk(9);
        drawButton(10, 20, 0, 0, "EXIT", raised);
        for (const FramePixel& p : cases) {
            EXPECT_EQ(pagePixel(p.x, p.y), raised ? p.raised : p.sunken)
                << (raised ? "raised" : "sunken") << " at " << p.x << "," << p.y;
        }
        EXPECT_EQ(getTransparentKey(), 255);
        EXPECT_EQ(getColourPair(), 9u) << "ink kept, paper left at 0";
        int label = 0;
        // The 27 columns from 12 to 38 match the label's width. Bevel and page use 7, 8 and 15, so
        // a 9 here can only be ink.
        for (int y = 19; y < 33; ++y)
            for (int x = 12; x < 39; ++x) label += pagePixel(x, y) == 9;
        EXPECT_GT(label, 20);
        // See-through paper: the label's cell keeps the page's colour around the ink.
        EXPECT_EQ(pagePixel(12, 19), 8);
    }
}

TEST(EditorScreen, GivenWidthAndHeightSizeTheFrame) {
    freshScreen();
    // The far corner is x + width + 8 and y + height: 100 + 40 + 8 = 148 and 50 + 13 = 63. That
    // last column and row keep the page's 8.
    drawButton(100, 50, 40, 13, "**", true);  // frame to (148, 63)
    EXPECT_EQ(pagePixel(147, 52), 7);
    EXPECT_EQ(pagePixel(146, 62), 7);
    EXPECT_EQ(pagePixel(148, 52), 8);
    EXPECT_EQ(pagePixel(120, 63), 8);
}

TEST(EditorScreen, KindNamesAreTheBarTexts) {
    const char* names[] = {"Lamp (Rgh)", "Lamp (Left)", "Fist",      "House",      "Ice man",
                           "Disk",       "Water fly",   "Slab",      "Up arrow",   "Right arrow",
                           "Station",    "Beer",        "Dwn arrow", "Bus (Left)", "Bus (Right)",
                           "Hrzntl way", "Vrtcl way",   "Fir-tree",  "Left arrow", "Enemy",
                           "Score bar",  "Invisible"};
    for (int k = 0; k < 22; ++k) EXPECT_EQ(kindName(uint8_t(k)), names[k]) << k;
    // 22 is the first number past the named kinds and gives an empty text.
    EXPECT_EQ(kindName(22), "");
}

TEST(EditorScreen, TitleLineFitsTheScreen) {
    freshScreen();
    // The 1 leaves a column before the text; 319 is the last column of the screen.
    EXPECT_LE(1 + textWidth(kEditorTitle), 319);
    EXPECT_NE(std::string(kEditorTitle).find("2026"), std::string::npos);
}
