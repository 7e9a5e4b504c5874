// Pixels, lines and outlines through the raster operation.
#include <set>

#include "graphics/lines.h"
#include "graphics_fixture.h"

namespace {

// Draws into emulated video memory and compares the pixels that come back with exact expected
// sets. SetUp restarts the graphics, blanks page 0 and sets ink 5, the colour inked() looks for by
// default. Tests that draw several shapes clear the page between them, since leftover pixels would
// join the next set.
class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        startGraphics();
        clearPage(0, 0);
        setInk(5);
    }
    // Reads page 0 only, so drawing on another page does not show up here. A set ignores plotting
    // order and repeated plots.
    static std::set<std::pair<int, int>> inked(int colour = 5) {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (pixelAt(0, x, y) == colour) s.insert({x, y});
        return s;
    }
};

using Pixels = std::set<std::pair<int, int>>;

TEST_F(Lines, BresenhamPixels) {
    drawLine(0, 0, 4, 2);
    // An exact half stays on the starting side: at x = 1 the ideal y is 0.5, giving row 0 from
    // this end but row 1 from the other.
    EXPECT_EQ(inked(), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
    clearPage(0, 0);
    drawLine(4, 2, 0, 0);  // from the other end the error steps on the other pixels
    EXPECT_EQ(inked(), (Pixels{{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}));
    clearPage(0, 0);
    drawLine(10, 10, 12, 15);  // y major
    EXPECT_EQ(inked(), (Pixels{{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}, {12, 15}}));
    clearPage(0, 0);
    drawLine(5, 5, 5, 5);
    EXPECT_EQ(inked(), (Pixels{{5, 5}}));
    clearPage(0, 0);
    drawLine(3, 3, 0, 0);
    EXPECT_EQ(inked(), (Pixels{{3, 3}, {2, 2}, {1, 1}, {0, 0}}));
}

TEST_F(Lines, PixelsStopOneShortOfTheClipLimits) {
    drawLine(0, 80, 319, 80);
    const auto row = inked();
    // Columns 0 to 318 are drawn; 319 is the limit itself.
    EXPECT_EQ(row.size(), 319u);
    EXPECT_EQ(row.count({319, 80}), 0u);
    clearPage(0, 0);
    drawLine(-2, 237, 2, 237);  // negative x and rows at or past clipBottom are skipped
    drawLine(5, 237, 5, 241);
    const Pixels kept{{0, 237}, {1, 237}, {2, 237}, {5, 237}, {5, 238}};
    EXPECT_EQ(inked(), kept);
    plotPixel(100, 239);
    plotPixel(-1, 10);
    EXPECT_EQ(inked(), kept);
    selectDrawPage(1);
    plotPixel(7, 9);
    EXPECT_EQ(pixelAt(1, 7, 9), 5);
}

TEST_F(Lines, XorTwiceRestores) {
    for (int x = 0; x < 40; ++x) {
        selectPlane(uint8_t(x & 3));
        // Column x lives in plane x & 3 at byte x / 4 of an 80-byte row, so x = 7 is plane 3,
        // offset 1601, value 21.
        vgaWrite(uint16_t(80 * 20 + x / 4), uint8_t(x * 3));
    }
    setRasterOp(24);
    setInk(0x5A);
    drawLine(0, 20, 39, 20);
    EXPECT_EQ(pixelAt(0, 7, 20), (7 * 3) ^ 0x5A);
    drawLine(0, 20, 39, 20);
    setRasterOp(0);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(pixelAt(0, x, 20), x * 3) << x;
}

TEST_F(Lines, OutlinesTakeTheirClassColourAndCloseTheirPolygon) {
    TempDir dir;
    std::vector<KvtImage> images;
    const uint8_t classes[] = {1, 2, 3, 4, 5, 0, 9};
    for (uint8_t c : classes) {
        KvtImage im = patternImage("O", 10, 10);
        im.outline = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
        im.outlineClass = c;
        images.push_back(im);
    }
    KvtImage two = patternImage("TWO", 4, 4);
    two.outline = {{0, 0}, {3, 3}};
    two.outlineClass = 3;
    images.push_back(two);
    ASSERT_EQ(loadImageFile(dir.write("o.kvt", kvtBytes(fileWith(images)))), 0);
    // Classes 0 and 9 come last on purpose: they set no ink, so the 12 from class 5 remains.
    const uint8_t inkAfter[] = {7, 9, 13, 7, 12, 12, 12};
    for (int i = 0; i < 7; ++i) {
        drawOutline(50, 60, uint16_t(i));
        EXPECT_EQ(uint8_t(getColourPair()), inkAfter[i]) << "class " << int(classes[i]);
    }
    clearPage(0, 0);
    setInk(5);
    drawOutline(50, 60, 5);  // class 0: ink unchanged
    const auto square = inked();
    // 4 * 10 less the 4 shared corners. Pixel (50, 65) lies on the closing side, from the last
    // point back to the first.
    EXPECT_EQ(square.size(), 36u) << "four closed sides of 10 pixels";
    EXPECT_TRUE(square.count({50, 65}) && square.count({59, 65}) && square.count({55, 69}));
    clearPage(0, 0);
    drawOutline(50, 60, 7);  // two points: only the ink changes
    EXPECT_EQ(uint8_t(getColourPair()), 13);
    EXPECT_TRUE(inked(13).empty());
    // Neither 13 nor a class colour, so a changed ink would show.
    setInk(5);
    drawOutline(50, 60, 8);  // past the loaded images: nothing at all
    drawOutline(50, 60, 60000);
    EXPECT_EQ(uint8_t(getColourPair()), 5);
    EXPECT_TRUE(inked().empty());
    drawOutline(-10, 60, 5);  // x + width = 0: outside
    drawOutline(320, 60, 5);
    EXPECT_TRUE(inked().empty());
}

}  // namespace
