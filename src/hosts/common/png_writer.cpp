/*
 * Encodes an array of pixels into a PNG file, converting one row at a time into a small buffer
 * that libpng then compresses. Failures on the way close the file and free libpng's structs before
 * returning false.
 */
#include "hosts/common/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, bool alpha) {
    if (width <= 0 || height <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    const size_t channels = alpha ? 4 : 3;
    // Built before setjmp, so that a jump back from a libpng error skips no destructor and the row
    // is freed on return.
    std::vector<uint8_t> row(size_t(width) * channels);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            uint8_t* out = &row[size_t(x) * channels];
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
            if (alpha) out[3] = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes are flushed here, so a full disk may show up only now.
    return std::fclose(f) == 0;
}
