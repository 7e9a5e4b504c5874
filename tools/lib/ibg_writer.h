// Writer of background files (.IBG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IbgPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height colour numbers, row by row
    uint8_t first = 0, last = 0;
    uint8_t palette[768] = {};
};

// Stored rows in the file's order, each plane segment followed by the two guard bytes that
// hold copies of the segment's first two pixels, so the picture wraps without a seam.
std::vector<uint8_t> ibgBytes(const IbgPicture& pic);
bool writeIbg(const std::string& path, const IbgPicture& pic);
