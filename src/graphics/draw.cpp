// Image drawing and screen capture on the draw page. Bitmaps are stored plane block by
// plane block, so the map mask changes four times per image, not once per pixel.
#include "graphics/draw.h"

#include <algorithm>
#include <cstring>

#include "graphics/images.h"
#include "graphics/internal.h"
#include "graphics/library.h"
#include "graphics/packed.h"
#include "machine/pc.h"

namespace {

inline uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline uint16_t drawPageOffset() { return uint16_t((drawPageSegment - kVgaSegment) * 16); }

// Neither the whole bitmap nor any part of it can reach the clip window.
bool outsideWindow(int16_t x, int16_t y, const uint8_t* bitmap) {
    return x > clipRight || int16_t(x + int16_t(word(bitmap))) < 0 || y > clipBottom ||
           int16_t(y + int16_t(word(bitmap + 2))) < 0;
}

// The indices i < count whose coordinate first + 2^stepLog i, taken as 16 bits, is at
// most `limit`: the columns of a plane row (step 4) or the rows of an image (step 1)
// inside the clip window. At most a few runs, since the coordinate wraps only past 65,535.
struct VisibleRuns {
    unsigned count = 0;
    unsigned first[5], length[5];
};

template <unsigned StepLog>
VisibleRuns visibleRuns(uint16_t first, uint16_t limit, unsigned count) {
    VisibleRuns v;
    if (count == 0) return v;
    constexpr int64_t step = int64_t(1) << StepLog;
    const int64_t c0 = first, last = int64_t(count) - 1;
    for (int64_t wrap = 0; wrap <= 4 && wrap * 65536 - c0 <= step * last; ++wrap) {
        const int64_t from = wrap * 65536 - c0;  // where this lap's coordinates start
        const int64_t lo = from <= 0 ? 0 : (from + step - 1) >> StepLog;
        const int64_t upTo = from + int64_t(limit);  // the lap's last visible coordinate
        if (upTo < 0) continue;
        const int64_t hi = std::min<int64_t>(upTo >> StepLog, last);
        if (lo > hi) continue;
        v.first[v.count] = unsigned(lo);
        v.length[v.count] = unsigned(hi - lo + 1);
        ++v.count;
    }
    return v;
}

// Puts the four plane blocks of a plain bitmap on the draw page. Glyph bitmaps carry 1 for
// paper and anything else for ink; pixels of colour t are left out. Negative coordinates
// taken as unsigned fail the clip tests, which clips at the left and top edges. Only
// height mod 256 rows are drawn: the row count is eight bits wide. The visible part of a
// plane block goes to its plane as one rectangle of spans that leave out colour t.
template <bool Glyph>
void drawPlanes(int16_t x, int16_t y, const uint8_t* bitmap, uint8_t t) {
    const uint16_t height = word(bitmap + 2);
    const unsigned shift = unsigned(x) & 3;
    const uint8_t ink = uint8_t(colourPair), paper = uint8_t(colourPair >> 8);
    const uint16_t pageBase = drawPageOffset();
    const int xByte = x >> 2;  // floor(x / 4)
    const VisibleRuns rows = visibleRuns<0>(uint16_t(y), uint16_t(clipBottom), height & 0xFF);
    const uint8_t* block = bitmap + 4;
    for (unsigned k = 0; k < 4; ++k) {
        setPlaneMask(uint8_t(1 << ((shift + k) & 3)));
        const unsigned rowLength = word(block);
        const uint8_t* data = block + 2;
        const VisibleRuns columns =
            visibleRuns<2>(uint16_t(x + int(k)), uint16_t(clipRight), rowLength);
        const int byteStart = xByte + (shift + k >= 4 ? 1 : 0);
        for (unsigned m = 0; m < rows.count; ++m) {
            const unsigned top = rows.first[m], count = rows.length[m];
            const uint16_t topLine = uint16_t(pageBase + 80 * uint16_t(y + int(top)) + byteStart);
            for (unsigned n = 0; n < columns.count; ++n) {
                const unsigned first = columns.first[n], length = columns.length[n];
                if constexpr (Glyph) {
                    // Paper and ink colours first, a few rows at a time, then as a rectangle.
                    uint8_t colours[2048];
                    const unsigned band = std::max(1u, unsigned(sizeof colours) / length);
                    for (unsigned r0 = 0; r0 < count; r0 += band) {
                        const unsigned rowsNow = std::min(band, count - r0);
                        for (unsigned r = 0; r < rowsNow; ++r) {
                            const uint8_t* p = data + (top + r0 + r) * rowLength + first;
                            for (unsigned j = 0; j < length; ++j) {
                                const uint8_t v = p[j] == 1 ? paper : ink;
                                if (length <= sizeof colours)
                                    colours[r * length + j] = v;
                                else if (v != t)  // a row wider than the buffer goes byte by byte
                                    vgaWrite(uint16_t(topLine + 80 * (r0 + r) + first + j), v);
                            }
                        }
                        if (length <= sizeof colours)
                            vgaWriteRectExcept(uint16_t(topLine + 80 * r0 + first), 80, colours,
                                               length, length, rowsNow, t);
                    }
                } else {
                    vgaWriteRectExcept(uint16_t(topLine + first), 80,
                                       data + top * rowLength + first, rowLength, length, count, t);
                }
            }
        }
        block = data + size_t(rowLength) * height;
    }
}

}  // namespace

void drawImage(int16_t x, int16_t y, const uint8_t* bitmap) {
    if (!bitmap) return;
    if (outsideWindow(x, y, bitmap)) return;
    uint32_t room = bitmapRoom(bitmap);
    const uint8_t* plain = bitmap;
    if (word(bitmap + 4) & 0x8000) {
        // Packed: expanded into the work buffer on every draw; nothing is cached.
        uint8_t* work = workBuffer();
        if (!work) return;
        const uint32_t workSize = workBufferSize();
        const uint32_t width = word(bitmap), height = word(bitmap + 2);
        if (width * height + 12 > workSize) return;
        const uint32_t nodes = word(bitmap + 4) & 0x7FFF;
        if (room < 8 + 8 * nodes) return;
        if (word(bitmap + 6 + 8 * nodes) != width * height + 8) return;  // size and data disagree
        std::memcpy(work, bitmap, 4);
        if (!unpackChecked(bitmap + 4, room - 4, work + 4, workSize - 4)) return;
        plain = work;
        room = workSize;
    }
    if (plainBitmapSize(plain, room) == 0) return;
    const uint8_t t = transparentKey == 255 ? plain[6] : transparentKey;
    drawPlanes<false>(x, y, plain, t);
}

void drawGlyph(int16_t x, int16_t y, const uint8_t* bitmap) {
    if (libraryDisabled || !bitmap) return;
    if (outsideWindow(x, y, bitmap)) return;
    const uint8_t t = transparentKey == 255 ? bitmap[6] : transparentKey;
    drawPlanes<true>(x, y, bitmap, t);
}

void captureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) {
    if (libraryDisabled) return;
    const uint16_t width = uint16_t(x2 - x1), height = uint16_t(y2 - y1);
    buffer[0] = uint8_t(width);
    buffer[1] = uint8_t(width >> 8);
    buffer[2] = uint8_t(height);
    buffer[3] = uint8_t(height >> 8);
    uint8_t* out = buffer + 4;
    const unsigned shift = unsigned(x1) & 3;
    int byteColumn = x1 >> 2;
    const uint16_t pageBase = drawPageOffset();
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned plane = (shift + k) & 3;
        const uint16_t rowLength = uint16_t(width / 4 + (k < width % 4u ? 1 : 0));
        *out++ = uint8_t(rowLength);
        *out++ = uint8_t(rowLength >> 8);
        setReadPlane(uint8_t(plane));
        if (shift + k == 4) ++byteColumn;  // the plane number wrapped from 3 to 0
        for (uint16_t r = 0; r < height; ++r) {
            const uint16_t lineStart = uint16_t(pageBase + 80 * (y1 + r) + byteColumn);
            vgaReadSpan(lineStart, out, rowLength);
            out += rowLength;
        }
    }
}
