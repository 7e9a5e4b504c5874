// The VGA: four 64 KB planes behind the A000 window, the sequencer, the graphics
// controller, the CRT controller, the miscellaneous output register, input status 1 and
// the DAC, with the registers of the two modes the BIOS sets.
//
// The CRT controller's registers decide the refresh: the dot clock (misc bits 2-3), the
// character width (sequencer 1 bit 0), the horizontal total and the vertical total give
// the length of a line and a frame; the vertical retrace runs from the retrace-start line
// until the line whose low four bits equal those of the retrace-end register. The start
// address is latched when the retrace starts, as on the card.
#include <algorithm>
#include <cstring>

#include "machine/core.h"
#include "machine/devices/device.h"
#include "machine/devices/vga_paths.h"

namespace {

alignas(64) uint8_t planes[4][0x10000];
uint8_t latch[4];
uint8_t seq[8], gc[16], crtc[32];
uint8_t misc = 0;
uint8_t seqIndex = 0, gcIndex = 0, crtcIndex = 0;
uint8_t dac[768];
uint8_t dacWriteIndex = 0, dacWriteComponent = 0, dacReadIndex = 0, dacReadComponent = 0;
bool graphics = false;
uint16_t displayedStart = 0;
uint64_t lastStatusReadPs = 0;
bool fastReplace = true;  // write mode 0, replace, no rotation, no set/reset, full bit mask
// The one plane a processor write stores its byte into unchanged (unchained, fastReplace,
// a map mask of one plane), or null when the registers ask for more than that.
uint8_t* plainWritePlane = nullptr;
// Counts every change that can alter the displayed frame (display memory, registers, the
// DAC, the start address in effect); a host compares counts to skip an unchanged frame.
uint64_t displayChanges = 0;
bool displayWritten = false;  // a byte written since the count was last read: one more change
// The count as the last retrace start left it: while it stays there and the start address
// waiting to be latched is the one shown, a retrace would show the host nothing new.
uint64_t changesAtRetrace = 0;

// The refresh in picoseconds, and the schedule of the retrace edges.
struct Timing {
    uint64_t linePs = 1;
    uint32_t totalLines = 1;
    uint32_t retraceStart = 0;  // line
    uint32_t retraceLines = 1;
    bool operator==(const Timing&) const = default;
};
Timing timing;
uint64_t frameOriginPs = 0;
uint64_t nextStartPs = 0, nextEndPs = 0;

constexpr uint8_t kMode13Seq[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr uint8_t kMode13Gc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
constexpr uint8_t kMode13Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                     0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                     0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kMode3Seq[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr uint8_t kMode3Gc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
constexpr uint8_t kMode3Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                    0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                    0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

uint64_t nowPs() { return machineClockNs() * 1000; }
uint64_t psToNs(uint64_t ps) { return (ps + 999) / 1000; }

bool chain4() { return seq[4] & 0x08; }

void updateWritePath() {
    fastReplace = (gc[5] & 3) == 0 && (gc[3] & 0x1F) == 0 && (gc[1] & 0x0F) == 0 && gc[8] == 0xFF;
    plainWritePlane = nullptr;
    if (fastReplace && !chain4()) {
        switch (seq[2] & 0x0F) {
        case 1: plainWritePlane = planes[0]; break;
        case 2: plainWritePlane = planes[1]; break;
        case 4: plainWritePlane = planes[2]; break;
        case 8: plainWritePlane = planes[3]; break;
        default: break;
        }
    }
}

Timing timingFromRegisters() {
    Timing t;
    uint64_t dotHz = ((misc >> 2) & 3) == 1 ? 28322000 : 25175000;
    uint32_t charDots = (seq[1] & 1) ? 8 : 9;
    uint64_t lineDots = uint64_t(crtc[0] + 5) * charDots;
    t.linePs = lineDots * 1000000000000ull / dotHz;
    uint8_t ov = crtc[7];
    t.totalLines = (crtc[6] | (ov & 0x01) << 8 | (ov & 0x20) << 4) + 2;
    uint32_t start = crtc[0x10] | (ov & 0x04) << 6 | (ov & 0x80) << 2;
    t.retraceStart = start % t.totalLines;
    uint32_t endLow = crtc[0x11] & 0x0F;
    uint32_t len = (endLow - start) & 0x0F;
    t.retraceLines = len == 0 ? 16 : len;
    return t;
}

uint64_t framePs() { return timing.linePs * timing.totalLines; }

// A change of the timing restarts the frame at line 0, as the card's counters do after
// a reprogramming; an unchanged timing keeps its schedule.
void retime(bool force) {
    Timing t = timingFromRegisters();
    if (!force && t == timing) return;
    timing = t;
    frameOriginPs = nowPs();
    nextStartPs = frameOriginPs + uint64_t(timing.retraceStart) * timing.linePs;
    nextEndPs = nextStartPs + uint64_t(timing.retraceLines) * timing.linePs;
}

uint32_t currentLine() {
    uint64_t phase = (nowPs() - frameOriginPs) % framePs();
    return uint32_t(phase / timing.linePs);
}

// Whether a retrace started after `sincePs` and by now.
bool retraceStartedSince(uint64_t sincePs) {
    uint64_t now = nowPs();
    uint64_t startPs = uint64_t(timing.retraceStart) * timing.linePs;
    uint64_t intoFrame = (now - frameOriginPs) % framePs();
    uint64_t back = (intoFrame + framePs() - startPs) % framePs();  // since the last start
    if (now - frameOriginPs < startPs) return false;                // none yet in this timing
    return now - back > sincePs;
}

bool inRetraceNow() {
    uint32_t line = currentLine();
    uint32_t s = timing.retraceStart, e = s + timing.retraceLines;
    if (line >= s && line < e) return true;
    return e > timing.totalLines && line < e - timing.totalLines;
}

uint32_t displayedScanLines() {
    uint8_t ov = crtc[7];
    return (crtc[0x12] | (ov & 0x02) << 7 | (ov & 0x40) << 3) + 1;
}

void loadRegisters(const uint8_t* s, const uint8_t* g, const uint8_t* c, uint8_t m) {
    std::memset(seq, 0, sizeof seq);
    std::memset(gc, 0, sizeof gc);
    std::memset(crtc, 0, sizeof crtc);
    std::memcpy(seq, s, 5);
    std::memcpy(gc, g, 9);
    std::memcpy(crtc, c, 25);
    misc = m;
    updateWritePath();
    retime(false);
}

// The standard 256-colour set of the BIOS: the 16 text colours, a grey ramp, nine hue
// wheels of 24 colours (three intensities, three saturations) and eight blacks.
void loadStandardPalette() {
    static const uint8_t text[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    static const uint8_t wheels[9][2] = {{63, 0},  {63, 31}, {63, 45}, {28, 0}, {28, 14},
                                         {28, 20}, {16, 0},  {16, 8},  {16, 11}};
    std::memset(dac, 0, sizeof dac);
    std::memcpy(dac, text, sizeof text);
    for (int i = 0; i < 16; ++i) std::memset(dac + (16 + i) * 3, greys[i], 3);
    for (int w = 0; w < 9; ++w) {
        int hi = wheels[w][0], lo = wheels[w][1];
        for (int h = 0; h < 24; ++h) {
            int seg = h / 4, k = h % 4;
            int up = lo + (hi - lo) * k / 4, down = hi - (hi - lo) * k / 4;
            int r, g, b;
            switch (seg) {
            case 0: r = up, g = lo, b = hi; break;     // blue to magenta
            case 1: r = hi, g = lo, b = down; break;   // magenta to red
            case 2: r = hi, g = up, b = lo; break;     // red to yellow
            case 3: r = down, g = hi, b = lo; break;   // yellow to green
            case 4: r = lo, g = hi, b = up; break;     // green to cyan
            default: r = lo, g = down, b = hi; break;  // cyan to blue
            }
            uint8_t* e = dac + (32 + w * 24 + h) * 3;
            e[0] = uint8_t(r), e[1] = uint8_t(g), e[2] = uint8_t(b);
        }
    }
}

uint8_t alu(uint8_t d, uint8_t l) {
    switch ((gc[3] >> 3) & 3) {
    case 1: return d & l;
    case 2: return d | l;
    case 3: return d ^ l;
    default: return d;
    }
}

uint8_t planeValue(int p, uint8_t v) {
    uint8_t l = latch[p];
    uint8_t setReset = (gc[0] >> p & 1) ? 0xFF : 0x00;
    uint8_t rot = gc[3] & 7;
    uint8_t rotated = uint8_t((v >> rot) | (v << ((8 - rot) & 7)));
    uint8_t mask = gc[8];
    uint8_t d;
    switch (gc[5] & 3) {
    case 1: return l;
    case 2: d = (v >> p & 1) ? 0xFF : 0x00; break;
    case 3:
        d = setReset;
        mask &= rotated;
        break;
    default: d = (gc[1] >> p & 1) ? setReset : rotated; break;
    }
    d = alu(d, l);
    return uint8_t((d & mask) | (l & ~mask));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Processor access to the window
// ---------------------------------------------------------------------------------------
void vgaProcessorWrite(uint16_t offset, uint8_t v) {
    displayWritten = true;
    if (uint8_t* plane = plainWritePlane) {
        plane[offset] = v;
        return;
    }
    uint8_t mapMask = seq[2];
    if (chain4()) {
        int p = offset & 3;
        if (mapMask >> p & 1) planes[p][offset & ~3] = fastReplace ? v : planeValue(p, v);
        return;
    }
    if (fastReplace) {
        if (mapMask & 1) planes[0][offset] = v;
        if (mapMask & 2) planes[1][offset] = v;
        if (mapMask & 4) planes[2][offset] = v;
        if (mapMask & 8) planes[3][offset] = v;
        return;
    }
    for (int p = 0; p < 4; ++p)
        if (mapMask >> p & 1) planes[p][offset] = planeValue(p, v);
}

uint8_t vgaProcessorRead(uint16_t offset) {
    if (chain4()) {
        uint16_t o = offset & ~3;
        for (int p = 0; p < 4; ++p) latch[p] = planes[p][o];
        return planes[offset & 3][o];
    }
    for (int p = 0; p < 4; ++p) latch[p] = planes[p][offset];
    if (gc[5] & 0x08) {  // read mode 1: colour compare
        uint8_t match = 0xFF;
        for (int p = 0; p < 4; ++p) {
            if (!(gc[7] >> p & 1)) continue;
            uint8_t want = (gc[2] >> p & 1) ? 0xFF : 0x00;
            match &= uint8_t(~(latch[p] ^ want));
        }
        return match;
    }
    return latch[gc[4] & 3];
}

uint8_t vgaRead(uint16_t offset) { return vgaProcessorRead(offset); }
void vgaWrite(uint16_t offset, uint8_t v) { vgaProcessorWrite(offset, v); }

// ---------------------------------------------------------------------------------------
// Block access to the window. Each routine has the effect of its byte-by-byte loop; in
// the plain register state (unchained; for writes write mode 0, replace, no rotation, no
// set/reset, full bit mask) it moves whole runs within each plane the map mask selects,
// and in any other state it runs that loop. Offsets wrap at the end of the 64 KB window.
// ---------------------------------------------------------------------------------------
namespace {

// Calls f(planeOffset, runOffset, runLength) for the runs of a span of `count` bytes from
// `offset` that do not cross the end of the window, in order.
template <typename F>
void forEachRun(uint16_t offset, uint32_t count, F f) {
    uint32_t at = offset, done = 0;
    while (done < count) {
        uint32_t n = std::min<uint32_t>(count - done, 0x10000 - at);
        f(at, done, n);
        done += n;
        at = 0;
    }
}

bool plainWrites() { return fastReplace && !chain4(); }

}  // namespace

void vgaWriteSpan(uint16_t offset, const uint8_t* src, uint32_t count) {
    ++displayChanges;
    if (!plainWrites()) {
        for (uint32_t i = 0; i < count; ++i) vgaProcessorWrite(uint16_t(offset + i), src[i]);
        return;
    }
    const uint8_t mask = seq[2];
    forEachRun(offset, count, [&](uint32_t at, uint32_t from, uint32_t n) {
        for (int p = 0; p < 4; ++p)
            if (mask >> p & 1) std::memcpy(planes[p] + at, src + from, n);
    });
}

void vgaWriteSpanExcept(uint16_t offset, const uint8_t* src, uint32_t count, uint8_t skip) {
    ++displayChanges;
    if (plainWritePlane && uint32_t(offset) + count <= 0x10000) {
        copyExceptRect(plainWritePlane + offset, 0, src, 0, count, 1, skip);  // a sprite row
        return;
    }
    if (!plainWrites()) {
        for (uint32_t i = 0; i < count; ++i)
            if (src[i] != skip) vgaProcessorWrite(uint16_t(offset + i), src[i]);
        return;
    }
    const uint8_t mask = seq[2];
    forEachRun(offset, count, [&](uint32_t at, uint32_t from, uint32_t n) {
        for (int p = 0; p < 4; ++p)
            if (mask >> p & 1) copyExceptRect(planes[p] + at, 0, src + from, 0, n, 1, skip);
    });
}

void vgaWriteRectExcept(uint16_t offset, uint16_t pitch, const uint8_t* src, uint32_t srcPitch,
                        uint32_t count, uint32_t rows, uint8_t skip) {
    ++displayChanges;
    // One plane and no row crossing the end of the window: each row straight into it.
    if (uint8_t* plane = plainWritePlane;
        plane && rows != 0 && uint32_t(offset) + uint32_t(pitch) * (rows - 1) + count <= 0x10000) {
        copyExceptRect(plane + offset, pitch, src, srcPitch, count, rows, skip);
        return;
    }
    for (uint32_t r = 0; r < rows; ++r, offset = uint16_t(offset + pitch), src += srcPitch)
        vgaWriteSpanExcept(offset, src, count, skip);
}

void vgaFill(uint16_t offset, uint8_t v, uint32_t count) {
    ++displayChanges;
    if (!plainWrites()) {
        for (uint32_t i = 0; i < count; ++i) vgaProcessorWrite(uint16_t(offset + i), v);
        return;
    }
    const uint8_t mask = seq[2];
    // A span longer than the window wraps onto itself: the window is filled whole.
    if (count > 0x10000) count = 0x10000;
    forEachRun(offset, count, [&](uint32_t at, uint32_t, uint32_t n) {
        for (int p = 0; p < 4; ++p)
            if (mask >> p & 1) std::memset(planes[p] + at, v, n);
    });
}

void vgaReadSpan(uint16_t offset, uint8_t* dst, uint32_t count) {
    if (count == 0) return;
    if (chain4() || (gc[5] & 0x08)) {
        for (uint32_t i = 0; i < count; ++i) dst[i] = vgaProcessorRead(uint16_t(offset + i));
        return;
    }
    const uint8_t* plane = planes[gc[4] & 3];
    forEachRun(offset, count, [&](uint32_t at, uint32_t from, uint32_t n) {
        std::memcpy(dst + from, plane + at, n);
    });
    const uint16_t last = uint16_t(offset + count - 1);
    for (int p = 0; p < 4; ++p) latch[p] = planes[p][last];
}

void vgaCopy(uint16_t target, uint16_t source, uint32_t count) {
    ++displayChanges;
    if (count == 0) return;
    // Write mode 1 stores the latches that each read loaded: a copy of all four planes'
    // bytes into the planes the map mask selects. The runs are moved as the byte loop
    // would move them when neither range wraps and a forward copy cannot read a byte it
    // has already written.
    const bool fits = uint32_t(source) + count <= 0x10000 && uint32_t(target) + count <= 0x10000;
    const bool forwardSafe = target <= source || uint32_t(source) + count <= target;
    if (chain4() || (gc[5] & 3) != 1 || !fits || !forwardSafe) {
        for (uint32_t i = 0; i < count; ++i)
            vgaProcessorWrite(uint16_t(target + i), vgaProcessorRead(uint16_t(source + i)));
        return;
    }
    const uint32_t last = source + count - 1;
    uint8_t lastRead[4];
    for (int p = 0; p < 4; ++p) lastRead[p] = planes[p][last];
    const uint8_t mask = seq[2];
    for (int p = 0; p < 4; ++p)
        if (mask >> p & 1) std::memmove(planes[p] + target, planes[p] + source, count);
    std::memcpy(latch, lastRead, 4);
}

// ---------------------------------------------------------------------------------------
// Ports
// ---------------------------------------------------------------------------------------
namespace {

bool portOut(uint16_t port, uint8_t v) {
    ++displayChanges;
    switch (port) {
    case 0x3C2:
        misc = v;
        retime(false);
        return true;
    case 0x3C4: seqIndex = v & 7; return true;
    case 0x3C5:
        seq[seqIndex] = v;
        if (seqIndex == 1) retime(false);
        updateWritePath();  // the map mask and chain-4 choose the planes written
        return true;
    case 0x3CE: gcIndex = v & 15; return true;
    case 0x3CF:
        gc[gcIndex] = v;
        updateWritePath();
        return true;
    case 0x3D4: crtcIndex = v & 0x1F; return true;
    case 0x3D5:
        // Registers 0-7 ignore writes while the protect bit (bit 7 of 0x11) is set.
        if (crtcIndex <= 7 && (crtc[0x11] & 0x80)) return true;
        crtc[crtcIndex] = v;
        retime(false);
        return true;
    case 0x3C7: dacReadIndex = v, dacReadComponent = 0; return true;
    case 0x3C8: dacWriteIndex = v, dacWriteComponent = 0; return true;
    case 0x3C9:
        dac[dacWriteIndex * 3 + dacWriteComponent] = v & 0x3F;
        if (++dacWriteComponent == 3) dacWriteComponent = 0, ++dacWriteIndex;
        return true;
    case 0x3C0:
    case 0x3C6: return true;  // attribute controller, pixel mask: fixed
    default: return false;
    }
}

bool portIn(uint16_t port, uint8_t& v) {
    switch (port) {
    case 0x3CC: v = misc; return true;
    case 0x3C4: v = seqIndex; return true;
    case 0x3C5: v = seq[seqIndex]; return true;
    case 0x3CE: v = gcIndex; return true;
    case 0x3CF: v = gc[gcIndex]; return true;
    case 0x3D4: v = crtcIndex; return true;
    case 0x3D5: v = crtc[crtcIndex]; return true;
    case 0x3C8: v = dacWriteIndex; return true;
    case 0x3C9:
        v = dac[dacReadIndex * 3 + dacReadComponent];
        if (++dacReadComponent == 3) dacReadComponent = 0, ++dacReadIndex;
        return true;
    case 0x3DA: {
        bool retrace = vgaRetraceBitNow();
        lastStatusReadPs = nowPs();
        bool blank = retrace || currentLine() >= displayedScanLines();
        v = uint8_t((retrace ? 0x08 : 0) | (blank ? 0x01 : 0));
        return true;
    }
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------
// Retrace events
// ---------------------------------------------------------------------------------------
uint64_t nextEvent() { return psToNs(std::min(nextStartPs, nextEndPs)); }

void runDue() {
    if (nextStartPs <= nextEndPs) {
        nextStartPs += framePs();
        const uint16_t start = uint16_t(crtc[0x0C] << 8 | crtc[0x0D]);
        if (start != displayedStart) ++displayChanges;
        displayedStart = start;
        if (displayWritten) ++displayChanges;
        displayWritten = false;
        changesAtRetrace = displayChanges;
        if (graphics) machineHost().retrace();
    } else {
        nextEndPs += framePs();
    }
}

// ---------------------------------------------------------------------------------------
// Power-on and modes
// ---------------------------------------------------------------------------------------
void reset(const MachineConfig&) {
    ++displayChanges;
    std::memset(planes, 0, sizeof planes);
    std::memset(latch, 0, sizeof latch);
    seqIndex = gcIndex = crtcIndex = 0;
    dacWriteIndex = dacWriteComponent = dacReadIndex = dacReadComponent = 0;
    graphics = false;
    displayedStart = 0;
    lastStatusReadPs = 0;
    loadRegisters(kMode3Seq, kMode3Gc, kMode3Crtc, 0x67);
    retime(true);
    loadStandardPalette();
}

}  // namespace

const Device vgaDevice = {reset, nextEvent, runDue, 0x3C0, 0x3DA, portIn, portOut};

// A poll that skipped a whole retrace still sees it: the bit also reports a retrace that
// started since the previous read.
bool vgaRetraceBitNow() { return inRetraceNow() || retraceStartedSince(lastStatusReadPs); }

bool vgaRetraceShowsNothingNew() {
    return !displayWritten && displayChanges == changesAtRetrace &&
           uint16_t(crtc[0x0C] << 8 | crtc[0x0D]) == displayedStart;
}

void vgaSetMode(uint8_t mode, bool keepMemory) {
    ++displayChanges;
    if (mode == 0x13) {
        loadRegisters(kMode13Seq, kMode13Gc, kMode13Crtc, 0x63);
    } else if (mode == 3) {
        loadRegisters(kMode3Seq, kMode3Gc, kMode3Crtc, 0x67);
    } else {
        return;
    }
    if (!keepMemory && mode == 0x13) std::memset(planes, 0, sizeof planes);
    loadStandardPalette();
    displayedStart = 0;
    graphics = mode == 0x13;
}

void vgaLoadDac(uint16_t first, uint16_t count, const uint8_t* entries) {
    ++displayChanges;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = dac + ((first + i) & 0xFF) * 3;
        for (int c = 0; c < 3; ++c) e[c] = entries[i * 3 + c] & 0x3F;
    }
}

// ---------------------------------------------------------------------------------------
// What the host shows
// ---------------------------------------------------------------------------------------
bool displayGraphics() { return graphics; }
int displayWidth() { return 320; }

int displayHeight() {
    if (!graphics) return 200;
    uint32_t scan = (crtc[9] & 0x1F) + 1;
    if (crtc[9] & 0x80) scan *= 2;
    uint32_t lines = displayedScanLines() / scan;
    return int(std::clamp<uint32_t>(lines, 1, 1024));
}

double displayRefreshHz() { return 1e12 / double(framePs()); }

namespace {

// Where displayed line y starts: its byte in each plane (unchained), or its address in the
// chained window (chain-4).
uint32_t lineBase(int y) {
    if (chain4()) return uint32_t(displayedStart) * 4 + uint32_t(y) * uint32_t(crtc[0x13]) * 8;
    return (uint32_t(displayedStart) + uint32_t(y) * uint32_t(crtc[0x13]) * 2) & 0xFFFF;
}

}  // namespace

void displayRenderLines(int first, int count, uint32_t* out, size_t pitch) {
    if (!graphics) {
        for (int i = 0; i < count; ++i)
            std::fill(out + size_t(i) * pitch, out + size_t(i) * pitch + 320, 0u);
        return;
    }
    // Six-bit DAC values widen to eight bits with their top bits repeated below.
    RowPalette pal;
    uint32_t* rgb = pal.rgb;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = dac + i * 3;
        auto x = [](uint8_t c) { return uint8_t(c << 2 | c >> 4); };
        pal.red[i] = x(e[0]), pal.green[i] = x(e[1]), pal.blue[i] = x(e[2]);
        rgb[i] = uint32_t(pal.red[i]) << 16 | uint32_t(pal.green[i]) << 8 | pal.blue[i];
    }
    const uint8_t *p0 = planes[0], *p1 = planes[1], *p2 = planes[2], *p3 = planes[3];
    for (int y = first; y < first + count; ++y, out += pitch) {
        const uint32_t base = lineBase(y);
        if (chain4()) {
            for (uint32_t x = 0; x < 320; ++x) {
                const uint32_t i = (base + x) & 0xFFFF;
                out[x] = rgb[planes[i & 3][i & ~3u]];
            }
        } else if (base + 80 <= 0x10000) {
            renderRow(pal, p0 + base, p1 + base, p2 + base, p3 + base, out);
        } else {
            for (uint32_t x = 0; x < 80; ++x) {
                const uint32_t o = (base + x) & 0xFFFF;
                out[4 * x] = rgb[p0[o]];
                out[4 * x + 1] = rgb[p1[o]];
                out[4 * x + 2] = rgb[p2[o]];
                out[4 * x + 3] = rgb[p3[o]];
            }
        }
    }
}

void displayRender(uint32_t* out) { displayRenderLines(0, displayHeight(), out, 320); }

void displayLineBytes(int y, uint8_t* out) {
    if (!graphics) {
        std::fill(out, out + 320, uint8_t(0));
        return;
    }
    const uint32_t base = lineBase(y);
    if (chain4()) {
        for (uint32_t x = 0; x < 320; ++x) {
            const uint32_t i = (base + x) & 0xFFFF;
            out[x] = planes[i & 3][i & ~3u];
        }
        return;
    }
    for (int p = 0; p < 4; ++p, out += 80) {
        if (base + 80 <= 0x10000) {
            std::memcpy(out, planes[p] + base, 80);
        } else {
            for (uint32_t x = 0; x < 80; ++x) out[x] = planes[p][(base + x) & 0xFFFF];
        }
    }
}

const uint8_t* displayDac() { return dac; }
const uint8_t* vgaPlane(int p) { return planes[p & 3]; }
uint8_t vgaSeqReg(uint8_t index) { return seq[index & 7]; }
uint8_t vgaGcReg(uint8_t index) { return gc[index & 15]; }
uint8_t vgaCrtcReg(uint8_t index) { return crtc[index & 0x1F]; }
uint8_t vgaMiscOutput() { return misc; }
uint16_t vgaDisplayedStart() { return displayedStart; }
uint64_t displayChangeCount() {
    if (displayWritten) ++displayChanges;
    displayWritten = false;
    return displayChanges;
}
