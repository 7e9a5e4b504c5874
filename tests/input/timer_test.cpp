// The timer service on the machine's virtual clock: the fast tick, the gated callback with
// its owed calls, delays on both paths and the standard clock across install and removal.
#include <gtest/gtest.h>

#include <vector>

#include "input/keyboard.h"
#include "input/timer.h"
#include "input_test_util.h"

namespace {

// Shared by the tests of the fixture, so SetUp empties it. An entry is the fast tick of one call,
// which lets a test check spacing as well as number.
std::vector<uint32_t> callTicks;
void recordCall() { callTicks.push_back(fastTicks); }

class Timer : public ::testing::Test {
protected:
    void SetUp() override {
        freshMachine();
        callTicks.clear();
        installTimer();
    }
    void TearDown() override { removeTimer(); }
};

TEST_F(Timer, InstallProgramsTheChipAndDerivesItsValues) {
    // The chip divides 1193182 Hz by 4096, which gives 291.3 ticks a second. 65536 / 4096 = 16
    // fast ticks make one standard tick, and 1000 / 291.3 = 3.4 ms is cut to 3.
    EXPECT_EQ(timerChipDivisor(), 4096u);
    EXPECT_EQ(ticksPerStandardTick, 16);
    EXPECT_EQ(callbackDivider, 16);
    EXPECT_EQ(msPerTick, 3);
    EXPECT_TRUE(timerCallbackEnabled);
    uint32_t before = fastTicks;
    runFor(1000);
    uint32_t perSecond = fastTicks - before;
    EXPECT_GE(perSecond, 290u);
    EXPECT_LE(perSecond, 292u);
}

TEST_F(Timer, CallbackRunsAtTheStandardRate) {
    setTimerCallback(recordCall);
    runFor(10000);
    EXPECT_GE(callTicks.size(), 181u);
    EXPECT_LE(callTicks.size(), 183u);
    for (uint32_t t : callTicks) ASSERT_EQ(t % 16, 0u);
    EXPECT_EQ(pendingCallbacks, 0);
}

TEST_F(Timer, OwedCallsCaughtUpOnePerTickAfterTheGateOpens) {
    setTimerCallback(recordCall);
    timerCallbackEnabled = false;
    runFor(2000);
    EXPECT_TRUE(callTicks.empty()) << "none while the gate is shut";
    // Two seconds hold about 36 standard ticks. The count has to be read before the gate opens, as
    // the catching up uses it up.
    uint8_t owed = pendingCallbacks;
    EXPECT_GE(owed, 35);
    EXPECT_LE(owed, 37);
    timerCallbackEnabled = true;
    // Half a second is about 145 fast ticks, room for some 36 owed calls at one per tick and the 9
    // or so that fall due meanwhile.
    runFor(500);
    ASSERT_GE(callTicks.size(), size_t(owed));
    for (size_t i = 1; i < owed; ++i) ASSERT_EQ(callTicks[i], callTicks[i - 1] + 1) << i;
    EXPECT_EQ(pendingCallbacks, 0);
}

TEST_F(Timer, OwedCountWrapsAt256) {
    setTimerCallback(recordCall);
    timerCallbackEnabled = false;
    uint32_t start = fastTicks;
    runFor(15000);
    // Counts the multiples of 16 passed, which (fastTicks - start) / 16 could miss by one: from 15
    // to 17 this gives 1, not 0. In 15 s there are about 273, and the byte then holds 273 - 256 =
    // 17.
    uint32_t triggers = fastTicks / 16 - start / 16;
    ASSERT_GT(triggers, 256u);
    EXPECT_EQ(pendingCallbacks, uint8_t(triggers));
}

TEST_F(Timer, ClearedCallbackMakesNoCallsAndKeepsTheCount) {
    setTimerCallback(recordCall);
    timerCallbackEnabled = false;
    runFor(1000);
    uint8_t owed = pendingCallbacks;
    ASSERT_GT(owed, 0);
    clearTimerCallback();
    timerCallbackEnabled = true;
    runFor(1000);
    EXPECT_TRUE(callTicks.empty());
    // About 18 triggers came in this second with the gate open, yet without a callback they
    // neither add to the count nor pay it off.
    EXPECT_EQ(pendingCallbacks, owed);
    setTimerCallback(recordCall);
    runFor(1000);
    EXPECT_GE(callTicks.size(), size_t(owed));
    EXPECT_EQ(pendingCallbacks, 0);
}

TEST_F(Timer, CallbackSetWhileShutWaitsForTheGate) {
    timerCallbackEnabled = false;
    setTimerCallback(recordCall);
    runFor(300);
    EXPECT_TRUE(callTicks.empty());
    timerCallbackEnabled = true;
    // 50 ms is about 14 fast ticks, fewer than the 16 between triggers, so a new trigger may not
    // come in time: the calls owed from the shut time have to be made.
    runFor(50);
    EXPECT_FALSE(callTicks.empty());
}

TEST_F(Timer, DelayCountsFastTicksAndStopsOnEsc) {
    struct Case {
        uint16_t ms;
        uint32_t ticks;
    } cases[] = {{100, 33}, {2, 0}, {3, 1}, {10, 3}};
    // Whole ticks of 3 ms, rounded down: 100 / 3 = 33, and 2 ms is no tick at all.
    for (const Case& c : cases) {
        uint32_t before = fastTicks;
        delayMs(c.ms);
        EXPECT_EQ(fastTicks - before, c.ticks) << c.ms << " ms";
    }
    KeyStateTable[kKeyEsc] = 1;
    uint32_t before = fastTicks;
    // Not one tick may pass, so the stop test has to come before the first wait.
    delayMs(1000, escHeld);
    EXPECT_EQ(fastTicks, before) << "Esc held ends the delay";
    KeyStateTable[kKeyEsc] = 0;
}

// The stop test is the caller's: a delay given none runs its time with Esc held.
TEST_F(Timer, DelayWithoutAStopTestIgnoresEsc) {
    KeyStateTable[kKeyEsc] = 1;
    uint32_t before = fastTicks;
    delayMs(10);
    EXPECT_EQ(fastTicks - before, 3u);
    KeyStateTable[kKeyEsc] = 0;
}

TEST_F(Timer, DelayWithInterruptsOffReturnsAtOnce) {
    // With interrupts off fastTicks stands still, and a delay that waited for it would never end.
    disableInterrupts();
    uint32_t before = fastTicks;
    delayMs(100);
    enableInterrupts();
    EXPECT_EQ(fastTicks, before);
}

TEST(TimerNotInstalled, DelayCountsStandardTicksAndIgnoresEsc) {
    freshMachine();
    KeyStateTable[kKeyEsc] = 1;
    uint16_t before = standardTicks();
    delayMs(100);
    // A standard tick lasts about 55 ms, so 100 ms holds 1 whole tick and 1000 ms holds 18. The
    // cast keeps the difference right when the 16-bit counter wraps.
    EXPECT_EQ(uint16_t(standardTicks() - before), 1);
    before = standardTicks();
    delayMs(1000);
    EXPECT_EQ(uint16_t(standardTicks() - before), 18);
    KeyStateTable[kKeyEsc] = 0;
}

// 18.2 standard ticks per second whether or not the service is installed: the counter is
// loaded from the day counter and written back.
TEST(TimerClock, StandardTicksContinuousAcrossInstallAndRemove) {
    freshMachine();
    setDayCounter(0x0001FFF0);  // the low word wraps while installed
    uint64_t t0 = machineNow();
    uint32_t day0 = dayCounter();
    uint16_t st0 = standardTicks();
    runFor(3000);
    installTimer();
    runFor(6000);
    removeTimer();
    runFor(3000);
    double seconds = double(machineNow() - t0) / 1e9;
    int expected = int(seconds * 1193182.0 / 65536.0);
    int counted = uint16_t(standardTicks() - st0);
    EXPECT_NEAR(counted, expected, 2);
    // The whole day counter, high word included, kept in step.
    EXPECT_NEAR(double(dayCounter() - day0), expected, 2);
    EXPECT_EQ(peekb(kBiosDataSegment, 0x70), 0) << "no midnight passed";
    EXPECT_EQ(timerChipDivisor(), 65536u);
}

TEST(TimerClock, MidnightWhileInstalledWrapsTheDayCounter) {
    freshMachine();
    setDayCounter(0x1800B0 - 10);
    installTimer();
    runFor(2000);  // about 36 standard ticks: midnight passes after 10
    uint16_t st = standardTicks();
    removeTimer();
    uint32_t day = dayCounter();
    EXPECT_LT(day, 0x1800B0u);
    EXPECT_GE(day, 25u);
    EXPECT_LE(day, 28u);
    // The standard tick count runs on past midnight while the day counter wraps: if 36 ticks pass
    // from 0x1800A6, the day counter ends at 26 and st at 0xCA, the low word of 26 + 0x1800B0.
    EXPECT_EQ(uint16_t(day + 0x1800B0), st) << "the same tick count, wrapped at midnight";
    // The BIOS midnight flag, which has to be set even when the day ends with the service
    // installed.
    EXPECT_NE(peekb(kBiosDataSegment, 0x70), 0);
}

TEST(TimerRemove, RestoresTheHookAndTheStandardRate) {
    freshMachine();
    InterruptHandler systemHook = getVector(0x1C);
    installTimer();
    EXPECT_NE(getVector(0x1C), systemHook);
    installTimer();  // installing twice keeps the system's hook for the removal
    removeTimer();
    EXPECT_FALSE(timerInstalled);
    EXPECT_EQ(getVector(0x1C), systemHook);
    EXPECT_EQ(timerChipDivisor(), 65536u);
    uint32_t ticks = fastTicks;
    runFor(500);
    EXPECT_EQ(fastTicks, ticks) << "the handler is off the vector";
    removeTimer();  // does nothing
    EXPECT_EQ(getVector(0x1C), systemHook);
}

}  // namespace
