// The key state that the keyboard handler writes and the other services read: the tables
// of held and released keys, the lock states, the translation tables and the held-Esc
// test. Included by the input services and by any code that reads a key.
#pragma once

#include <cstdint>

// By set-1 key number (entries 1..255 used): 1 while the key is held; 1 once it was let go,
// until the reader that takes the release clears it.
extern uint8_t KeyStateTable[256];
extern uint8_t KeyReleasedTable[256];
// The character a key types, without and with Shift: 0xFF none, 0 an extended key whose
// second byte is its entry of ExtendedKeyTable.
extern const uint8_t UnshiftedKeyTable[256];
extern const uint8_t ShiftedKeyTable[256];
extern const uint8_t ExtendedKeyTable[256];
// The lock states, changed when their key is let go; shown by the keyboard's LEDs.
extern bool scrollLockOn, numLockOn, capsLockOn;

constexpr uint8_t kKeyEsc = 0x01, kKeyAlt = 0x38, kKeySpace = 0x39, kKeyUp = 0x48, kKeyLeft = 0x4B,
                  kKeyRight = 0x4D, kKeyDown = 0x50;

// Program start: clears both key tables and points the held-Esc test at the Esc entry.
void keyboardStartup();
// Whether Esc is held (KeyStateTable[kKeyEsc] != 0), the program's stop signal that every
// waiting loop polls; false before keyboardStartup.
bool escHeld();
