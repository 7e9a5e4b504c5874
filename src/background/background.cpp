// The scrolling background: the .IBG picture held in one extended-memory block and copied
// by the driver, plane by plane, straight into the page being composed.
#include "background/background.h"

#include <algorithm>
#include <cstring>

#include "background/xms.h"
#include "graphics/library.h"
#include "machine/pc.h"

bool backgroundLoaded = false;
uint16_t backgroundHandle = 0;

namespace {

#pragma pack(push, 1)
struct IbgHeader {
    char signature[3];
    uint16_t width;
    uint16_t height;
    uint16_t planeBytes[4];  // P[q]: pixels x below W with x mod 4 = q
};
#pragma pack(pop)
static_assert(sizeof(IbgHeader) == 15, "the file header is 15 bytes");

constexpr uint32_t kTransferBuffer = 30000;
constexpr uint32_t kReadPiece = 29000;
constexpr uint16_t kMaxWidth = 1024;  // the column within a plane segment is 8 bits
constexpr uint8_t kReadError = 100;   // run-time failure: operating-system read error

IbgHeader header{};
uint16_t segmentStart[4] = {};  // S[q]: byte of plane q's segment within a row
uint32_t rowBytes = 0;          // W + 8
uint8_t firstColour = 0, lastColour = 0;
uint8_t backgroundPalette[768] = {};

// What a load holds while it runs, so that a read error can give it back before the
// program ends.
void* transfer = nullptr;
int file = -1;

void releaseLoad() {
    if (transfer != nullptr) heapFree(transfer, kTransferBuffer);
    transfer = nullptr;
    if (file >= 0) dosClose(file);
    file = -1;
}

// A read under the run time's input/output checks: a short count is the end of the file,
// an operating-system error ends the program. The block allocated so far is freed first,
// since the driver keeps blocks after a program ends and nothing marks it as loaded yet.
uint32_t checkedRead(void* buf, uint32_t bytes) {
    int32_t got = dosRead(file, buf, bytes);
    if (got < 0) {
        releaseLoad();
        if (backgroundHandle != 0) xmsFree(backgroundHandle);
        backgroundHandle = 0;
        runtimeError(kReadError);
    }
    return uint32_t(got);
}

// The header must describe rows that the drawing can address: W of 1 to 1,024, H of at
// least 1, and every P[q] the count of the x below W in plane q.
bool headerUsable(const IbgHeader& h) {
    if (std::memcmp(h.signature, "IBG", 3) != 0) return false;
    if (h.width == 0 || h.width > kMaxWidth || h.height == 0) return false;
    for (int q = 0; q < 4; ++q)
        if (h.planeBytes[q] != (h.width - q + 3) / 4) return false;
    return true;
}

uint8_t loadFile(const std::string& name) {
    file = dosOpen(name, false);
    if (file < 0) return 2;

    IbgHeader h{};
    uint32_t total = checkedRead(&h, sizeof h);
    if (total < sizeof h) return 4;
    if (!headerUsable(h)) return 3;

    uint32_t size = uint32_t(h.width + 8) * h.height;
    uint32_t blockKB = size / 1024 + 2;
    // The driver takes the size as a 16-bit count of KB: a larger picture cannot be held.
    if (blockKB > 0xFFFF || !xmsAlloc(backgroundHandle, uint16_t(blockKB))) return 5;

    uint8_t r = 0;
    uint32_t offset = 0, remaining = size, got = 0;
    auto* buf = static_cast<uint8_t*>(transfer);
    do {
        got = checkedRead(buf, std::min(remaining, kReadPiece));
        total += got;
        remaining -= got;
        if (got != 0) {
            XmsMoveBlock move{};
            move.length = (got + 1) & ~1u;
            move.sourceHandle = 0;
            move.sourceOffset = farAddrOf(buf).packed();
            move.destHandle = backgroundHandle;
            move.destOffset = offset;
            if (!xmsMove(move)) r = 7;
        }
        offset += got;
    } while (r == 0 && remaining != 0 && got != 0);
    if (remaining != 0) return 8;
    if (r != 0) return r;

    uint8_t first = 0, last = 0;
    static uint8_t palette[768];
    total += checkedRead(&first, 1);
    total += checkedRead(&last, 1);
    total += checkedRead(palette, sizeof palette);
    uint32_t stored = 0;
    if (checkedRead(&stored, 4) != 4 || stored != total) return 9;

    header = h;
    rowBytes = uint32_t(h.width) + 8;
    segmentStart[0] = 0;
    for (int q = 0; q < 3; ++q) segmentStart[q + 1] = segmentStart[q] + h.planeBytes[q] + 2;
    firstColour = first;
    lastColour = last;
    std::memcpy(backgroundPalette, palette, sizeof palette);
    return 0;
}

}  // namespace

uint8_t loadBackground(const std::string& name) {
    uint8_t r = 0;
    if (backgroundLoaded) r = freeBackground();
    if (r == 0) {
        backgroundHandle = 0;
        if (!xmsPresent()) {
            r = 1;
        } else {
            xmsGetEntry();
            if (heapMaxAvail() < kTransferBuffer) {
                r = 6;
            } else {
                transfer = heapAlloc(kTransferBuffer);
                r = loadFile(name);
                releaseLoad();
            }
        }
    }
    backgroundLoaded = r == 0;
    if (r != 0 && backgroundHandle != 0) {
        xmsFree(backgroundHandle);
        backgroundHandle = 0;
    }
    return r;
}

uint8_t freeBackground() {
    uint8_t r = 0;
    if (backgroundLoaded && backgroundHandle != 0 && !xmsFree(backgroundHandle)) r = 10;
    if (!backgroundLoaded) r = 11;
    if (backgroundLoaded && backgroundHandle == 0) r = 12;
    backgroundLoaded = false;
    backgroundHandle = 0;
    return r;
}

void drawBackground(int16_t x, int16_t y) {
    if (!backgroundLoaded) return;
    const int w = header.width, h = header.height;
    int px = x % w, py = y % h;
    if (px < 0) px += w;
    if (py < 0) py += h;

    const int s = px % 4;
    const uint8_t col0 = uint8_t(px / 4);
    const int lastRow = py + getClipBottom();
    const uint16_t segment = getDrawSegment();

    XmsMoveBlock move{};
    move.sourceHandle = backgroundHandle;
    move.destHandle = 0;
    // One piece: len bytes from segment column `column` at screen byte `screenByte`, for
    // every drawn row, each row one driver call of an even length.
    auto copyPiece = [&](uint32_t base, int screenByte, int column, int len) {
        if (len <= 0) return;
        move.length = uint32_t(len + 1) & ~1u;
        for (int k = py; k <= lastRow; ++k) {
            uint32_t stored = uint32_t((h - k % h) % h);
            move.sourceOffset = stored * rowBytes + base + uint32_t(column);
            move.destOffset = FarAddr{uint16_t(80 * (k - py) + screenByte), segment}.packed();
            xmsMove(move);  // a failed copy leaves the row as it was
        }
    };

    for (int d = 0; d < 4; ++d) {
        const int p = s + d;
        const int q = p % 4;
        const int planeBytes = header.planeBytes[q];
        // A picture narrower than four pixels has empty planes: nothing to repeat there.
        if (planeBytes == 0) continue;
        const uint32_t base = segmentStart[q] + (p >= 4 ? 1 : 0);
        selectPlane(uint8_t(d));
        const int left = std::clamp(planeBytes - col0, 0, 80);
        for (int at = left; at < 80;) {
            int len = std::min(80 - at, planeBytes);
            copyPiece(base, at, 0, len);
            at += len;
        }
        copyPiece(base, 0, col0, left);
    }
}

void setBackgroundPalette() {
    // A range whose last colour is below its first loads nothing.
    if (lastColour < firstColour) return;
    setPaletteRange(firstColour, uint16_t(lastColour - firstColour + 1), backgroundPalette);
}

bool backgroundErrorText(uint8_t code, std::string& text) {
    static const char* const kMessages[13] = {
        nullptr,
        "HIMEM driver not intalled.",
        "IBG file not found.",
        "Bad IBG file.",
        "Cannot read from IBG file.",
        "Not enough extendet memory to load IBG file.",
        "Not enough memory in HEAP to load IBG file.",
        "Cannot move data block to extendet memory.",
        "Incorrect IBG file size.",
        "Cannot load IBG file. Corrupted IBG file.",
        "Error while cleaning IBG memory block.",
        "Cannot clean IBG memory block. Load IBG file first.",
        "Cannot clean IBG memory block. Bad handler.",
    };
    if (code == 0 || code > 12) return false;
    text = kMessages[code];
    return true;
}
