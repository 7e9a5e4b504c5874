// Keyboard service: the vector-9 handler, key tables, character queue and lock keys.
#pragma once

#include <cstdint>

extern uint8_t KeyStateTable[256];  // entries 1..255 used
extern uint8_t KeyReleasedTable[256];
extern const uint8_t UnshiftedKeyTable[256];
extern const uint8_t ShiftedKeyTable[256];
extern const uint8_t ExtendedKeyTable[256];
extern bool scrollLockOn, numLockOn, capsLockOn;
extern bool keyboardInstalled;

constexpr uint8_t kKeyEsc = 0x01, kKeyAlt = 0x38, kKeySpace = 0x39, kKeyUp = 0x48, kKeyLeft = 0x4B,
                  kKeyRight = 0x4D, kKeyDown = 0x50;

// Program start: publishes the tables (points the held-Esc test at the Esc entry).
void keyboardStartup();
void installKeyboard();
void removeKeyboard();
uint8_t readKeyChar();
bool keyCharWaiting();
bool escHeld();  // KeyStateTable[kKeyEsc] != 0
void waitKeyboardReady();
