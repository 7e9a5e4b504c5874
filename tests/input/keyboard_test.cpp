// The keyboard handler fed by the machine's keyboard: key tables, typed characters, lock
// keys with their LEDs, the queue's limit, the BIOS path and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/scripted/scripted.h"
#include "input/keyboard.h"
#include "input/timer.h"
#include "input_test_util.h"

namespace {

// Each test of this fixture starts on a freshly reset machine with the handler installed. Keys go
// in through keyboardKeyEvent, runFor passes virtual time until their bytes have reached the
// handler, and the outcome is read from KeyStateTable, KeyReleasedTable, the LEDs or the character
// queue.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        freshMachine();
        installKeyboard();
        runFor(50);  // the LED command's acknowledgement
        // A release mark stays set until someone clears it, and the acknowledgement byte 0xFA has
        // just left one at 0xFA & 0x7F = 0x7A. Tests that expect a mark to be 0 or 1 need a clean
        // table.
        for (int k = 0; k < 256; ++k) KeyReleasedTable[k] = 0;
    }
    void TearDown() override { removeKeyboard(); }
};

TEST(KeyboardStartup, TablesReadableAndEscTestPublished) {
    freshMachine();
    for (int k = 1; k < 256; ++k) ASSERT_EQ(KeyStateTable[k], 0) << k;
    EXPECT_FALSE(escHeld());
    // The entry is written by hand because no handler is installed here: escHeld has to follow the
    // table itself.
    KeyStateTable[kKeyEsc] = 1;
    EXPECT_TRUE(escHeld());
    KeyStateTable[kKeyEsc] = 0;
    EXPECT_FALSE(keyboardInstalled);
}

TEST_F(Keyboard, HeldKeyRepeatsAndQueuesOneCharacterPerRepeat) {
    keyboardKeyEvent(keyByName("A"), true);
    runFor(2000);
    EXPECT_EQ(KeyStateTable[0x1E], 1);
    keyboardKeyEvent(keyByName("A"), false);
    runFor(50);
    EXPECT_EQ(KeyStateTable[0x1E], 0);
    EXPECT_EQ(KeyReleasedTable[0x1E], 1);
    // The number of repeats depends on the keyboard's delay and rate, so only a minimum is asked
    // for; the comparison with a string of equal length then proves that no other character got
    // in.
    std::string typed = drainKeys();
    EXPECT_GE(typed.size(), 5u) << "typematic repeats queue characters";
    EXPECT_EQ(typed, std::string(typed.size(), 'a'));
}

// The state of Shift counts at each repeat, not at the first press. The queue must therefore hold
// a run of Q followed by a run of q, with at least one of each and no mixing after the first q.
TEST_F(Keyboard, ShiftChosenAtEachMakeCode) {
    keyboardKeyEvent(keyByName("LShift"), true);
    runFor(20);
    keyboardKeyEvent(keyByName("Q"), true);
    runFor(1500);
    keyboardKeyEvent(keyByName("LShift"), false);  // Q goes on repeating
    runFor(1500);
    keyboardKeyEvent(keyByName("Q"), false);
    runFor(50);
    std::string typed = drainKeys();
    size_t firstLower = typed.find('q');
    ASSERT_NE(firstLower, std::string::npos) << typed;
    ASSERT_GT(firstLower, 0u) << typed;
    EXPECT_EQ(typed.substr(0, firstLower), std::string(firstLower, 'Q'));
    EXPECT_EQ(typed.substr(firstLower), std::string(typed.size() - firstLower, 'q'));
}

// Each key of the main block typed once without and once with Shift.
TEST_F(Keyboard, TranslationTablesThroughTheHandler) {
    std::string plain, shifted;
    // Scan codes 0x02 to 0x39 are 56 keys; without the four modifiers, 52 characters are expected
    // in each string, in scan code order. Draining after each tap keeps the plain and the shifted
    // character apart.
    for (uint16_t k = 0x02; k <= 0x39; ++k) {
        if (k == 0x1D || k == 0x2A || k == 0x36 || k == 0x38) continue;  // Ctrl, Shifts, Alt
        tapKey(k);
        plain += drainKeys();
        // This is the right Shift; the test of the extended keys uses the left one, 0x2A.
        keyboardKeyEvent(0x36, true);
        runFor(20);
        tapKey(k);
        keyboardKeyEvent(0x36, false);
        runFor(20);
        shifted += drainKeys();
    }
    EXPECT_EQ(plain, std::string("1234567890-=\b\tqwertyuiop[]\rasdfghjkl;'`\\zxcvbnm,./* "));
    // Backspace, Tab, Enter, the * of key 0x37 and Space are the same with Shift as without.
    EXPECT_EQ(shifted, std::string("!@#$%^&*()_+\b\tQWERTYUIOP{}\rASDFGHJKL:\"~|ZXCVBNM<>?* "));
}

TEST_F(Keyboard, ExtendedKeysQueueZeroAndTheirCode) {
    struct Case {
        const char* name;
        // The length is given with each literal because the first byte is 0, which would otherwise
        // end the string at once. F11 and F12 give two zeros, so they cannot be told apart in the
        // queue.
        std::string bytes;
    } cases[] = {
        {"F1", std::string("\0\x3B", 2)}, {"F10", std::string("\0\x44", 2)},
        {"Up", std::string("\0\x48", 2)}, {"GreyUp", std::string("\0\x48", 2)},
        {"F11", std::string("\0\0", 2)},  {"F12", std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        tapKey(keyByName(c.name));
        EXPECT_EQ(drainKeys(), c.bytes) << c.name;
        // Shift changes nothing for these keys.
        keyboardKeyEvent(0x2A, true);
        runFor(20);
        tapKey(keyByName(c.name));
        keyboardKeyEvent(0x2A, false);
        runFor(20);
        EXPECT_EQ(drainKeys(), c.bytes) << "Shift+" << c.name;
    }
}

// A grey key shares its table entry with the key that has the same code without the prefix, so a
// program that watches 0x48 sees either Up key, and one that watches 0x38 either Alt.
TEST_F(Keyboard, GreyKeysSetTheEntriesOfTheirBaseKeys) {
    struct Case {
        const char* name;
        uint8_t entry;
    } cases[] = {{"GreyUp", 0x48},
                 {"GreyDown", 0x50},
                 {"GreyLeft", 0x4B},
                 {"GreyRight", 0x4D},
                 {"RAlt", 0x38}};
    for (const Case& c : cases) {
        keyboardKeyEvent(keyByName(c.name), true);
        runFor(20);
        EXPECT_EQ(KeyStateTable[c.entry], 1) << c.name;
        keyboardKeyEvent(keyByName(c.name), false);
        runFor(20);
        EXPECT_EQ(KeyStateTable[c.entry], 0) << c.name;
        EXPECT_EQ(KeyReleasedTable[c.entry], 1) << c.name;
        // The 0xE0 prefix itself counts as a release of key 0x60.
        EXPECT_EQ(KeyReleasedTable[0x60], 1) << c.name;
    }
    drainKeys();
}

TEST_F(Keyboard, LockStatesChangeOnReleaseAndSendTheLeds) {
    keyboardKeyEvent(keyByName("CapsLock"), true);
    runFor(50);
    EXPECT_FALSE(capsLockOn) << "nothing changes on the press";
    keyboardKeyEvent(keyByName("CapsLock"), false);
    runFor(50);
    EXPECT_TRUE(capsLockOn);
    // The LED bits are 1 for Scroll Lock, 2 for Num Lock and 4 for Caps Lock. The values below
    // follow from that: 4, then 4 + 2 = 6, then 6 + 1 = 7, then 7 - 4 = 3.
    EXPECT_EQ(keyboardLeds(), 4);
    EXPECT_EQ(KeyReleasedTable[0x3A], 0) << "the handler consumes lock releases";
    EXPECT_EQ(KeyReleasedTable[0x7A], 1) << "the 0xFA acknowledgement reads as key 0x7A";

    tapKey(keyByName("NumLock"));
    EXPECT_TRUE(numLockOn);
    EXPECT_EQ(keyboardLeds(), 6);
    tapKey(keyByName("ScrollLock"));
    EXPECT_TRUE(scrollLockOn);
    EXPECT_EQ(keyboardLeds(), 7);
    tapKey(keyByName("CapsLock"));
    EXPECT_FALSE(capsLockOn);
    EXPECT_EQ(keyboardLeds(), 3);

    // Caps Lock changes no letters.
    tapKey(keyByName("CapsLock"));
    tapKey(keyByName("ScrollLock"));  // Scroll Lock off: characters are queued again
    drainKeys();
    // Caps Lock is on at this point, the LEDs having gone from 3 to 7 and then to 6, and still the
    // letter comes out small.
    tapKey(keyByName("A"));
    EXPECT_EQ(drainKeys(), "a");
}

TEST_F(Keyboard, PauseTogglesNumLock) {
    // The sequence of Pause contains 45 and C5, the press and release codes of Num Lock, and locks
    // change on the release; hence the LED value 2.
    tapKey(keyByName("Pause"));
    EXPECT_TRUE(numLockOn);
    EXPECT_EQ(keyboardLeds(), 2);
    EXPECT_EQ(drainKeys(), "") << "E1 1D 45 E1 9D C5: Ctrl and Num Lock give no character";
}

TEST_F(Keyboard, FullQueueDropsCharactersButKeepsTables) {
    for (int i = 0; i < 253; ++i) tapKey(keyByName("A"), 5);
    tapKey(keyByName("F1"), 5);  // 253 + 2 = 255
    tapKey(keyByName("B"), 5);   // dropped
    keyboardKeyEvent(keyByName("C"), true);
    runFor(20);
    EXPECT_EQ(KeyStateTable[0x2E], 1) << "tables still follow the keys";
    keyboardKeyEvent(keyByName("C"), false);
    runFor(20);
    std::string typed = drainKeys();
    ASSERT_EQ(typed.size(), 255u);
    EXPECT_EQ(typed.substr(0, 253), std::string(253, 'a'));
    EXPECT_EQ(typed.substr(253), std::string("\0\x3B", 2));
    EXPECT_FALSE(keyCharWaiting());
    // At 254 waiting bytes an extended key is dropped whole.
    for (int i = 0; i < 254; ++i) tapKey(keyByName("A"), 5);
    // One byte is still free, since 254 + 2 would pass the limit of 255. Queuing the 0 alone would
    // make a reader take the next character for a key code.
    tapKey(keyByName("F1"), 5);
    EXPECT_EQ(drainKeys(), std::string(254, 'a'));
}

TEST_F(Keyboard, ReadKeyCharWaitsForATypedKey) {
    EXPECT_FALSE(keyCharWaiting());
    // A key pressed later in virtual time: readKeyChar polls until it arrives.
    keyboardKeyEvent(keyByName("Z"), true);
    EXPECT_EQ(readKeyChar(), 'z');
    keyboardKeyEvent(keyByName("Z"), false);
    runFor(20);
}

// Without installKeyboard the same two calls, keyCharWaiting and readKeyChar, work on the system's
// type-ahead buffer. An extended key then gives a single 0, where the installed handler queues two
// bytes.
TEST(KeyboardBios, NotInstalledCharactersComeFromTheBios) {
    freshMachine();
    EXPECT_FALSE(keyCharWaiting());
    tapKey(keyByName("A"));
    EXPECT_TRUE(keyCharWaiting());
    EXPECT_EQ(readKeyChar(), 'a');
    tapKey(keyByName("F1"));
    EXPECT_EQ(readKeyChar(), 0) << "the key code of an extended key is not returned";
    EXPECT_FALSE(keyCharWaiting());
    EXPECT_EQ(KeyStateTable[0x1E], 0) << "the tables are the handler's alone";
}

TEST(KeyboardRemove, RestoresVectorLedsAndEmptiesTypeAhead) {
    freshMachine();
    installTimer();
    // The low bits of this BIOS byte hold the LED state in the order keyboardLeds uses. Installing
    // starts from LEDs 0, and removal must bring back 0x02 out of the 0x42 stored here, leaving
    // the unrelated bit out of the LED command.
    pokeb(kBiosDataSegment, 0x97, 0x02 | 0x40);  // Num Lock LED on, plus an unrelated bit
    InterruptHandler systemHandler = getVector(9);
    tapKey(keyByName("A"));  // into the system's type-ahead buffer
    ASSERT_TRUE(biosKeyWaiting());
    installKeyboard();
    EXPECT_NE(getVector(9), systemHandler);
    runFor(50);
    EXPECT_EQ(keyboardLeds(), 0);
    tapKey(keyByName("ScrollLock"));
    EXPECT_EQ(keyboardLeds(), 1);
    removeKeyboard();
    EXPECT_FALSE(keyboardInstalled);
    EXPECT_EQ(getVector(9), systemHandler);
    runFor(50);
    EXPECT_EQ(keyboardLeds(), 0x02);
    // These words are the head and tail of the BIOS keyboard buffer; equal means empty. The A
    // typed before the installation must be gone too.
    EXPECT_EQ(peekw(kBiosDataSegment, 0x1A), peekw(kBiosDataSegment, 0x1C));
    EXPECT_FALSE(biosKeyWaiting());
    EXPECT_FALSE(keyCharWaiting());
    removeKeyboard();  // a second removal does nothing
    EXPECT_EQ(getVector(9), systemHandler);
    removeTimer();
}

// The last key releases still reach the handler during the removal's wait.
TEST(KeyboardRemove, ReleasesDuringTheFinalDelayAreRecorded) {
    freshMachine();
    installTimer();
    installKeyboard();
    keyboardKeyEvent(keyByName("Space"), true);
    runFor(50);
    ASSERT_EQ(KeyStateTable[kKeySpace], 1);
    keyboardKeyEvent(keyByName("Space"), false);  // arrives during delayMs(100)
    // No time has passed since the release, so its byte is still on the way. If the vector were
    // given back before the wait, the handler would miss it and the entry for Space would stay 1.
    removeKeyboard();
    EXPECT_EQ(KeyStateTable[kKeySpace], 0);
    removeTimer();
}

}  // namespace
