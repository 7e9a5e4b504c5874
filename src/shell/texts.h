// Number-to-text routines and the text-to-number conversion that image names are read with.
// A leaf of the program: it includes none of its files, and any of them may include it.
#pragma once

#include <cstdint>
#include <string>

// A number in decimal, with a minus sign when negative and no padding.
std::string longToText(int32_t v);
std::string intToText(int16_t v);
std::string wordToText(uint16_t v);
// A real number with two decimals, padded to at least 3 characters ("3.14", "-0.50").
std::string realToText(double v);
// The number a text holds: leading blanks, an optional sign, then decimal digits or "$"
// and hexadecimal digits, nothing after; the low 16 bits of its 32-bit value. Any other
// text, or a number beyond 32 bits, gives -1.
int16_t nameToNumber(const std::string& text);
