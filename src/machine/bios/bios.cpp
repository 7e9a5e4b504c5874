// The BIOS: its power-on (vectors and data area), the system's tick handler on vector 8,
// and the video service INT 10h (mode set, DAC block load).
#include <algorithm>
#include <ctime>

#include "machine/bios/bios.h"
#include "machine/core.h"
#include "machine/devices/device.h"
#include "machine/services.h"

namespace {

constexpr uint32_t kDayLength = 0x1800B0;  // ticks in 24 hours at the standard rate

uint8_t* biosData() { return conventionalMemory() + 0x400; }

void systemTimerHook() {}

// Vector 8's default: the day counter at 0040:006C (which wraps at midnight and sets the
// flag at 0040:0070), then the user hook at vector 0x1C, then the end of interrupt.
void systemTickHandler() {
    uint8_t* bda = biosData();
    uint32_t day = uint32_t(bda[0x6C]) | uint32_t(bda[0x6D]) << 8 | uint32_t(bda[0x6E]) << 16 |
                   uint32_t(bda[0x6F]) << 24;
    if (++day >= kDayLength) {
        day = 0;
        bda[0x70] = 1;
    }
    for (int i = 0; i < 4; ++i) bda[0x6C + i] = uint8_t(day >> (8 * i));
    if (InterruptHandler hook = getVector(0x1C)) hook();
    outp(0x20, 0x20);
}

uint32_t powerOnDayCounter(bool virtualClock) {
    if (virtualClock) return 0x00012345;
    // The standard library's local time (the program has one thread): every system has it.
    const time_t t = std::time(nullptr);
    const std::tm local = *std::localtime(&t);
    uint64_t seconds =
        uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
    return uint32_t(std::min<uint64_t>(seconds * kTimerInputHz / 65536, kDayLength - 1));
}

}  // namespace

void biosReset(bool virtualClock) {
    setVector(8, systemTickHandler);
    setVector(9, systemKeyboardHandler);
    setVector(0x1C, systemTimerHook);
    uint8_t* bda = biosData();
    uint32_t day = powerOnDayCounter(virtualClock);
    for (int i = 0; i < 4; ++i) bda[0x6C + i] = uint8_t(day >> (8 * i));
    bda[0x49] = 3;
    bda[0x4A] = 80;
    biosKeyboardReset();
}

// ---------------------------------------------------------------------------------------
// Video service
// ---------------------------------------------------------------------------------------
// Bit 7 of the mode keeps display memory as it is. Mode 3 clears the text screen to grey
// spaces and homes the cursor of page 0.
void biosSetMode(uint8_t mode) {
    const bool keepMemory = mode & 0x80;
    mode &= 0x7F;
    if (mode != 0x13 && mode != 3) return;
    vgaSetMode(mode, keepMemory);
    uint8_t* bda = biosData();
    if (mode == 0x13) {
        bda[0x49] = 0x13;
        machineHost().displayMode(true);
        return;
    }
    if (!keepMemory) {
        uint8_t* text = realPtr(kTextSegment, 0);
        for (int i = 0; i < 0x8000; i += 2) text[i] = ' ', text[i + 1] = 0x07;
    }
    bda[0x49] = 3;
    bda[0x4A] = 80;
    bda[0x50] = bda[0x51] = 0;
    machineHost().displayMode(false);
}

// A table that does not lie wholly in conventional memory loads nothing.
void biosSetDacBlock(uint16_t first, uint16_t count, FarAddr table) {
    uint32_t lin = table.linear();
    uint32_t bytes = uint32_t(count) * 3;
    if (count == 0 || lin >= kConventionalTop || bytes > kConventionalTop - lin) return;
    vgaLoadDac(first, count, conventionalMemory() + lin);
}
