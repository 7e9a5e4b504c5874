// The key state that the keyboard handler writes and the other services read: the tables
// of held and released keys, the lock states, the translation tables and the held-Esc
// test. Included by the input services and by any code that reads a key.
#pragma once

#include <cstdint>

extern uint8_t KeyStateTable[256];  // entries 1..255 used
extern uint8_t KeyReleasedTable[256];
extern const uint8_t UnshiftedKeyTable[256];
extern const uint8_t ShiftedKeyTable[256];
extern const uint8_t ExtendedKeyTable[256];
extern bool scrollLockOn, numLockOn, capsLockOn;

constexpr uint8_t kKeyEsc = 0x01, kKeyAlt = 0x38, kKeySpace = 0x39, kKeyUp = 0x48, kKeyLeft = 0x4B,
                  kKeyRight = 0x4D, kKeyDown = 0x50;

// Program start: publishes the tables (points the held-Esc test at the Esc entry).
void keyboardStartup();
bool escHeld();  // KeyStateTable[kKeyEsc] != 0
