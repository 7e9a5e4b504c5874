// Keyboard service: the program's own handler on interrupt vector 9. It keeps the table of
// held keys, the table of released keys, a queue of typed characters and the three lock
// states with their LEDs; while Scroll Lock is on, key events go to the keyboard mouse
// first. The system's handler gets nothing while this one is installed.
#include "input/keyboard.h"

#include <cstring>

#include "input/keyboard_mouse.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "machine/pc.h"

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

bool keyboardInstalled = false;

namespace {

// Keyboard controller and interrupt controller ports.
constexpr uint16_t kDataPort = 0x60;
constexpr uint16_t kStatusPort = 0x64;
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kSetLeds = 0xED;

// BIOS data area: keyboard LED byte and the type-ahead buffer's head and tail pointers.
constexpr uint16_t kBiosLedByte = 0x97;
constexpr uint16_t kTypeAheadHead = 0x1A;
constexpr uint16_t kTypeAheadTail = 0x1C;

constexpr uint8_t kKeyLeftShift = 0x2A, kKeyRightShift = 0x36;
constexpr uint8_t kKeyCapsLock = 0x3A, kKeyNumLock = 0x45, kKeyScrollLock = 0x46;

constexpr uint8_t kNoChar = 0xFF;
// Characters are queued only while fewer than this many bytes wait; an extended key's
// second byte may then take the queue to its full 255.
constexpr uint8_t kQueueLimit = 254;

// Inside the handler the controller's status cannot change through interrupts, so the wait
// for it gives up after this many reads of the status port.
constexpr int kReadyPollLimit = 1000;

// The typed-character queue.
struct KeyBufferState {
    uint8_t bytes[255];
    uint8_t count;
    bool charsAvailable;
};
KeyBufferState KeyBuffer{};

uint8_t savedLedBits = 0;
InterruptHandler previousKeyboardVector = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------
// The controller
// ---------------------------------------------------------------------------------------

// Waits while the controller still holds a byte for the processor (status bit 0), until
// Esc is held. Every status read is a poll point, so outside the handler the pending byte
// is delivered and taken; inside the handler nothing is delivered, hence the bound.
void waitKeyboardReady() {
    for (int pass = 0; pass < kReadyPollLimit; ++pass) {
        if ((inp(kStatusPort) & 0x01) == 0 || KeyStateTable[kKeyEsc] != 0) return;
    }
}

static void sendLeds(uint8_t leds) {
    waitKeyboardReady();
    outp(kDataPort, kSetLeds);
    outp(kDataPort, leds);
}

static uint8_t lockLedByte() {
    return uint8_t((scrollLockOn ? 1 : 0) | (numLockOn ? 2 : 0) | (capsLockOn ? 4 : 0));
}

// ---------------------------------------------------------------------------------------
// The handler
// ---------------------------------------------------------------------------------------

static void queueCharacter(uint8_t key) {
    bool shifted = KeyStateTable[kKeyLeftShift] != 0 || KeyStateTable[kKeyRightShift] != 0;
    uint8_t c = shifted ? ShiftedKeyTable[key] : UnshiftedKeyTable[key];
    if (c == kNoChar || KeyBuffer.count >= kQueueLimit) return;
    KeyBuffer.bytes[KeyBuffer.count++] = c;
    if (c == 0) KeyBuffer.bytes[KeyBuffer.count++] = ExtendedKeyTable[key];
    KeyBuffer.charsAvailable = true;
}

// Lock states change when their key is let go; the handler consumes those release marks.
static void serviceLockKeys() {
    if (KeyReleasedTable[kKeyScrollLock] == 0 && KeyReleasedTable[kKeyNumLock] == 0 &&
        KeyReleasedTable[kKeyCapsLock] == 0)
        return;
    if (KeyReleasedTable[kKeyScrollLock]) scrollLockOn = !scrollLockOn;
    if (KeyReleasedTable[kKeyNumLock]) numLockOn = !numLockOn;
    if (KeyReleasedTable[kKeyCapsLock]) capsLockOn = !capsLockOn;
    KeyReleasedTable[kKeyScrollLock] = 0;
    KeyReleasedTable[kKeyNumLock] = 0;
    KeyReleasedTable[kKeyCapsLock] = 0;
    // The LED byte follows the command at once; a keyboard that does not take it leaves
    // the lock states changed all the same.
    waitKeyboardReady();
    outp(kDataPort, kSetLeds);
    outp(kDataPort, lockLedByte());
}

// One keyboard interrupt: one byte from the controller. Prefix bytes (0xE0, 0xE1) count
// as break codes of keys 0x60 and 0x61, so a grey key sets the entry of its base key.
static void keyboardHandler() {
    bool wasEnabled = interruptsEnabled();
    disableInterrupts();
    uint8_t byte = inp(kDataPort);
    bool make = byte < 0x80;
    uint8_t key = make ? byte : uint8_t(byte - 0x80);
    if (key != 0) {
        if (make) {
            KeyStateTable[key] = 1;
        } else {
            KeyStateTable[key] = 0;
            KeyReleasedTable[key] = 1;
        }
    }
    bool consumed = scrollLockOn && keyboardMouseKeyStep();
    if (!consumed) {
        kbdMouseSpeed = 0;
        if (make && key != 0) queueCharacter(key);
    }
    serviceLockKeys();
    if (wasEnabled) enableInterrupts();
    outp(kPicCommand, kEndOfInterrupt);
}

// ---------------------------------------------------------------------------------------
// Install and remove
// ---------------------------------------------------------------------------------------

void installKeyboard() {
    if (keyboardInstalled) return;
    savedLedBits = peekb(kBiosDataSegment, kBiosLedByte) & 0x07;
    std::memset(KeyStateTable, 0, sizeof KeyStateTable);
    std::memset(KeyReleasedTable, 0, sizeof KeyReleasedTable);
    scrollLockOn = numLockOn = capsLockOn = false;
    previousKeyboardVector = getVector(9);
    keyboardInstalled = true;
    setVector(9, keyboardHandler);
    sendLeds(0);
}

void removeKeyboard() {
    if (!keyboardInstalled) return;
    keyboardInstalled = false;
    // The handler stays on the vector meanwhile and takes the last key releases.
    delayMs(100, escHeld);
    // Nothing typed before or during the run is left for the system to hand out.
    pokew(kBiosDataSegment, kTypeAheadHead, peekw(kBiosDataSegment, kTypeAheadTail));
    setVector(9, previousKeyboardVector);
    sendLeds(savedLedBits);
}

// ---------------------------------------------------------------------------------------
// Typed characters
// ---------------------------------------------------------------------------------------

uint8_t readKeyChar() {
    if (!keyboardInstalled) return uint8_t(biosReadKey() & 0xFF);
    while (KeyBuffer.count == 0) pollPoint();
    // The handler appends at interrupt time; holding interrupts off for the removal keeps
    // an append from landing between the shift and the new count.
    bool wasEnabled = interruptsEnabled();
    disableInterrupts();
    uint8_t c = KeyBuffer.bytes[0];
    std::memmove(KeyBuffer.bytes, KeyBuffer.bytes + 1, KeyBuffer.count - 1);
    --KeyBuffer.count;
    if (KeyBuffer.count == 0) KeyBuffer.charsAvailable = false;
    if (wasEnabled) enableInterrupts();
    return c;
}

bool keyCharWaiting() {
    if (!keyboardInstalled) return biosKeyWaiting();
    return KeyBuffer.count > 0;
}
