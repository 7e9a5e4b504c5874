// Image drawing and screen capture on the draw page. Bitmaps are stored plane block by
// plane block, so the map mask changes four times per image, not once per pixel.
#include "graphics/draw.h"

#include <algorithm>
#include <cstring>

#include "graphics/images.h"
#include "graphics/library.h"
#include "graphics/packed.h"
#include "platform/pc.h"

namespace {

inline uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

inline uint16_t drawPageOffset() { return uint16_t((drawPageSegment - kVgaSegment) * 16); }

// Neither the whole bitmap nor any part of it can reach the clip window.
bool outsideWindow(int16_t x, int16_t y, const uint8_t* bitmap) {
    return x > clipRight || int16_t(x + int16_t(word(bitmap))) < 0 || y > clipBottom ||
           int16_t(y + int16_t(word(bitmap + 2))) < 0;
}

// The bytes j of a plane row whose screen column x + k + 4j, taken as 16 bits, is at most
// `right`: at most a few runs, since the column wraps only past 65,535.
struct VisibleRuns {
    unsigned count = 0;
    unsigned first[5], length[5];
};

VisibleRuns visibleRuns(uint16_t firstColumn, uint16_t right, unsigned rowLength) {
    VisibleRuns v;
    if (rowLength == 0) return v;
    const int64_t c0 = firstColumn, lastJ = int64_t(rowLength) - 1;
    for (int64_t wrap = 0; wrap <= 4 && wrap * 65536 - c0 <= 4 * lastJ; ++wrap) {
        const int64_t from = wrap * 65536 - c0;           // first column of this lap
        int64_t lo = from <= 0 ? 0 : (from + 3) / 4;       // ceil(from / 4), from > 0
        const int64_t upTo = from + int64_t(right);        // last visible column of the lap
        if (upTo < 0) continue;
        int64_t hi = std::min<int64_t>(upTo / 4, lastJ);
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
// height mod 256 rows are drawn: the row count is eight bits wide. Each row's visible
// bytes go to the plane as one span that leaves out the transparent ones.
template <bool Glyph>
void drawPlanes(int16_t x, int16_t y, const uint8_t* bitmap, uint8_t t) {
    const uint16_t height = word(bitmap + 2);
    const unsigned rows = height & 0xFF;
    const unsigned shift = unsigned(x) & 3;
    const uint16_t right = uint16_t(clipRight), bottom = uint16_t(clipBottom);
    const uint8_t ink = uint8_t(colourPair), paper = uint8_t(colourPair >> 8);
    const uint16_t pageBase = drawPageOffset();
    const int xByte = x >> 2;  // floor(x / 4)
    const uint8_t* block = bitmap + 4;
    for (unsigned k = 0; k < 4; ++k) {
        setPlaneMask(uint8_t(1 << ((shift + k) & 3)));
        const unsigned rowLength = word(block);
        const uint8_t* data = block + 2;
        const VisibleRuns runs = visibleRuns(uint16_t(x + int(k)), right, rowLength);
        const int byteStart = xByte + (shift + k >= 4 ? 1 : 0);
        for (unsigned r = 0; r < rows && runs.count != 0; ++r) {
            const uint16_t row = uint16_t(y + int(r));
            if (row > bottom) continue;
            const uint8_t* p = data + r * rowLength;
            const uint16_t lineStart = uint16_t(pageBase + 80 * row + byteStart);
            for (unsigned n = 0; n < runs.count; ++n) {
                const unsigned first = runs.first[n], length = runs.length[n];
                if constexpr (Glyph) {
                    // Glyph rows are a byte or two per plane: byte stores beat a span.
                    for (unsigned j = first; j < first + length; ++j) {
                        const uint8_t v = p[j] == 1 ? paper : ink;
                        if (v != t) vgaWrite(uint16_t(lineStart + j), v);
                    }
                } else {
                    vgaWriteSpanExcept(uint16_t(lineStart + first), p + first, length, t);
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
