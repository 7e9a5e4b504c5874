// PNG files written with libpng: the tests' frame captures, the window's screenshots, the
// tools' contact sheets and the program's icon.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height pixels, row by row, as 0x00RRGGBB (an RGB file) or, with alpha,
// as 0xAARRGGBB (an RGBA file). False when the file cannot be written whole.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              bool alpha = false);
