// Writer of background files (.IBG): header, stored rows with their plane segments and
// guard bytes, the palette range and the total field.
#include "ibg_writer.h"

#include <fstream>

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

}  // namespace

std::vector<uint8_t> ibgBytes(const IbgPicture& pic) {
    const int w = pic.width, h = pic.height;
    if (w < 1 || w > 1024 || h < 1 || pic.pixels.size() != size_t(w) * size_t(h)) return {};

    std::vector<uint8_t> out = {'I', 'B', 'G'};
    put16(out, uint32_t(w));
    put16(out, uint32_t(h));
    int planeBytes[4];
    for (int q = 0; q < 4; ++q) {
        planeBytes[q] = (w - q + 3) / 4;
        put16(out, uint32_t(planeBytes[q]));
    }
    out.reserve(out.size() + size_t(w + 8) * size_t(h) + 774);
    // Stored row r holds picture row (H - r) mod H: the top row, then the bottom row
    // upward to row 1.
    for (int r = 0; r < h; ++r) {
        const uint8_t* row = &pic.pixels[size_t((h - r) % h) * size_t(w)];
        for (int q = 0; q < 4; ++q) {
            for (int j = 0; j < planeBytes[q]; ++j) out.push_back(row[q + 4 * j]);
            // The guard bytes repeat the segment's first two pixels, which the drawing
            // shows where the picture wraps from its right edge to its left edge.
            for (int j = 0; j < 2; ++j)
                out.push_back(planeBytes[q] == 0 ? 0 : row[q + 4 * (j % planeBytes[q])]);
        }
    }
    out.push_back(pic.first);
    out.push_back(pic.last);
    out.insert(out.end(), pic.palette, pic.palette + 768);
    uint32_t total = uint32_t(out.size());
    put16(out, total & 0xFFFF);
    put16(out, total >> 16);
    return out;
}

bool writeIbg(const std::string& path, const IbgPicture& pic) {
    std::vector<uint8_t> bytes = ibgBytes(pic);
    if (bytes.empty()) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f.flush());
}
