// Pixels, lines and image outlines in the ink colour, through the VGA raster operation:
// with 24 (XOR) a second drawing of the same figure restores the page.
#include "graphics/lines.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/images.h"
#include "graphics/internal.h"
#include "graphics/library.h"
#include "machine/pc.h"

void plotPixel(int16_t x, int16_t y) {
    // Single pixels stop one short of the clip limits; negative coordinates taken as
    // unsigned fail the same test.
    if (uint16_t(x) >= uint16_t(clipRight) || uint16_t(y) >= uint16_t(clipBottom)) return;
    const uint8_t plane = uint8_t(x & 3);
    setPlaneMask(uint8_t(1 << plane));
    setReadPlane(plane);
    const uint16_t offset = uint16_t((drawPageSegment - kVgaSegment) * 16 + 80 * y + (x >> 2));
    (void)vgaRead(offset);  // loads the latches with the pixel's present colour
    vgaWrite(offset, uint8_t(colourPair));
}

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int dx = std::abs(int(x2) - x1), dy = std::abs(int(y2) - y1);
    if (dx == 0 && dy == 0) {
        plotPixel(x1, y1);
        return;
    }
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    // Steps along the major axis (x on diagonals); the minor coordinate steps when the
    // error term is positive, not when it is exactly 0.
    const bool xMajor = dy <= dx;
    const int majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
    const int dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const int sMajor = xMajor ? sx : sy, sMinor = xMajor ? sy : sx;
    plotPixel(x1, y1);

    // Step i puts the major coordinate at majorStart + sMajor * i. With both clip limits
    // at 0 or above a pixel shows only where that coordinate lies in 0 .. limit - 1, so
    // the steps outside that stretch (the level's frame lies mostly off the screen) plot
    // nothing and are jumped over.
    int from = 1, to = dMajor;
    if (clipRight >= 0 && clipBottom >= 0) {
        const int limit = xMajor ? clipRight : clipBottom;
        if (sMajor > 0) {
            from = std::max(from, -majorStart);
            to = std::min(to, limit - 1 - majorStart);
        } else {
            from = std::max(from, majorStart - (limit - 1));
            to = std::min(to, majorStart);
        }
        if (from > to) return;
    }
    // Where the steps before `from` leave the minor coordinate and the error term: after
    // k steps the minor coordinate has moved floor((2 dMinor k + dMajor - 1) / (2 dMajor))
    // times, and the error term is 2 dMinor (k + 1) - dMajor - 2 dMajor times that.
    const int64_t k = from - 1;
    const int64_t moved = (2 * int64_t(dMinor) * k + dMajor - 1) / (2 * int64_t(dMajor));
    int e = int(2 * int64_t(dMinor) * (k + 1) - dMajor - 2 * int64_t(dMajor) * moved);
    int major = majorStart + sMajor * from;
    int minor = minorStart + sMinor * int(moved);
    for (int i = from; i <= to; ++i) {
        if (e > 0) {
            minor += sMinor;
            e += 2 * (dMinor - dMajor);
        } else {
            e += 2 * dMinor;
        }
        plotPixel(int16_t(xMajor ? major : minor), int16_t(xMajor ? minor : major));
        major += sMajor;
    }
}

void drawOutline(int16_t x, int16_t y, uint16_t image) {
    const ImageRecord* r = imageRecord(image);
    if (!r) return;  // no such image: nothing to draw, the ink stays
    switch (r->flags & 0x0F) {
    case 1: setInk(7); break;
    case 2: setInk(9); break;
    case 3: setInk(13); break;
    case 4: setInk(7); break;
    case 5: setInk(12); break;
    default: break;
    }
    if (x > clipRight || y > clipBottom || int16_t(x + int16_t(imageWidth(image))) < 0 ||
        int16_t(y + int16_t(imageHeight(image))) < 0)
        return;
    // The record holds 26 points; a count beyond that is not trusted past the table.
    const unsigned points = r->pointCount < 26 ? r->pointCount : 26;
    if (points <= 2) return;
    for (unsigned i = 0; i + 1 < points; ++i) {
        drawLine(int16_t(x + r->outline[2 * i]), int16_t(y + r->outline[2 * i + 1]),
                 int16_t(x + r->outline[2 * i + 2]), int16_t(y + r->outline[2 * i + 3]));
    }
}
