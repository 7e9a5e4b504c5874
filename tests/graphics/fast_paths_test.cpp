// The drawing routines' fast paths against the pixel-by-pixel rules they stand for: an
// image row goes to its plane as spans, a line jumps over its off-screen steps. Each is
// compared, plane byte for plane byte, with the plain loop of the rule drawn on a fresh
// machine, over positions and clip limits that reach every edge and the 16-bit wrap.
#include <random>

#include "graphics/lines.h"
#include "graphics_fixture.h"

namespace {

std::vector<uint8_t> planesNow() {
    std::vector<uint8_t> all;
    for (int p = 0; p < 4; ++p) all.insert(all.end(), vgaPlane(p), vgaPlane(p) + 0x10000);
    return all;
}

// A page of noise to draw on, the same in every run.
void startNoisy(int16_t clipX, int16_t clipY) {
    startGraphics();
    std::mt19937 rng(3);
    for (int p = 0; p < 4; ++p) {
        selectPlane(uint8_t(p));
        for (uint32_t o = 0; o < 0x10000; ++o) vgaWrite(uint16_t(o), uint8_t(rng()));
    }
    setClip(clipX, clipY);
}

inline uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The drawing rule of a plain bitmap, one pixel at a time: plane block k of the image
// starts at column x + k; a byte is stored when its column and row, taken as 16 bits, are
// within the clip limits and its colour is not the transparent one.
void drawByRule(int16_t x, int16_t y, const uint8_t* bitmap, bool glyph) {
    const uint16_t height = word(bitmap + 2);
    const unsigned shift = unsigned(x) & 3;
    const uint8_t key = getTransparentKey();
    const uint8_t t = key == 255 ? bitmap[6] : key;
    const uint16_t pair = getColourPair();
    const uint8_t* block = bitmap + 4;
    const uint16_t pageBase = uint16_t((getDrawSegment() - 0xA000) * 16);
    for (unsigned k = 0; k < 4; ++k) {
        selectPlane(uint8_t((shift + k) & 3));
        const unsigned rowLength = word(block);
        const int byteStart = (x >> 2) + (shift + k >= 4 ? 1 : 0);
        for (unsigned r = 0; r < (height & 0xFFu); ++r) {
            const uint16_t row = uint16_t(y + int(r));
            if (row > uint16_t(getClipBottom())) continue;
            for (unsigned j = 0; j < rowLength; ++j) {
                const uint16_t column = uint16_t(x + int(k) + 4 * int(j));
                if (column > uint16_t(getClipRight())) continue;
                uint8_t v = block[2 + r * rowLength + j];
                if (glyph) v = v == 1 ? uint8_t(pair >> 8) : uint8_t(pair);
                if (v != t) vgaWrite(uint16_t(pageBase + 80 * row + byteStart + int(j)), v);
            }
        }
        block += 2 + size_t(rowLength) * height;
    }
}

struct ImageCase {
    int16_t x, y, clipX, clipY;
    int width, height;
    uint8_t key;
};

const ImageCase kImageCases[] = {
    {100, 80, 319, 239, 40, 50, 0},
    {-3, 10, 319, 190, 40, 50, 255},    // loses its first three columns
    {-150, -20, 319, 190, 400, 70, 0},  // wider than the screen, both edges cut
    {300, 180, 319, 190, 41, 33, 0},    // right and bottom edges
    {319, 0, 319, 239, 9, 9, 255},      // only its first column shows
    {13, 7, 100, 50, 64, 60, 0},        // a small clip window
    {-40, 5, -1, 239, 90, 20, 0},       // a clip limit of 65,535: columns past the wrap show too
    {-32768, 3, 319, 239, 300, 4, 0},   // far left: nothing shows
    {2, 230, 319, 239, 30, 300, 0},     // height above 255: 44 rows, clipped at the bottom
};

TEST(FastPaths, ImagesAndGlyphsDrawExactlyAsPixelByPixel) {
    for (const ImageCase& c : kImageCases) {
        std::vector<uint8_t> pixels(size_t(c.width) * c.height);
        std::mt19937 rng(uint32_t(c.width * 131 + c.height));
        for (auto& p : pixels) p = uint8_t(rng() % 4 == 0 ? 0 : 1 + rng() % 200);
        pixels[0] = 7;
        const std::vector<uint8_t> bitmap = planarBitmap(c.width, c.height, pixels);
        for (bool glyph : {false, true}) {
            const std::string where = "image at " + std::to_string(c.x) + "," +
                                      std::to_string(c.y) + " clip " + std::to_string(c.clipX) +
                                      "," + std::to_string(c.clipY) + (glyph ? " as glyph" : "");
            auto draw = [&](bool byRule) {
                startNoisy(c.clipX, c.clipY);
                selectDrawPage(1);
                setTransparentKey(c.key);
                setColourPair(0x0905);
                if (byRule)
                    drawByRule(c.x, c.y, bitmap.data(), glyph);
                else if (glyph)
                    drawGlyph(c.x, c.y, bitmap.data());
                else
                    drawImage(c.x, c.y, bitmap.data());
                return planesNow();
            };
            EXPECT_TRUE(draw(false) == draw(true)) << where;
        }
    }
}

// Bresenham's steps from (x1, y1), every one plotted: the definition of drawLine.
void lineByRule(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1;
    plotPixel(int16_t(x), int16_t(y));
    if (dx >= dy) {
        int e = 2 * dy - dx;
        for (int i = 1; i <= dx; ++i) {
            if (e > 0)
                y += sy, e += 2 * (dy - dx);
            else
                e += 2 * dy;
            x += sx;
            plotPixel(int16_t(x), int16_t(y));
        }
    } else {
        int e = 2 * dx - dy;
        for (int i = 1; i <= dy; ++i) {
            if (e > 0)
                x += sx, e += 2 * (dx - dy);
            else
                e += 2 * dx;
            y += sy;
            plotPixel(int16_t(x), int16_t(y));
        }
    }
}

TEST(FastPaths, LinesPlotExactlyTheirOnScreenSteps) {
    struct Line {
        int16_t x1, y1, x2, y2;
    };
    std::vector<Line> lines = {
        {-3000, -3000, 3000, -3000}, {-3000, 100, 3000, 100}, {-3000, 100, 3000, 120},
        {3000, 120, -3000, 100},     {150, -3000, 160, 3000}, {160, 3000, 150, -3000},
        {-500, -400, 800, 700},      {800, 700, -500, -400},  {0, 0, 319, 239},
        {318, 0, 318, 500},          {-32768, 5, 32767, 200}, {5, 32767, 200, -32768},
        {400, 10, 500, 200},         {-100, 50, -1, 60},      {10, 10, 10, 10},
    };
    std::mt19937 rng(9);
    for (int i = 0; i < 40; ++i) {
        auto r = [&] { return int16_t(int(rng() % 4000) - 2000); };
        lines.push_back({r(), r(), r(), r()});
    }
    const std::pair<int16_t, int16_t> clips[] = {
        {319, 190}, {319, 239}, {0, 0}, {100, 300}, {-1, 239}};
    for (auto [clipX, clipY] : clips) {
        for (const Line& l : lines) {
            // XOR shows a pixel plotted twice as well as one left out.
            auto draw = [&](bool byRule) {
                startNoisy(clipX, clipY);
                setRasterOp(24);
                setInk(0x5A);
                if (byRule)
                    lineByRule(l.x1, l.y1, l.x2, l.y2);
                else
                    drawLine(l.x1, l.y1, l.x2, l.y2);
                return planesNow();
            };
            EXPECT_TRUE(draw(false) == draw(true)) << l.x1 << "," << l.y1 << " to " << l.x2 << ","
                                                   << l.y2 << " clip " << clipX << "," << clipY;
        }
    }
}

}  // namespace
