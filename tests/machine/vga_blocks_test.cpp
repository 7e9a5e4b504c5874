// The VGA's block access and frame conversion against their definitions: every block
// routine leaves planes, latches and returned bytes exactly as its byte-by-byte loop does,
// in the plain register state that takes the fast path and in every state that does not;
// the frame the host is shown is the DAC colour of each pixel of the four planes.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

void setSeq(uint8_t i, uint8_t v) { outpw(0x3C4, uint16_t(i | v << 8)); }
void setGc(uint8_t i, uint8_t v) { outpw(0x3CE, uint16_t(i | v << 8)); }

// A register state of the sequencer and graphics controller.
struct RegState {
    const char* name;
    uint8_t mapMask = 0x0F;
    uint8_t memoryMode = 0x06;  // 0x0E: chain-4
    uint8_t setReset = 0, enableSetReset = 0, rotateOp = 0, readMap = 0, mode = 0;
    uint8_t colourCompare = 0, colourDontCare = 0x0F, bitMask = 0xFF;
};

const RegState kStates[] = {
    {"plain one plane", 0x04},
    {"plain all planes", 0x0F},
    {"plain two planes", 0x09},
    {"plain no plane", 0x00},
    {"read map 3", 0x02, 0x06, 0, 0, 0, 3},
    {"xor", 0x0F, 0x06, 0, 0, 0x18},
    {"and", 0x03, 0x06, 0, 0, 0x08},
    {"or", 0x0C, 0x06, 0, 0, 0x10},
    {"rotate by 3", 0x0F, 0x06, 0, 0, 0x03},
    {"set/reset", 0x0F, 0x06, 0x05, 0x0F},
    {"bit mask", 0x0F, 0x06, 0, 0, 0, 0, 0, 0, 0x0F, 0x3C},
    {"write mode 1", 0x0F, 0x06, 0, 0, 0, 0, 1},
    {"write mode 1, two planes", 0x06, 0x06, 0, 0, 0, 0, 1},
    {"write mode 2", 0x0F, 0x06, 0, 0, 0, 0, 2},
    {"write mode 3", 0x0F, 0x06, 0x0A, 0, 0, 0, 3},
    {"read mode 1", 0x0F, 0x06, 0, 0, 0, 0, 0x08, 0x05, 0x0B},
    {"chain-4", 0x0F, 0x0E},
    {"chain-4, one plane", 0x02, 0x0E},
};

void applyState(const RegState& s) {
    setSeq(4, s.memoryMode);
    setSeq(2, s.mapMask);
    setGc(0, s.setReset);
    setGc(1, s.enableSetReset);
    setGc(2, s.colourCompare);
    setGc(3, s.rotateOp);
    setGc(4, s.readMap);
    setGc(5, s.mode);
    setGc(7, s.colourDontCare);
    setGc(8, s.bitMask);
}

// What a run leaves behind: the four planes, the latches and the bytes it read.
struct Outcome {
    std::vector<uint8_t> planes;
    std::array<uint8_t, 4> latches{};
    std::vector<uint8_t> read;
    bool operator==(const Outcome&) const = default;
};

// Power-on, the unchained mode, a busy pattern in all four planes and latches loaded from
// it; then the register state, the operation, and what it left.
template <typename Op>
Outcome runWith(const RegState& s, Op op) {
    machineReset(MachineConfig{});
    biosSetMode(0x13);
    setSeq(4, 0x06);
    std::mt19937 rng(7);
    std::vector<uint8_t> fill(0x10000);
    for (int p = 0; p < 4; ++p) {
        for (auto& b : fill)
            b = uint8_t(rng() % 5 == 0 ? 0x33 : rng());  // 0x33 recurs: the skip byte
        setSeq(2, uint8_t(1 << p));
        vgaWriteSpan(0, fill.data(), 0x10000);
    }
    (void)vgaRead(0x1357);
    applyState(s);
    Outcome o;
    op(o.read);
    for (int p = 0; p < 4; ++p) o.planes.insert(o.planes.end(), vgaPlane(p), vgaPlane(p) + 0x10000);
    // The latches, stored by a write-mode-1 write of the unchained mode into a spare byte.
    setSeq(4, 0x06);
    setSeq(2, 0x0F);
    setGc(5, 0x01);
    vgaWrite(0xFFFF, 0);
    for (int p = 0; p < 4; ++p) o.latches[size_t(p)] = vgaPlane(p)[0xFFFF];
    return o;
}

struct Span {
    uint16_t at;
    uint16_t from;  // the source of a copy
    uint32_t count;
};

const Span kSpans[] = {
    {100, 0, 0},                                      // nothing
    {100, 0, 1},     {1000, 0, 37}, {0xFFF0, 0, 40},  // wraps at the end of the window
    {7, 0, 0x10000},                                  // the whole window
    {5, 0, 0x10003},  // more than the window: the first bytes are written twice
};

const Span kCopies[] = {
    {19200, 0, 239 * 80},    // page 0 to page 1, the page copy of the library
    {0, 38400, 19200},       // backwards between pages
    {120, 100, 300},         // overlapping, target above: the bytes read were just written
    {100, 120, 300},         // overlapping, target below
    {500, 500, 64},          // onto itself
    {0xFF00, 0x100, 0x200},  // target wraps
    {0x100, 0xFF80, 0x100},  // source wraps
    {300, 0, 0},
};

TEST(VgaBlocks, EachRoutineLeavesWhatItsByteLoopLeaves) {
    std::vector<uint8_t> src(0x10003);
    std::mt19937 rng(11);
    for (auto& b : src) b = uint8_t(rng() % 3 == 0 ? 0x33 : rng());
    for (const RegState& s : kStates) {
        for (const Span& sp : kSpans) {
            const std::string where = std::string(s.name) + " at " + std::to_string(sp.at) +
                                      " count " + std::to_string(sp.count);
            auto writeLoop = runWith(s, [&](auto&) {
                for (uint32_t i = 0; i < sp.count; ++i) vgaWrite(uint16_t(sp.at + i), src[i]);
            });
            EXPECT_TRUE(writeLoop ==
                        runWith(s, [&](auto&) { vgaWriteSpan(sp.at, src.data(), sp.count); }))
                << "vgaWriteSpan, " << where;

            auto exceptLoop = runWith(s, [&](auto&) {
                for (uint32_t i = 0; i < sp.count; ++i)
                    if (src[i] != 0x33) vgaWrite(uint16_t(sp.at + i), src[i]);
            });
            EXPECT_TRUE(
                exceptLoop ==
                runWith(s, [&](auto&) { vgaWriteSpanExcept(sp.at, src.data(), sp.count, 0x33); }))
                << "vgaWriteSpanExcept, " << where;

            auto fillLoop = runWith(s, [&](auto&) {
                for (uint32_t i = 0; i < sp.count; ++i) vgaWrite(uint16_t(sp.at + i), 0xA5);
            });
            EXPECT_TRUE(fillLoop == runWith(s, [&](auto&) { vgaFill(sp.at, 0xA5, sp.count); }))
                << "vgaFill, " << where;

            auto readLoop = runWith(s, [&](std::vector<uint8_t>& out) {
                for (uint32_t i = 0; i < sp.count; ++i) out.push_back(vgaRead(uint16_t(sp.at + i)));
            });
            EXPECT_TRUE(readLoop == runWith(s,
                                            [&](std::vector<uint8_t>& out) {
                                                out.resize(sp.count);
                                                vgaReadSpan(sp.at, out.data(), sp.count);
                                            }))
                << "vgaReadSpan, " << where;
        }
        // Rectangles: a sprite's plane block, one whose rows cross the end of the window, and
        // rows wider than their pitch that overlap.
        struct Rect {
            uint16_t at, pitch;
            uint32_t srcPitch, count, rows;
        };
        for (const Rect& r : {Rect{2000, 80, 10, 10, 50}, Rect{0xFD00, 80, 33, 30, 20},
                              Rect{40, 20, 100, 100, 7}, Rect{9, 80, 5, 0, 4}}) {
            const std::string where = std::string(s.name) + " rect at " + std::to_string(r.at);
            auto rowLoop = runWith(s, [&](auto&) {
                for (uint32_t row = 0; row < r.rows; ++row)
                    vgaWriteSpanExcept(uint16_t(r.at + row * r.pitch),
                                       src.data() + row * r.srcPitch, r.count, 0x33);
            });
            EXPECT_TRUE(rowLoop == runWith(s,
                                           [&](auto&) {
                                               vgaWriteRectExcept(r.at, r.pitch, src.data(),
                                                                  r.srcPitch, r.count, r.rows,
                                                                  0x33);
                                           }))
                << "vgaWriteRectExcept, " << where;
        }
        for (const Span& c : kCopies) {
            const std::string where = std::string(s.name) + " to " + std::to_string(c.at) +
                                      " from " + std::to_string(c.from) + " count " +
                                      std::to_string(c.count);
            auto copyLoop = runWith(s, [&](auto&) {
                for (uint32_t i = 0; i < c.count; ++i)
                    vgaWrite(uint16_t(c.at + i), vgaRead(uint16_t(c.from + i)));
            });
            EXPECT_TRUE(copyLoop == runWith(s, [&](auto&) { vgaCopy(c.at, c.from, c.count); }))
                << "vgaCopy, " << where;
        }
    }
}

// A span write really moves the bytes in the plain state (the comparison above would also
// hold for two routines that both did nothing).
TEST(VgaBlocks, PlainSpanWritesLandInTheMaskedPlanesOnly) {
    machineReset(MachineConfig{});
    biosSetMode(0x13);
    setSeq(4, 0x06);
    setSeq(2, 0x05);
    const uint8_t bytes[] = {1, 0x33, 3, 4};
    vgaWriteSpanExcept(0xFFFE, bytes, 4, 0x33);
    EXPECT_EQ(vgaPlane(0)[0xFFFE], 1);
    EXPECT_EQ(vgaPlane(2)[0xFFFF], 0);  // left out: the skip byte
    EXPECT_EQ(vgaPlane(2)[0x0000], 3);
    EXPECT_EQ(vgaPlane(0)[0x0001], 4);
    EXPECT_EQ(vgaPlane(1)[0x0001], 0);
    EXPECT_EQ(vgaPlane(3)[0xFFFE], 0);
}

uint32_t expand(const uint8_t* e) {
    auto x = [](uint8_t c) { return uint32_t(c << 2 | c >> 4); };
    return x(e[0]) << 16 | x(e[1]) << 8 | x(e[2]);
}

// Waits, poll point by poll point, for the next retrace to start.
void nextRetrace() {
    while (inp(0x3DA) & 8) {}
    while (!(inp(0x3DA) & 8)) {}
}

// The unchained 240-line mode with noise in all four planes and a random palette.
void startNoisyFrame() {
    machineReset(MachineConfig{});
    biosSetMode(0x13);
    setSeq(4, 0x06);
    outpw(0x3D4, 0x0011);
    const uint16_t table[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11,
                              0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
    for (uint16_t w : table) outpw(0x3D4, w);
    std::mt19937 rng(5);
    std::vector<uint8_t> fill(0x10000);
    for (int p = 0; p < 4; ++p) {
        for (auto& b : fill) b = uint8_t(rng());
        setSeq(2, uint8_t(1 << p));
        vgaWriteSpan(0, fill.data(), 0x10000);
    }
    uint8_t* pal = dataSegmentAlloc(768);
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t(rng() & 63);
    biosSetDacBlock(0, 256, farAddrOf(pal));
}

TEST(VgaFrame, EveryPixelIsTheDacColourOfItsPlaneByte) {
    startNoisyFrame();
    ASSERT_EQ(displayHeight(), 240);
    const uint8_t* dac = displayDac();
    // Page 1, and a start near the end of the window whose rows wrap to its beginning.
    for (uint16_t start : {uint16_t(0x4B00), uint16_t(0xFFD8)}) {
        outpw(0x3D4, uint16_t(0x0C | (start & 0xFF00)));
        outpw(0x3D4, uint16_t(0x0D | (start & 0xFF) << 8));
        nextRetrace();
        ASSERT_EQ(vgaDisplayedStart(), start);
        std::vector<uint32_t> frame(320 * 240);
        displayRender(frame.data());
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t colour = vgaPlane(x & 3)[uint16_t(start + 80 * y + x / 4)];
                if (frame[size_t(y) * 320 + x] != expand(dac + 3 * colour) && wrong++ < 5)
                    ADD_FAILURE() << "start " << start << " pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << "start " << start;
    }
}

// The change count stays put while nothing the frame is made from changes, however many
// retraces pass and reads happen, and moves with each thing that does change it.
TEST(VgaFrame, TheChangeCountMovesExactlyWhenTheFrameMay) {
    machineReset(MachineConfig{});
    biosSetMode(0x13);
    setSeq(4, 0x06);
    setSeq(2, 0x01);
    nextRetrace();
    uint64_t count = displayChangeCount();
    auto changed = [&count] {
        const uint64_t now = displayChangeCount();
        const bool moved = now != count;
        count = now;
        return moved;
    };
    nextRetrace();
    nextRetrace();
    (void)vgaRead(100);
    uint8_t row[4];
    vgaReadSpan(0, row, 4);
    EXPECT_FALSE(changed()) << "retraces and reads";
    vgaWrite(5, 1);
    EXPECT_TRUE(changed()) << "a byte written";
    vgaWriteSpanExcept(5, row, 4, row[0]);
    EXPECT_TRUE(changed()) << "a span written";
    uint8_t* pal = dataSegmentAlloc(3);
    biosSetDacBlock(7, 1, farAddrOf(pal));
    EXPECT_TRUE(changed()) << "a DAC block";
    outp(0x3C8, 9);
    outp(0x3C9, 30);
    EXPECT_TRUE(changed()) << "a DAC register";
    outpw(0x3D4, 0x4B0C);
    EXPECT_TRUE(changed()) << "a CRTC register";
    nextRetrace();
    EXPECT_TRUE(changed()) << "the new start address taking effect";
    nextRetrace();
    EXPECT_FALSE(changed()) << "the same start address latched again";
    biosSetMode(3);
    EXPECT_TRUE(changed()) << "a mode set";
}

const VgaPath kPaths[] = {VgaPath::Plain, VgaPath::Sse2, VgaPath::Avx2, VgaPath::Avx512};

// Every form the processor has of the sprite copy and of the frame conversion gives what
// the plain loops give: sprite rectangles of every width that takes a different step
// pattern, and whole frames at a start whose rows wrap at the end of the window.
TEST(VgaPaths, EachFormGivesThePlainLoopsBytes) {
    const VgaPath was = vgaPathInUse();
    EXPECT_TRUE(vgaPathSupported(VgaPath::Plain));
#if defined(__x86_64__)
    EXPECT_TRUE(vgaPathSupported(VgaPath::Sse2));
#endif
    std::vector<uint8_t> src(80 * 40);
    std::mt19937 rng(13);
    for (auto& b : src) b = uint8_t(rng() % 3 == 0 ? 0x33 : rng());
    for (VgaPath p : kPaths) {
        if (!vgaPathSupported(p)) continue;
        const std::string name = "path " + std::to_string(int(p));
        for (uint32_t count = 0; count <= 70; ++count) {
            auto draw = [&](VgaPath with) {
                useVgaPath(with);
                EXPECT_EQ(vgaPathInUse(), with);
                return runWith(kStates[0], [&](auto&) {
                    vgaWriteRectExcept(uint16_t(3001 + count), 80, src.data(), 77, count, 9, 0x33);
                });
            };
            EXPECT_TRUE(draw(VgaPath::Plain) == draw(p)) << name << " count " << count;
        }
        for (uint16_t start : {uint16_t(0x4B00), uint16_t(0xFFD8)}) {
            startNoisyFrame();
            outpw(0x3D4, uint16_t(0x0C | (start & 0xFF00)));
            outpw(0x3D4, uint16_t(0x0D | (start & 0xFF) << 8));
            nextRetrace();
            std::vector<uint32_t> plain(320 * 240), frame(320 * 240);
            useVgaPath(VgaPath::Plain);
            displayRender(plain.data());
            useVgaPath(p);
            displayRender(frame.data());
            EXPECT_TRUE(frame == plain) << name << " start " << start;
        }
    }
    useVgaPath(was);
}

}  // namespace
