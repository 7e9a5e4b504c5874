// Keyboard service: the vector-9 handler, which keeps the key state (key_state.h), the
// character queue and the lock keys with their LEDs.
#pragma once

#include <cstdint>

#include "input/key_state.h"

extern bool keyboardInstalled;

// Puts the handler on vector 9 (the system's handler gets no keys meanwhile): the key
// tables and lock states cleared, the LEDs off, the BIOS's LED bits kept for the removal.
// Nothing when already installed.
void installKeyboard();
// Gives vector 9 back after 100 ms in which the handler takes the last releases (cut short
// by a held Esc), empties the BIOS's type-ahead buffer and restores the LEDs as they were.
// Nothing when not installed.
void removeKeyboard();
// The next typed character from the queue, waiting (at poll points) until there is one;
// an extended key gives 0 and then its second byte. Without the service: the BIOS's key.
uint8_t readKeyChar();
// Whether a typed character waits (in the queue, or the BIOS's without the service).
bool keyCharWaiting();
// Waits while the keyboard controller still holds a byte for the processor (status bit 0),
// at most 1,000 reads of its status port, and no longer once Esc is held.
void waitKeyboardReady();
