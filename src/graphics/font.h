// The packed built-in font inside the program image, generated at build time from the
// font's readable source. The library unpacks it at start-up; a leaf that only the library
// and the font's tests include.
#pragma once

#include <cstdint>

// With its lead-in bytes: the stream starts at offset 3 or 10 (the byte there is 0xEF).
extern const uint8_t builtInFontBlock[];
extern const uint32_t builtInFontBlockSize;
