// Graphics library core: library state, start-up and shutdown, the unchained 256-colour
// modes, video pages, clip limits and the DAC palette.
#include "graphics/library.h"

#include <cstring>

#include "graphics/font.h"
#include "graphics/images.h"
#include "graphics/internal.h"
#include "graphics/packed.h"
#include "machine/pc.h"

bool libraryDisabled = false;
uint8_t graphicsActive = 0;
int16_t clipRight = 319;
int16_t clipBottom = 199;
int16_t copyLastRow = 0;
uint16_t colourPair = 0x0007;
uint8_t transparentKey = 255;
uint16_t pageSize = 0;
uint8_t drawPage = 0;
uint8_t shownPage = 0;
uint16_t drawPageSegment = kVgaSegment;
uint8_t* fontBuffer = nullptr;

namespace {

constexpr uint32_t kFontBufferBytes = 23000;
constexpr uint32_t kPaletteBufferBytes = 768;
constexpr uint32_t kTextCopyBytes = 5000;
constexpr uint32_t kTextScreenBytes = 4000;
constexpr uint32_t kInitHeapNeeded = 30000;

// Ports of the VGA.
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kMiscOutput = 0x3C2;

uint8_t* paletteBuffer = nullptr;  // 768 zero bytes for blackenPalette
uint8_t* textScreenCopy = nullptr;
uint16_t savedCursor = 0;
// The BIOS takes DAC tables by real-mode address: every table goes through this buffer
// in the data segment.
uint8_t* dacStaging = nullptr;

const uint8_t basePalette[17 * 3] = {
    0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42, 0,
    42, 42, 21, 0,  32, 32, 32, 12, 12, 12, 21, 21, 63, 21, 63, 21, 21,
    63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63, 0,  0,  0,
};

// Timing of the 320x240 mode: CRTC index in the low byte, value in the high byte.
const uint16_t kTiming240[10] = {
    0x0D06,  // vertical total
    0x3E07,  // overflow
    0x4109,  // maximum scan line: each line shown twice
    0xEA10,  // vertical retrace start
    0xAC11,  // vertical retrace end, re-protects registers 0-7
    0xDF12,  // vertical display end: 480 scan lines
    0x0014,  // underline location: doubleword addressing off
    0xE715,  // start vertical blank
    0x0616,  // end vertical blank
    0xE317,  // mode control: byte addressing
};

void setSeq(uint8_t index, uint8_t value) { outpw(kSeqIndex, uint16_t(index | (value << 8))); }
void setGc(uint8_t index, uint8_t value) { outpw(kGcIndex, uint16_t(index | (value << 8))); }
void setCrtc(uint8_t index, uint8_t value) { outpw(kCrtcIndex, uint16_t(index | (value << 8))); }

uint16_t pageOffset(uint8_t page) { return uint16_t(page * pageSize); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------

void graphicsInit() {
    libraryDisabled = false;
    if (heapMaxAvail() < kInitHeapNeeded) {
        consoleWriteLine("Not enough memory to load graphic.");
        libraryDisabled = true;
        return;
    }
    forgetWorkBuffer();
    dacStaging = dataSegmentAlloc(768);
    fontBuffer = static_cast<uint8_t*>(heapAlloc(kFontBufferBytes));
    paletteBuffer = static_cast<uint8_t*>(heapAlloc(kPaletteBufferBytes));
    std::memset(paletteBuffer, 0, kPaletteBufferBytes);

    // The packed font follows a short lead-in; its first byte is the low byte of its
    // node count, 0xEF.
    uint32_t start = 0;
    if (builtInFontBlockSize > 3 && builtInFontBlock[3] == 0xEF)
        start = 3;
    else if (builtInFontBlockSize > 10 && builtInFontBlock[10] == 0xEF)
        start = 10;
    if (start && unpackChecked(builtInFontBlock + start, builtInFontBlockSize - start, fontBuffer,
                               kFontBufferBytes))
        return;
    consoleWriteLine("Wrong program code. Cannot initializate graphic font.");
    graphicsShutdown();
    libraryDisabled = true;
}

void graphicsShutdown() {
    if (libraryDisabled) return;
    freeWorkBuffer();
    if (graphicsActive != 0) setBiosMode(3);
    restoreTextScreen();
    if (paletteBuffer) heapFree(paletteBuffer, kPaletteBufferBytes);
    paletteBuffer = nullptr;
    if (fontBuffer) heapFree(fontBuffer, kFontBufferBytes);
    fontBuffer = nullptr;
    libraryDisabled = true;
}

void saveTextScreen() {
    if (textScreenCopy) return;
    if (heapMaxAvail() < kTextCopyBytes) return;
    textScreenCopy = static_cast<uint8_t*>(heapAlloc(kTextCopyBytes));
    std::memcpy(textScreenCopy, realPtr(kTextSegment, 0), kTextScreenBytes);
    savedCursor = peekw(kBiosDataSegment, 0x50);
}

void restoreTextScreen() {
    if (!textScreenCopy) return;
    std::memcpy(realPtr(kTextSegment, 0), textScreenCopy, kTextScreenBytes);
    pokew(kBiosDataSegment, 0x50, savedCursor);
    heapFree(textScreenCopy, kTextCopyBytes);
    textScreenCopy = nullptr;
}

void setBiosMode(uint8_t mode) { biosSetMode(mode); }

// ---------------------------------------------------------------------------------------
// Modes and pages
// ---------------------------------------------------------------------------------------

void enterMode240() {
    if (libraryDisabled) return;
    graphicsActive = 1;
    biosSetMode(0x13);
    blackenPalette();
    clearVideoMemory(0);  // still chained: mode 0x13 as the BIOS set it
    drawPageSegment = kVgaSegment;
    pageSize = 19200;
    setSeq(0x04, 0x06);       // chain-4 off, odd/even off
    setCrtc(0x17, 0xE3);      // byte mode
    setCrtc(0x14, 0x00);      // doubleword mode off
    setSeq(0x00, 0x01);       // synchronous reset while the clock changes
    outp(kMiscOutput, 0xE3);  // 25 MHz dot clock, sync polarity of 480 lines
    setSeq(0x00, 0x03);
    outp(kCrtcIndex, 0x11);
    const uint8_t retraceEnd = inp(kCrtcData) & 0x7F;  // unprotect registers 0-7
    outp(kCrtcData, retraceEnd);
    for (uint16_t w : kTiming240) outpw(kCrtcIndex, w);
    setSeq(0x02, 0x0F);
    setDacBlock(0, 17, basePalette);
    clipRight = 319;
    clipBottom = 239;
    copyLastRow = 239;
}

void enterMode200() {
    if (libraryDisabled) return;
    biosSetMode(0x13);
    blackenPalette();
    setSeq(0x04, 0x06);
    setCrtc(0x17, 0xE3);
    setCrtc(0x14, 0x00);
    clearVideoMemory(0);  // unchained now: all four planes
    graphicsActive = 255;
    clipRight = 319;
    clipBottom = 199;
    copyLastRow = 199;
    drawPageSegment = kVgaSegment;
    pageSize = 19200;
    setDacBlock(0, 17, basePalette);
}

void showPage(uint8_t page) {
    if (libraryDisabled) return;
    waitRetraceBit(true);
    const uint16_t start = pageOffset(page);
    setCrtc(0x0C, uint8_t(start >> 8));
    setCrtc(0x0D, uint8_t(start));
    shownPage = page;
}

void selectDrawPage(uint8_t page) {
    if (libraryDisabled) return;
    drawPageSegment = uint16_t(kVgaSegment + page * (pageSize / 16));
    drawPage = page;
}

void clearVideoMemory(uint8_t colour) {
    if (libraryDisabled) return;
    setPlaneMask(0x0F);
    vgaFill(0, colour, 0x10000);
}

void clearPage(uint8_t page, uint8_t colour) {
    if (libraryDisabled) return;
    setPlaneMask(0x0F);
    if (page >= 4) return;
    // Page 3 runs past the end of the 64 KB window: it is filled up to the window's end.
    const uint32_t base = uint32_t(page) * pageSize;
    const uint32_t end = base + pageSize < 0x10000 ? base + pageSize : 0x10000;
    if (end > base) vgaFill(uint16_t(base), colour, end - base);
}

void copyDrawPageTo(uint8_t page) {
    if (libraryDisabled) return;
    setPlaneMask(0x0F);
    // Write mode 1: each byte read loads the four latches and each byte written stores
    // them, so one byte moved copies four pixels.
    setWriteMode(0, 1);
    const uint16_t source = uint16_t((drawPageSegment - kVgaSegment) * 16);
    const uint16_t target = uint16_t((uint32_t(kVgaSegment + page * 1200) - kVgaSegment) * 16);
    const uint16_t count = uint16_t(copyLastRow * 80);
    vgaCopy(target, source, count);
    setWriteMode(0, 0);
}

void setPlaneMask(uint8_t mask) { setSeq(0x02, mask); }

void selectPlane(uint8_t plane) { setPlaneMask(plane < 4 ? uint8_t(1 << plane) : 0x0F); }

void setReadPlane(uint8_t plane) { setGc(0x04, plane); }

void setWriteMode(uint8_t readMode, uint8_t writeMode) {
    outp(kGcIndex, 0x05);
    const uint8_t v = uint8_t((inp(kGcIndex + 1) & 0xF4) | (writeMode & 3) | ((readMode & 1) << 3));
    outp(kGcIndex + 1, v);
}

void setRasterOp(uint8_t value) { setGc(0x03, value); }

// ---------------------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------------------

namespace {

// Loads DAC registers first .. first+count-1 from entries (entry 0 for colour first).
void loadDac(uint8_t first, uint16_t count, const uint8_t* entries) {
    if (count > 256 - first) count = uint16_t(256 - first);
    if (!dacStaging) dacStaging = dataSegmentAlloc(768);
    std::memcpy(dacStaging, entries, 3u * count);
    biosSetDacBlock(first, count, farAddrOf(dacStaging));
}

}  // namespace

void setDacBlock(uint8_t first, uint8_t count, const uint8_t* table) {
    loadDac(first, count, table);
}

// The table is indexed by colour number: the BIOS gets the address of entry first.
void setPaletteRange(uint8_t first, uint16_t count, const uint8_t* table) {
    loadDac(first, count, table + 3 * first);
}

void blackenPalette() {
    if (libraryDisabled || graphicsActive == 0 || !paletteBuffer) return;
    setDacBlock(0, 255, paletteBuffer);
}

void buildColourRamp() {
    uint8_t ramp[239 * 3];
    uint8_t* p = ramp;
    auto put = [&](int r, int g, int b) {
        *p++ = uint8_t(r);
        *p++ = uint8_t(g);
        *p++ = uint8_t(b);
    };
    for (int g = 0; g <= 63; ++g) put(63, g, 0);        // 17-80: red to yellow
    for (int k = 0; k <= 31; ++k) put(63 - k, 63, k);   // 81-112
    for (int k = 0; k <= 32; ++k) put(32, 63, 32 - k);  // 113-145
    for (int k = 0; k <= 63; ++k) put(32, 63 - k, k);   // 146-209
    for (int k = 0; k <= 32; ++k) put(32 - k, 0, 63);   // 210-242: towards blue
    for (int m = 16; m >= 4; --m) {                     // 243-255: greys 3.3 m
        const int v = (33 * m + 5) / 10;
        put(v, v, v);
    }
    setDacBlock(17, 239, ramp);
}

void applyFilePalette() {
    const uint8_t first = uint8_t(paletteRange >> 8);
    const uint8_t last = uint8_t(paletteRange);
    setPaletteRange(first, uint16_t(last - first + 1), loadedPalette);
}

// ---------------------------------------------------------------------------------------
// State access
// ---------------------------------------------------------------------------------------

void setClip(int16_t largestX, int16_t largestY) {
    clipRight = largestX;
    clipBottom = largestY;
    copyLastRow = largestY;
}
int16_t getClipRight() { return clipRight; }
int16_t getClipBottom() { return clipBottom; }
void setInk(uint8_t colour) { colourPair = uint16_t((colourPair & 0xFF00) | colour); }
void setPaper(uint8_t colour) { colourPair = uint16_t((colourPair & 0x00FF) | (colour << 8)); }
uint16_t getColourPair() { return colourPair; }
void setColourPair(uint16_t v) { colourPair = v; }
void setTransparentKey(uint8_t colour) { transparentKey = colour; }
uint8_t getTransparentKey() { return transparentKey; }
uint8_t getGraphicsActive() { return graphicsActive; }
uint8_t getDrawPage() { return drawPage; }
uint8_t getShownPage() { return shownPage; }
uint16_t getDrawSegment() { return drawPageSegment; }
