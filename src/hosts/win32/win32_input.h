// The Win32 host's input as the hosts' own terms: a key message's scan code as the PC
// keyboard's set-1 make code, and an XInput pad's state as the hosts' pad state. Pure, so
// that it is tested without a window or a pad. Included by the Win32 host's files and its
// test.
#pragma once

#include <cstdint>

#include "hosts/common/pad_map.h"

// A key message's scan code (lParam bits 16-23) and extended bit (bit 24), and whether its
// virtual key is the Pause key, as a set-1 make code (0xE0xx for the extended keys,
// 0xE11D for Pause); 0 for a key the PC keyboard lacks.
uint16_t pcKeyOfScan(unsigned scan, bool extended, bool pauseKey);

// An XInput pad's reading (XINPUT_GAMEPAD: its button bits, its triggers 0-255 and its
// left stick, up positive) as the pad state of the hosts' pad table.
PadState padStateOfXInput(uint16_t buttons, uint8_t leftTrigger, uint8_t rightTrigger,
                          int16_t thumbX, int16_t thumbY);
