// The BIOS keyboard service as the rest of the BIOS (bios.cpp) sees it. Included by the
// BIOS's files only.
#pragma once

// Vector 9 at power-on: takes the byte at port 0x60, keeps the shift and lock state in the
// BIOS data area and puts the keys that make characters into the type-ahead buffer.
void systemKeyboardHandler();
// The keyboard's part of the BIOS data area at power-on: an empty type-ahead buffer at
// 0040:001E-003D, no shift or lock key down, the LEDs off.
void biosKeyboardReset();
