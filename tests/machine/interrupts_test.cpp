// Interrupts at poll points: the timer chip and the system tick, the keyboard controller's
// bytes, prefixes, typematic repeat and LED command, the system keyboard handler and the
// BIOS keyboard service.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/scripted/scripted.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

// Drives the machine through time and key events and checks what the interrupts leave behind: tick
// counts, BIOS data words in segment 0x40, bytes taken from port 0x60 and end-of-interrupt counts.
// Interrupts are delivered inside a poll, so a test first queues an event or lets time pass, then
// polls, then looks. The Keyboard fixture puts a recording handler on vector 9 and the tests
// compare the vectors it fills. The last test keeps the system's own handler and reads the keys
// through the BIOS service instead. Each test starts from a freshly reset machine.
uint32_t dayCounter() { return uint32_t(peekw(0x40, 0x6C)) | uint32_t(peekw(0x40, 0x6E)) << 16; }

// The end is a deadline on the machine's clock, not a number of polls, so the loop relies on the
// clock moving on between polls.
void pollFor(uint64_t ns) {
    uint64_t end = machineNow() + ns;
    while (machineNow() < end) pollPoint();
}

// A machine reset does not touch this count. It can be compared with the machine's total ticks
// because a single test installs the hook.
int hookCalls = 0;
void countingHook() { ++hookCalls; }

TEST(Timer, ChannelZeroAtDivisor4096TicksAt291HzAndAdvancesTheDayCounter) {
    machineReset(MachineConfig{});
    EXPECT_EQ(timerChipDivisor(), 65536u);
    EXPECT_EQ(dayCounter(), 0x00012345u);
    // Hooked before the first poll, so the hook's count and the machine's tick total start
    // together.
    setVector(0x1C, countingHook);
    pollFor(1000000000ull);
    EXPECT_EQ(machineTimerTicks(), 18u) << "standard rate 18.2 Hz";
    // 0x36 selects channel 0 with the low byte sent first, then the high byte: 0x00 and 0x10 make
    // 0x1000, which is 4096.
    outp(0x43, 0x36);
    outp(0x40, 0x00);
    outp(0x40, 0x10);
    EXPECT_EQ(timerChipDivisor(), 4096u);
    uint64_t ticks0 = machineTimerTicks();
    uint32_t day0 = dayCounter();
    pollFor(10 * 1000000000ull);
    uint64_t ticks = machineTimerTicks() - ticks0;
    EXPECT_NEAR(double(ticks), 2913.0, 1.0);  // 1,193,182 / 4096 = 291.3 Hz
    EXPECT_EQ(dayCounter() - day0, ticks);
    EXPECT_EQ(uint64_t(hookCalls), machineTimerTicks());
    EXPECT_EQ(machineEoiCount(0), machineTimerTicks());
    // Divisor 0 is 65,536 again.
    outp(0x43, 0x36);
    outp(0x40, 0);
    outp(0x40, 0);
    EXPECT_EQ(timerChipDivisor(), 65536u);
}

TEST(Timer, DayCounterWrapsAtMidnightAndSetsTheFlag) {
    machineReset(MachineConfig{});
    // 0x001800AF is the last count of the day, so a single tick must take it to 0 and set the flag
    // at 0x40:0x70.
    pokew(0x40, 0x6C, 0x00AF);
    pokew(0x40, 0x6E, 0x0018);
    uint64_t t0 = machineTimerTicks();
    while (machineTimerTicks() == t0) pollPoint();
    EXPECT_EQ(dayCounter(), 0u);
    EXPECT_EQ(peekb(0x40, 0x70), 1);
}

TEST(Timer, TicksOwedWhileBusyAreAllDeliveredAtTheNextPollPoint) {
    machineReset(MachineConfig{});
    outp(0x43, 0x36);
    outp(0x40, 0x00);
    outp(0x40, 0x10);
    uint64_t t0 = machineTimerTicks();
    // Moves the host's clock directly, so the ticks fall due without being delivered.
    scriptedHost.waitUntil(scriptedHost.now() + 100 * 1000000ull);  // 100 ms without a poll point
    EXPECT_EQ(machineTimerTicks(), t0);
    disableInterrupts();
    pollPoint();
    EXPECT_EQ(machineTimerTicks(), t0) << "nothing is delivered with interrupts off";
    enableInterrupts();
    pollPoint();
    // 0.1 s times 291.3 is 29.13, so 29 whole ticks arrive in a single poll.
    EXPECT_EQ(machineTimerTicks() - t0, 29u);  // 100 ms at 291.3 Hz
}

// ---------------------------------------------------------------------------------------
// Keyboard controller
// ---------------------------------------------------------------------------------------
std::vector<uint8_t> bytes;
std::vector<uint64_t> times;
std::vector<uint8_t> statusAfterRead;

// The data port is read before the status port, so the recorded bit shows whether that read
// emptied the controller.
void recordingHandler() {
    uint8_t b = inp(0x60);
    bytes.push_back(b);
    times.push_back(machineNow());
    statusAfterRead.push_back(inp(0x64) & 1);
    outp(0x20, 0x20);
}

class Keyboard : public ::testing::Test {
protected:
    // The handler is a plain function and records into file-level vectors, so they are cleared
    // here to keep one test's bytes out of the next.
    void SetUp() override {
        machineReset(MachineConfig{});
        bytes.clear();
        times.clear();
        statusAfterRead.clear();
        setVector(9, recordingHandler);
    }
};

// A key with a prefix carries it in the high byte, as 0xE048 for E0 48. A release sets bit 7 of
// the last byte; Pause sends its whole sequence on the press and nothing on release.
struct KeyCase {
    uint16_t key;
    std::vector<uint8_t> press, release;
};

TEST_F(Keyboard, KeysSendTheirSetOneSequences) {
    const KeyCase cases[] = {
        {0x1E, {0x1E}, {0x9E}},
        {keyByName("GreyUp"), {0xE0, 0x48}, {0xE0, 0xC8}},
        {keyByName("GreyLeft"), {0xE0, 0x4B}, {0xE0, 0xCB}},
        {keyByName("RAlt"), {0xE0, 0x38}, {0xE0, 0xB8}},
        {keyByName("Pause"), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
    };
    for (const KeyCase& c : cases) {
        bytes.clear();
        keyboardKeyEvent(c.key, true);
        // 20 ms is enough for the six bytes of Pause and ends long before the first repeat at 500
        // ms.
        pollFor(20 * 1000000ull);
        EXPECT_EQ(bytes, c.press) << std::hex << c.key;
        EXPECT_TRUE(keyboardKeyHeld(c.key));
        bytes.clear();
        keyboardKeyEvent(c.key, false);
        pollFor(20 * 1000000ull);
        EXPECT_EQ(bytes, c.release) << std::hex << c.key;
    }
}

TEST_F(Keyboard, EachByteIsAnInterruptOfItsOwnAndStatusClearsWhenRead) {
    keyboardKeyEvent(0xE048, true);
    pollFor(10 * 1000000ull);
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_GE(times[1] - times[0], 1000000u);
    EXPECT_EQ(statusAfterRead, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(machineEoiCount(1), 2u);
    // Without a read the status port keeps reporting the byte.
    setVector(9, [] { outp(0x20, 0x20); });
    keyboardKeyEvent(0xE048, false);
    pollFor(10 * 1000000ull);
    // The handler left both bytes unread, so C8 has taken the place of E0 in the data port.
    EXPECT_EQ(inp(0x64) & 1, 1);
    EXPECT_EQ(inp(0x60), 0xC8);
    EXPECT_EQ(inp(0x64) & 1, 0);
}

// Each of the two bytes written to port 0x60 is answered by 0xFA, which comes back through this
// same handler. The answers are recorded but are not 0x46, so they send no further command.
void ledCommandHandler() {
    uint8_t b = inp(0x60);
    bytes.push_back(b);
    if (b == 0x46) {  // Scroll Lock: switch its light on
        outp(0x60, 0xED);
        outp(0x60, 0x01);
    }
    outp(0x20, 0x20);
}

TEST_F(Keyboard, LedCommandIsAnsweredByTwoAcknowledgeBytes) {
    setVector(9, ledCommandHandler);
    keyboardKeyEvent(0x46, true);
    pollFor(20 * 1000000ull);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x46, 0xFA, 0xFA}));
    EXPECT_EQ(keyboardLeds(), 1);
    EXPECT_EQ(scriptedHostRecord().leds, 1);
}

TEST_F(Keyboard, HeldKeyRepeatsAtTheTypematicRateUntilReleasedOrAnotherKey) {
    keyboardKeyEvent(0x48, true);
    pollFor(1000 * 1000000ull);
    // The make at once, then repeats at 500 ms and every 91.7 ms: 500, 592, 684, 775, 867, 959.
    EXPECT_EQ(bytes, std::vector<uint8_t>(7, 0x48));
    EXPECT_NEAR(double(times[1] - times[0]), 500e6, 1e6);
    EXPECT_NEAR(double(times[2] - times[1]), 1e9 / 10.9, 1e6);
    bytes.clear();
    keyboardKeyEvent(0xE04D, true);  // another key: only it repeats now
    // In 600 ms the pair is sent at 0, 500 and 592 ms; the next would be due at about 683.
    pollFor(600 * 1000000ull);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0, 0x4D, 0xE0, 0x4D, 0xE0, 0x4D}));
    bytes.clear();
    keyboardKeyEvent(0xE04D, false);
    // 0x48 is still down here, yet it does not take up repeating again.
    pollFor(600 * 1000000ull);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0, 0xCD}));
    bytes.clear();
    // Only 0x48 is still held, so only its release byte is sent.
    keyboardReleaseAll();
    pollFor(20 * 1000000ull);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xC8}));
    EXPECT_FALSE(keyboardKeyHeld(0x48));
}

TEST_F(Keyboard, TheKeyboardBufferHoldsSixtyFourBytes) {
    disableInterrupts();
    // 40 keys of two bytes each are 80 bytes. With interrupts off nothing drains them, so 16 are
    // lost.
    for (uint16_t k = 0x10; k < 0x10 + 40; ++k) keyboardKeyEvent(uint16_t(0xE000 | k), true);
    enableInterrupts();
    pollFor(200 * 1000000ull);
    EXPECT_EQ(bytes.size(), 64u);
}

TEST(SystemKeyboard, FillsTheTypeAheadBufferReadByTheBios) {
    machineReset(MachineConfig{});
    EXPECT_FALSE(biosKeyWaiting());
    keyboardKeyEvent(0x1E, true);  // a
    keyboardKeyEvent(0x1E, false);
    keyboardKeyEvent(0x2A, true);  // Shift + a
    keyboardKeyEvent(0x1E, true);
    keyboardKeyEvent(0x1E, false);
    keyboardKeyEvent(0x2A, false);
    keyboardKeyEvent(0xE048, true);  // grey Up
    keyboardKeyEvent(0xE048, false);
    // The scan code is in the high byte and the character in the low one: 0x1E with 0x61 for a,
    // 0x41 for A, and 0 for the arrow key.
    EXPECT_EQ(biosReadKey(), 0x1E61);
    EXPECT_EQ(biosReadKey(), 0x1E41);
    EXPECT_EQ(biosReadKey(), 0x4800);
    EXPECT_FALSE(biosKeyWaiting());
    // Equal head and tail pointers mean an empty buffer.
    EXPECT_EQ(peekw(0x40, 0x1A), peekw(0x40, 0x1C));
    keyboardKeyEvent(0x3A, true);  // Caps Lock: its light and the BIOS LED byte
    keyboardKeyEvent(0x3A, false);
    pollFor(20 * 1000000ull);
    EXPECT_EQ(peekb(0x40, 0x97) & 7, 4);
    EXPECT_EQ(keyboardLeds(), 4);
}

}  // namespace
