// Indexed (palette) PNG files: the editable sources of the game's pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit indexed picture. The palette holds 256 entries of red, green, blue in the
// VGA's 6-bit range 0..63; the file stores them scaled to 8 bits (v * 255 / 63), and
// reading scales them back, so a round trip keeps every value.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height colour numbers, row by row
    uint8_t palette[768] = {};

    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

bool writeIndexedPng(const std::string& path, const IndexedImage& img);
// Reads an 8-bit (or smaller) palette PNG; false with a message for anything else.
bool readIndexedPng(const std::string& path, IndexedImage& img, std::string& error);

// Six-bit DAC value to eight bits and back.
inline uint8_t dacTo8(uint8_t v) { return uint8_t((v * 255 + 31) / 63); }
inline uint8_t dacFrom8(uint8_t v) { return uint8_t((v * 63 + 127) / 255); }
