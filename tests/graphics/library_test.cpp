// Display modes, video pages, the palette and the library's lifecycle.
#include "graphics/text.h"
#include "graphics_fixture.h"
#include "hosts/scripted/scripted.h"

namespace {

// Checks what the library's calls leave behind in the emulated VGA: its registers, plane bytes and
// DAC colours, besides the library's own variables. Most tests start through startGraphics; those
// about mode 200, the time before a mode is set, or shutdown take the steps one by one, because
// the order of init, mode entry and shutdown decides what the calls do. Colours are read through
// dac, three bytes each.
const uint8_t* dac() { return displayDac(); }

// A mismatch is reported with its colour number and the test goes on, so one run shows every wrong
// entry.
void expectColour(int c, int r, int g, int b) {
    EXPECT_EQ(dac()[3 * c], r) << "colour " << c;
    EXPECT_EQ(dac()[3 * c + 1], g) << "colour " << c;
    EXPECT_EQ(dac()[3 * c + 2], b) << "colour " << c;
}

// The program that runScripted runs: it prints one word for the outcome, since the test judges the
// run by its output.
int initOnly() {
    graphicsInit();
    consoleWriteLine(libraryDisabled ? "disabled" : fontBuffer ? "font" : "no font");
    return 0;
}

TEST(GraphicsInit, NeedsThirtyThousandBytesOfHeap) {
    // One heap 16 bytes short and one of exactly the limit. Too little memory disables the library
    // but does not end the program, so the exit code is 0 both times.
    for (uint32_t heap : {29984u, 30000u}) {
        ScriptedRun run;
        run.config.heapBytes = heap;
        const RunResult r = runScripted(run, initOnly);
        EXPECT_EQ(r.exitCode, 0);
        if (heap < 30000)
            EXPECT_EQ(r.output, "Not enough memory to load graphic.\r\ndisabled\r\n");
        else
            EXPECT_EQ(r.output, "font\r\n");
    }
}

TEST(Mode240, ProgramsTheRegistersAndTheBasePalette) {
    startGraphics();
    EXPECT_EQ(graphicsActive, 1);
    // Chain-4 is off, so each plane is addressed on its own and one byte offset covers four
    // neighbouring pixels.
    EXPECT_EQ(vgaSeqReg(0x04), 0x06);
    EXPECT_EQ(vgaSeqReg(0x02), 0x0F);
    EXPECT_EQ(vgaSeqReg(0x00), 0x03);
    EXPECT_EQ(vgaMiscOutput(), 0xE3);
    const uint8_t timing[][2] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA},
                                 {0x11, 0xAC}, {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7},
                                 {0x16, 0x06}, {0x17, 0xE3}};
    for (auto& [reg, value] : timing) EXPECT_EQ(vgaCrtcReg(reg), value) << "CRTC " << int(reg);
    // Register 0x12 with bit 1 of 0x07 makes 0x1DF, the last of 480 scan lines; 0x09 shows each
    // row twice, which leaves 240.
    EXPECT_EQ(displayHeight(), 240);
    expectColour(1, 0, 0, 42);
    expectColour(6, 42, 21, 0);
    expectColour(7, 32, 32, 32);
    expectColour(8, 12, 12, 12);
    expectColour(15, 63, 63, 63);
    expectColour(17, 0, 0, 0);  // blackened
    expectColour(254, 0, 0, 0);
    EXPECT_EQ(clipRight, 319);
    EXPECT_EQ(clipBottom, 239);
    EXPECT_EQ(copyLastRow, 239);
    EXPECT_EQ(pageSize, 19200);
}

TEST(Mode200, KeepsTheTimingsOfMode13AndPagesStay19200BytesApart) {
    machineReset(MachineConfig{});
    graphicsInit();
    enterMode200();
    // The active flag tells the modes apart: 255 here, 1 in the 240-row mode.
    EXPECT_EQ(graphicsActive, 255);
    EXPECT_EQ(vgaSeqReg(0x04), 0x06);
    EXPECT_EQ(vgaCrtcReg(0x17), 0xE3);
    EXPECT_EQ(vgaCrtcReg(0x14), 0x00);
    EXPECT_EQ(displayHeight(), 200);
    EXPECT_EQ(clipBottom, 199);
    EXPECT_EQ(copyLastRow, 199);
    selectDrawPage(1);
    // 19,200 bytes are 0x4B0 paragraphs, so page 1 is at 0xA000 + 0x4B0 and page 2 at twice that
    // distance. The 200 rows use only 16,000 bytes of each page.
    EXPECT_EQ(getDrawSegment(), 0xA4B0);
    selectDrawPage(2);
    EXPECT_EQ(getDrawSegment(), 0xA960);
    EXPECT_EQ(getDrawPage(), 2);
    expectColour(7, 32, 32, 32);
}

TEST(ShowPage, ProgramsTheStartAddress) {
    startGraphics();
    // High bytes of the page offsets 0, 19,200 (0x4B00) and 38,400 (0x9600); the low byte is 0 for
    // all three.
    const uint8_t high[] = {0x00, 0x4B, 0x96};
    for (uint8_t page : {1, 2, 0}) {
        showPage(page);
        EXPECT_EQ(vgaCrtcReg(0x0C), high[page]);
        EXPECT_EQ(vgaCrtcReg(0x0D), 0);
        EXPECT_EQ(getShownPage(), page);
    }
}

TEST(Pages, ClearFillsOnePageInAllPlanesAndPageFourNothing) {
    startGraphics();
    clearPage(1, 5);
    for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = vgaPlane(p);
        // The bytes on both sides of page 1, which spans 19,200 to 38,399, must stay 0.
        EXPECT_EQ(plane[19199], 0);
        EXPECT_EQ(plane[19200], 5);
        EXPECT_EQ(plane[38399], 5);
        EXPECT_EQ(plane[38400], 0);
    }
    // Leaves only planes 0 and 1 enabled, so the 0x0F read afterwards shows that clearPage opens
    // all planes even when it fills nothing.
    setPlaneMask(0x03);
    clearPage(4, 9);
    EXPECT_EQ(vgaSeqReg(0x02), 0x0F);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 0x10000; ++i)
            if (vgaPlane(p)[i] == 9) FAIL() << "page 4 wrote plane " << p << " at " << i;
    clearVideoMemory(3);
    // The last byte of a plane lies behind the three pages, which end at 57,600, so this is more
    // than clearing each page.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vgaPlane(p)[0xFFFF], 3);
}

TEST(Pages, CopyMovesRowsUpToCopyLastRowThroughTheLatches) {
    startGraphics();
    // The clip's bottom also sets the copy's last row, and that row itself is not copied: 190
    // moves rows 0 to 189.
    for (auto [lastRow, rows] : {std::pair{190, 190}, std::pair{239, 239}}) {
        clearPage(1, 0);
        clearPage(2, 0);
        selectDrawPage(2);
        // 37 leaves 1 when divided by 4, so successive columns go through all four planes. The
        // values written are never 0, which marks a row that was not copied.
        for (int x = 0; x < 320; x += 37) {
            selectPlane(uint8_t(x & 3));
            for (int y = 0; y < 240; ++y)
                vgaWrite(uint16_t(38400 + 80 * y + x / 4), uint8_t(1 + y % 200));
        }
        setClip(319, int16_t(lastRow));
        copyDrawPageTo(1);
        for (int x = 0; x < 320; x += 37) {
            EXPECT_EQ(pixelAt(1, x, rows - 1), pixelAt(2, x, rows - 1));
            EXPECT_EQ(pixelAt(1, x, 0), pixelAt(2, x, 0));
            EXPECT_EQ(pixelAt(1, x, rows), 0) << "row " << rows << " is not copied";
        }
        // Copying through the latches uses write mode 1; if it stayed set, later writes would
        // store the latches instead of their data.
        EXPECT_EQ(vgaGcReg(0x05) & 3, 0) << "write mode back to 0";
    }
}

TEST(Palette, RampValues) {
    startGraphics();
    buildColourRamp();
    // The checks take the ends of each run of the ramp. From 17 to 80, for instance, green climbs
    // from 0 to 63 over 64 colours while red stays at 63.
    expectColour(17, 63, 0, 0);
    expectColour(80, 63, 63, 0);
    expectColour(81, 63, 63, 0);
    expectColour(112, 32, 63, 31);
    expectColour(113, 32, 63, 32);
    expectColour(145, 32, 63, 0);
    expectColour(146, 32, 63, 0);
    expectColour(209, 32, 0, 63);
    expectColour(210, 32, 0, 63);
    expectColour(242, 0, 0, 63);
    const int greys[] = {53, 50, 46, 43, 40, 36, 33, 30, 26, 23, 20, 17, 13};
    for (int i = 0; i < 13; ++i) expectColour(243 + i, greys[i], greys[i], greys[i]);
    expectColour(16, 0, 0, 0);  // the ramp starts above the base colours
}

TEST(Palette, RangesTableIndexedByColourAndBlackening) {
    machineReset(MachineConfig{});
    graphicsInit();
    std::vector<uint8_t> table(768);
    // Kept below 64 because a DAC component has six bits; larger values would not read back equal.
    for (int i = 0; i < 768; ++i) table[i] = uint8_t((i * 7) % 64);
    const std::vector<uint8_t> before(dac(), dac() + 768);
    blackenPalette();  // no mode entered yet: nothing happens
    EXPECT_EQ(std::vector<uint8_t>(dac(), dac() + 768), before);
    setPaletteRange(0, 256, table.data());
    EXPECT_EQ(std::vector<uint8_t>(dac(), dac() + 768), table);
    std::vector<uint8_t> other(768, 5);
    setPaletteRange(100, 3, other.data());
    // A start of 100 and a count of 3 change colours 100 to 102 only, so the neighbours 99 and 103
    // keep the first table's values.
    expectColour(99, table[297], table[298], table[299]);
    expectColour(102, 5, 5, 5);
    expectColour(103, table[309], table[310], table[311]);
    setDacBlock(40, 1, other.data() + 3);  // entry 0 of the table is colour first
    expectColour(40, 5, 5, 5);
    enterMode240();
    setPaletteRange(0, 256, table.data());
    blackenPalette();
    expectColour(254, 0, 0, 0);
    EXPECT_EQ(dac()[765], table[765]) << "colour 255 is left as it was";
}

TEST(Lifecycle, ShutdownRestoresTextScreenOnceAndDisables) {
    machineReset(MachineConfig{});
    graphicsInit();
    uint8_t* text = realPtr(kTextSegment, 0);
    text[0] = 'Q';
    text[3999] = 0x1E;
    // The BIOS keeps the cursor position in this word: row 12 in the high byte, column 5 in the
    // low one.
    pokew(kBiosDataSegment, 0x50, 0x0C05);
    // Must come before the mode change, as shutdown puts back what was saved here. The screen and
    // cursor are then altered so that the restoring shows.
    saveTextScreen();
    enterMode240();
    text[0] = 'x';
    pokew(kBiosDataSegment, 0x50, 0);
    graphicsShutdown();
    EXPECT_FALSE(displayGraphics());
    EXPECT_EQ(realPtr(kTextSegment, 0)[0], 'Q');
    EXPECT_EQ(realPtr(kTextSegment, 0)[3999], 0x1E);
    EXPECT_EQ(peekw(kBiosDataSegment, 0x50), 0x0C05);
    EXPECT_TRUE(libraryDisabled);
    EXPECT_EQ(fontBuffer, nullptr);
    const uint32_t free = heapMaxAvail();
    graphicsShutdown();
    // A second shutdown must not free the font buffer again.
    EXPECT_EQ(heapMaxAvail(), free);
    enterMode240();  // disabled: nothing happens
    EXPECT_FALSE(displayGraphics());
    // A disabled library answers 9 before it looks for the file, which does not exist and would
    // otherwise give 1.
    EXPECT_EQ(loadImageFile("any"), 9);
}

TEST(Registers, WriteModeKeepsTheOtherBitsAndSelectPlaneMasks) {
    startGraphics();
    outp(0x3CE, 0x05);
    // Sets the four high bits, which setWriteMode must carry over; it replaces only the read mode
    // in bit 3 and the write mode in bits 0 and 1.
    outp(0x3CF, 0xF0);
    setWriteMode(1, 3);
    EXPECT_EQ(vgaGcReg(0x05), 0xF0 | 0x08 | 0x03);
    setWriteMode(0, 0);
    EXPECT_EQ(vgaGcReg(0x05), 0xF0);
    // Planes 0 to 3 give one bit each; any number tried above 3 enables all four.
    const uint8_t masks[] = {1, 2, 4, 8, 0x0F, 0x0F};
    for (uint8_t p = 0; p < 6; ++p) {
        selectPlane(p);
        EXPECT_EQ(vgaSeqReg(0x02), masks[p]);
    }
    setReadPlane(2);
    EXPECT_EQ(vgaGcReg(0x04), 2);
    // 24 sets bits 3 and 4, the VGA's code for XOR with the latches.
    setRasterOp(24);
    EXPECT_EQ(vgaGcReg(0x03), 24);
}

}  // namespace
