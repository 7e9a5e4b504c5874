// Writer of image-container files (.KVT).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KvtImage {
    std::string name;  // up to 8 characters
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height colour numbers, row by row
    std::vector<std::pair<uint16_t, uint16_t>> outline;  // up to 25 points, open polygon
    bool hasOutline = false;
    bool expandOnLoad = false;
    bool packed = false;       // store the bitmap as a packed stream
    uint8_t outlineClass = 0;  // 0..15
};

struct KvtFile {
    std::string headerText = "KVT image file";
    std::vector<KvtImage> images;
    uint8_t firstColour = 0, lastColour = 0;
    uint8_t palette[768] = {};  // 256 x RGB, 0..63
    bool trailer = true;
};

// The plain bitmap form (width, height, four plane blocks).
std::vector<uint8_t> planarBitmap(int width, int height, const std::vector<uint8_t>& pixels);
std::vector<uint8_t> kvtBytes(const KvtFile& file);
bool writeKvt(const std::string& path, const KvtFile& file);
