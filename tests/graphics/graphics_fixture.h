// Shared helpers of the graphics tests: a machine with the library started, pixel reads
// straight from the VGA planes, and small image-container files in a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/draw.h"
#include "graphics/images.h"
#include "graphics/internal.h"
#include "graphics/library.h"
#include "hosts/scripted/scripted.h"
#include "kvt_writer.h"
#include "machine/machine.h"
#include "machine/pc.h"

// Pixel (x, y) of a page: plane x mod 4, byte page x 19,200 + 80 y + x div 4.
inline uint8_t pixelAt(int page, int x, int y) {
    return vgaPlane(x & 3)[page * 19200 + 80 * y + (x >> 2)];
}

inline void startGraphics(MachineConfig cfg = MachineConfig{}) {
    machineReset(cfg);
    graphicsInit();
    ASSERT_FALSE(libraryDisabled);
    enterMode240();
}

// A width x height image whose pixel (x, y) is colour base + x + 16 y (never 0 when
// base > 0), for telling every pixel apart.
inline KvtImage patternImage(const std::string& name, int width, int height, int base = 1) {
    KvtImage im;
    im.name = name;
    im.width = width;
    im.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) im.pixels.push_back(uint8_t(base + x + 16 * y));
    return im;
}

inline KvtFile fileWith(std::vector<KvtImage> images, uint8_t first = 0, uint8_t last = 0) {
    KvtFile f;
    f.images = std::move(images);
    f.firstColour = first;
    f.lastColour = last;
    for (int i = 0; i < 768; ++i) f.palette[i] = uint8_t(i % 64);
    return f;
}

// A temporary directory of its own for each test, removed at the end.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/gfxtestXXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes as a file and returns its full path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string p = file(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }

private:
    std::string path_;
};

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | uint32_t(b[at + 3]) << 24;
}
// Offset of record i of the directory of a file made by kvtBytes.
inline size_t recordAt(const std::vector<uint8_t>& b, int i) { return le32(b, 0) + 2 + 122 * i; }
