// Lays captured frames (PNG files of one size) out on one contact sheet, a given number
// of frames to a row, with a dark gap between them, so that a whole play-through or every
// level can be looked at in one picture.
//
//   framesheet <sheet.png> <frames per row> <frame.png>...
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: framesheet <sheet.png> <frames per row> <frame.png>...\n");
        return 2;
    }
    const int perRow = std::atoi(argv[2]), count = argc - 3, gap = 4;
    if (perRow < 1) return 2;
    std::vector<std::vector<uint8_t>> frames;
    int w = 0, h = 0;
    for (int k = 0; k < count; ++k) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, argv[3 + k])) {
            std::fprintf(stderr, "framesheet: cannot read %s\n", argv[3 + k]);
            return 1;
        }
        image.format = PNG_FORMAT_RGB;
        if (k == 0) w = int(image.width), h = int(image.height);
        if (int(image.width) != w || int(image.height) != h) {
            std::fprintf(stderr, "framesheet: %s is not %dx%d\n", argv[3 + k], w, h);
            return 1;
        }
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 1;
        frames.push_back(std::move(pixels));
    }
    const int rows = (count + perRow - 1) / perRow;
    const int sw = perRow * w + (perRow - 1) * gap, sh = rows * h + (rows - 1) * gap;
    std::vector<uint8_t> sheet(size_t(sw) * sh * 3, 32);
    for (int k = 0; k < count; ++k) {
        const int ox = (k % perRow) * (w + gap), oy = (k / perRow) * (h + gap);
        for (int y = 0; y < h; ++y)
            std::copy_n(&frames[size_t(k)][size_t(y) * w * 3], w * 3,
                        &sheet[(size_t(oy + y) * sw + ox) * 3]);
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = png_uint_32(sw), out.height = png_uint_32(sh);
    out.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&out, argv[1], 0, sheet.data(), 0, nullptr)) {
        std::fprintf(stderr, "framesheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
