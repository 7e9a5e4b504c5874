// Keyboard service: the vector-9 handler, which keeps the key state (key_state.h), the
// character queue and the lock keys with their LEDs.
#pragma once

#include <cstdint>

#include "input/key_state.h"

extern bool keyboardInstalled;

void installKeyboard();
void removeKeyboard();
uint8_t readKeyChar();
bool keyCharWaiting();
void waitKeyboardReady();
