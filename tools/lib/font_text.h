// The readable source of the built-in font (assets/font/font.txt): for each character code
// a line "code N 'c' width W" and then 14 rows of W characters, '#' for ink and '.' for
// background, column 0 blank because it spaces the characters. Lines starting with '#'
// between the glyphs are comments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr int kFontRows = 14;

struct FontGlyph {
    int width = 0;
    std::vector<uint8_t> ink;  // width x 14, row by row: 1 ink, 0 background
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < kFontRows && ink[size_t(y * width + x)];
    }
};

// Reads the glyphs of codes 32 to 240 by code; false with a message naming the line when
// the text breaks the form above or gives a code twice.
bool readFontText(const std::string& path, std::map<int, FontGlyph>& font, std::string& error);
