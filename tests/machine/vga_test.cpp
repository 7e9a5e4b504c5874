// The VGA: processor writes and reads through the map mask, the latches and the raster
// op; the start address latched at the retrace; the retrace bit and the refresh rates the
// CRTC timings give; the DAC and the frame the host is shown.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosts/scripted/scripted.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

void setSeq(uint8_t i, uint8_t v) { outpw(0x3C4, uint16_t(i | v << 8)); }
void setGc(uint8_t i, uint8_t v) { outpw(0x3CE, uint16_t(i | v << 8)); }
void setCrtc(uint8_t i, uint8_t v) { outpw(0x3D4, uint16_t(i | v << 8)); }

// The unchained 320x240 mode as the graphics library enters it.
void enterUnchained240() {
    biosSetMode(0x13);
    setSeq(4, 0x06);
    setCrtc(0x17, 0xE3);
    setCrtc(0x14, 0x00);
    setSeq(0, 0x01);
    outp(0x3C2, 0xE3);
    setSeq(0, 0x03);
    outp(0x3D4, 0x11);
    outp(0x3D5, inp(0x3D5) & 0x7F);
    const uint16_t table[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11,
                              0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
    for (uint16_t w : table) outpw(0x3D4, w);
    setSeq(2, 0x0F);
}

class Vga : public ::testing::Test {
protected:
    void SetUp() override {
        machineReset(MachineConfig{});
        enterUnchained240();
    }
    // Writes one byte into a single plane.
    void put(int plane, uint16_t off, uint8_t v) {
        setSeq(2, uint8_t(1 << plane));
        vgaWrite(off, v);
        setSeq(2, 0x0F);
    }
};

TEST_F(Vga, WriteModeOneCopiesAllFourPlanesThroughTheLatches) {
    for (int p = 0; p < 4; ++p) put(p, 100, uint8_t(0x10 + p));
    setGc(5, 0x41);  // write mode 1
    vgaRead(100);
    vgaWrite(19300, 0xEE);  // the byte written does not matter
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vgaPlane(p)[19300], 0x10 + p) << "plane " << p;
    // Only the planes of the map mask take the latches.
    setGc(5, 0x40);
    put(1, 200, 0x77);
    setGc(5, 0x41);
    setSeq(2, 0x05);
    vgaRead(100);
    vgaWrite(200, 0);
    EXPECT_EQ(vgaPlane(0)[200], 0x10);
    EXPECT_EQ(vgaPlane(1)[200], 0x77);
    EXPECT_EQ(vgaPlane(2)[200], 0x12);
}

TEST_F(Vga, XorRasterOpDrawnTwiceRestoresThePixels) {
    for (int p = 0; p < 4; ++p) put(p, 500, uint8_t(0x30 + p));
    setGc(3, 0x18);  // XOR with the latches
    for (int pass = 0; pass < 2; ++pass) {
        setSeq(2, 0x02);
        vgaRead(500);
        vgaWrite(500, 0x5A);
        if (pass == 0) { EXPECT_EQ(vgaPlane(1)[500], 0x31 ^ 0x5A); }
    }
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vgaPlane(p)[500], 0x30 + p);
    setGc(3, 0x08);  // AND
    setSeq(2, 0x0F);
    vgaRead(500);
    vgaWrite(500, 0x0F);
    EXPECT_EQ(vgaPlane(2)[500], 0x32 & 0x0F);
    setGc(3, 0x10);  // OR
    vgaRead(500);
    vgaWrite(500, 0x40);
    EXPECT_EQ(vgaPlane(3)[500], (0x33 & 0x0F) | 0x40);
}

TEST_F(Vga, MapMaskRoutesWritesAndReadMapSelectsThePlaneRead) {
    setSeq(2, 0x0A);
    pokeb(kVgaSegment, 1234, 0x99);
    EXPECT_EQ(vgaPlane(0)[1234], 0);
    EXPECT_EQ(vgaPlane(1)[1234], 0x99);
    EXPECT_EQ(vgaPlane(2)[1234], 0);
    EXPECT_EQ(vgaPlane(3)[1234], 0x99);
    for (int p = 0; p < 4; ++p) {
        setGc(4, uint8_t(p));
        EXPECT_EQ(peekb(kVgaSegment, 1234), (p & 1) ? 0x99 : 0);
    }
    // The window has no real pointer; the text screen and conventional memory do.
    EXPECT_EQ(realPtr(kVgaSegment, 0), nullptr);
    ASSERT_NE(realPtr(kTextSegment, 0), nullptr);
    EXPECT_EQ(realPtr(0xC000, 0), nullptr);
    EXPECT_EQ(peekb(0xC000, 0), 0xFF);
}

TEST(VgaMode13, ChainedWritesGoToThePlaneOfTheLowAddressBits) {
    machineReset(MachineConfig{});
    biosSetMode(0x13);
    EXPECT_TRUE(displayGraphics());
    EXPECT_EQ(displayHeight(), 200);
    vgaWrite(0x1235, 0x42);
    EXPECT_EQ(vgaPlane(1)[0x1234], 0x42);
    EXPECT_EQ(vgaPlane(1)[0x1235], 0);
    std::vector<uint32_t> frame(320 * 200);
    displayRender(frame.data());
    const uint8_t* dac = displayDac();
    uint32_t want = uint32_t(dac[0x42 * 3] << 2 | dac[0x42 * 3] >> 4) << 16 |
                    uint32_t(dac[0x42 * 3 + 1] << 2 | dac[0x42 * 3 + 1] >> 4) << 8 |
                    uint32_t(dac[0x42 * 3 + 2] << 2 | dac[0x42 * 3 + 2] >> 4);
    EXPECT_EQ(frame[0x1235], want);  // pixel (277, 14)
    // The BIOS mode set cleared the planes and gave colour 255 a value; mode 3 leaves graphics.
    biosSetMode(3);
    EXPECT_FALSE(displayGraphics());
}

// Waits, poll point by poll point, until the retrace bit reads as wanted.
uint64_t waitRetraceBit(bool set) {
    while (bool(inp(0x3DA) & 8) != set) {}
    return machineNow();
}

TEST_F(Vga, StartAddressShowsOnlyAfterTheNextRetrace) {
    waitRetraceBit(false);
    for (int p = 0; p < 4; ++p) put(p, 0x4B00, uint8_t(20 + p));
    setCrtc(0x0C, 0x4B);
    setCrtc(0x0D, 0x00);
    EXPECT_EQ(vgaCrtcReg(0x0C), 0x4B);
    EXPECT_EQ(vgaDisplayedStart(), 0);
    waitRetraceBit(true);
    EXPECT_EQ(vgaDisplayedStart(), 0x4B00);
    // The frame shows page 1 now: pixels 0-3 of its first row come from the four planes.
    std::vector<uint32_t> frame(320 * 240);
    displayRender(frame.data());
    const uint8_t* dac = displayDac();
    for (int x = 0; x < 4; ++x) {
        const uint8_t* e = dac + (20 + x) * 3;
        uint32_t want = uint32_t(e[0] << 2 | e[0] >> 4) << 16 |
                        uint32_t(e[1] << 2 | e[1] >> 4) << 8 | uint32_t(e[2] << 2 | e[2] >> 4);
        EXPECT_EQ(frame[size_t(x)], want) << x;
    }
}

struct TimingCase {
    bool unchained240;
    int lines;
    double hz;
    int retraceLines;
};

class RetraceTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(RetraceTiming, BitFollowsTheRefreshOfTheTiming) {
    const TimingCase c = GetParam();
    machineReset(MachineConfig{});
    if (c.unchained240) {
        enterUnchained240();
    } else {
        biosSetMode(0x13);
    }
    EXPECT_EQ(displayHeight(), c.lines);
    EXPECT_NEAR(displayRefreshHz(), c.hz, 0.05);
    waitRetraceBit(false);
    uint64_t start1 = waitRetraceBit(true);
    uint64_t end1 = waitRetraceBit(false);
    uint64_t start2 = waitRetraceBit(true);
    const double frameNs = 1e9 / displayRefreshHz();
    const double lineNs = frameNs / (c.unchained240 ? 527 : 449);
    EXPECT_NEAR(double(start2 - start1), frameNs, 2.0);
    EXPECT_NEAR(double(end1 - start1), c.retraceLines * lineNs, 2.0);
    for (int i = 0; i < 60; ++i) {
        waitRetraceBit(false);
        waitRetraceBit(true);
    }
    EXPECT_NEAR(double(machineNow() - start2), 60 * frameNs, 2.0) << "no drift over a second";
}

INSTANTIATE_TEST_SUITE_P(Timings, RetraceTiming,
                         ::testing::Values(TimingCase{true, 240, 59.71, 2},
                                           TimingCase{false, 200, 70.09, 2}));

TEST_F(Vga, ARetraceSkippedByAPollStillReadsOnceAsStarted) {
    waitRetraceBit(true);
    waitRetraceBit(false);
    // The program is busy for a whole frame: the clock moves on without a poll point, and
    // with interrupts off the reads below deliver nothing either.
    scriptedHost.waitUntil(scriptedHost.now() + 20 * 1000000ull);
    disableInterrupts();
    EXPECT_EQ(inp(0x3DA) & 8, 8) << "the retrace that began meanwhile is reported";
    EXPECT_EQ(inp(0x3DA) & 8, 0) << "then the retrace as it stands: over";
    enableInterrupts();
}

// The wait for the next retrace start, on a host woken at every event (the two loops as
// written) and on one that is not, with the program busy for a different time after each
// start, so that the wait begins in the retrace, just after it, and anywhere in the frame,
// over ten seconds: it ends at the same retrace starts, with the same timer ticks run
// before it ends.
int ticksSeen = 0;
TEST(RetraceStart, EndsAtTheSameMomentsWithTheSameTicksWhetherTheHostWakesAtEachEventOrNot) {
    std::vector<std::pair<uint64_t, int>> seen[2];
    for (bool each : {true, false}) {
        MachineConfig cfg;
        cfg.wakeForEachTick = each;
        machineReset(cfg);
        enterUnchained240();
        outp(0x43, 0x36);  // the timer at 291 Hz, as the game sets it
        outp(0x40, 0x00);
        outp(0x40, 0x10);
        ticksSeen = 0;
        setVector(0x1C, [] { ++ticksSeen; });
        for (int i = 0; i < 600; ++i) {
            waitRetraceStart();
            seen[each].push_back({machineNow(), ticksSeen});
            const uint64_t busyUs = uint64_t(i % 6) * 3100 + uint64_t(i % 5) * 20;
            scriptedHost.waitUntil(scriptedHost.now() + busyUs * 1000);
        }
    }
    EXPECT_EQ(seen[false], seen[true]);
    const double frameNs = 1e9 / displayRefreshHz();
    EXPECT_NEAR(double(seen[false][1].first - seen[false][0].first), frameNs, 2.0);
    EXPECT_NEAR(seen[false].back().second, 2913, 20) << "the ticks of ten seconds ran all along";
}

TEST_F(Vga, ProtectBitGuardsTheTimingRegisters) {
    // The 240-line table ended with register 0x11 = 0xAC, which protects 0-7 again.
    setCrtc(0x06, 0x55);
    setCrtc(0x07, 0x00);
    EXPECT_EQ(vgaCrtcReg(0x06), 0x0D);
    EXPECT_EQ(vgaCrtcReg(0x07), 0x3E);
    EXPECT_NEAR(displayRefreshHz(), 59.71, 0.05);
    setCrtc(0x11, 0x2C);
    setCrtc(0x06, 0x55);
    EXPECT_EQ(vgaCrtcReg(0x06), 0x55);
    EXPECT_EQ(vgaMiscOutput(), 0xE3);
    outp(0x3CE, 5);
    EXPECT_EQ(inp(0x3CF), vgaGcReg(5));
}

TEST_F(Vga, DacBlockLoadsSixBitEntriesFromConventionalMemoryOnly) {
    uint8_t* table = dataSegmentAlloc(768);
    for (int i = 0; i < 768; ++i) table[i] = uint8_t(i);
    biosSetDacBlock(0, 256, farAddrOf(table));
    for (int i = 0; i < 768; ++i) ASSERT_EQ(displayDac()[i], i & 0x3F) << i;
    biosSetDacBlock(10, 2, FarAddr{0, 0xA000});  // display memory: nothing loads
    EXPECT_EQ(displayDac()[30], 30 & 0x3F);
    biosSetDacBlock(10, 2, FarAddr{0xFFF0, 0x9FFF});  // runs past conventional memory
    EXPECT_EQ(displayDac()[30], 30 & 0x3F);
    // The DAC ports write the same registers.
    outp(0x3C8, 7);
    outp(0x3C9, 0x41);
    outp(0x3C9, 2);
    outp(0x3C9, 3);
    EXPECT_EQ(displayDac()[21], 1);
    EXPECT_EQ(displayDac()[22], 2);
}

TEST(VgaPowerOn, TextModeAndTheStandardPaletteOfTheBios) {
    machineReset(MachineConfig{});
    EXPECT_FALSE(displayGraphics());
    biosSetMode(0x13);
    const uint8_t* dac = displayDac();
    EXPECT_EQ(dac[15 * 3], 63);      // white
    EXPECT_EQ(dac[31 * 3], 63);      // top of the grey ramp
    EXPECT_EQ(dac[255 * 3 + 2], 0);  // colour 255 is black
    EXPECT_EQ(vgaSeqReg(4), 0x0E);
    EXPECT_EQ(vgaMiscOutput(), 0x63);
}

}  // namespace
