/*
 * Converts between IndexedImage and palette PNG files through libpng, scaling the colours between
 * the 6-bit and 8-bit ranges on the way. Both directions check their input, set up libpng's two
 * structs, move the header, palette and pixels, and then release everything. A libpng error jumps
 * back to the setjmp test, whose branch frees the structs, closes the file and returns false.
 */
#include "indexed_png.h"

#include <png.h>

#include <cstdio>
#include <memory>

bool writeIndexedPng(const std::string& path, const IndexedImage& img) {
    if (img.width <= 0 || img.height <= 0 || img.pixels.size() != size_t(img.width) * img.height)
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // All 256 entries are written, used or not. For example 32 becomes (32 * 255 + 31) / 63 = 130,
    // and dacFrom8 turns 130 back into 32.
    png_color pal[256];
    for (int i = 0; i < 256; ++i) {
        pal[i].red = dacTo8(img.palette[3 * i]);
        pal[i].green = dacTo8(img.palette[3 * i + 1]);
        pal[i].blue = dacTo8(img.palette[3 * i + 2]);
    }
    png_set_PLTE(png, info, pal, 256);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&img.pixels[size_t(y) * img.width]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so a disk that fills up may show only here.
    return std::fclose(f) == 0;
}

bool readIndexedPng(const std::string& path, IndexedImage& img, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        error = "bad PNG file " + path;
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    if (type != PNG_COLOR_TYPE_PALETTE || w == 0 || h == 0 || w > 8192 || h > 8192) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        error = path + " is not an indexed PNG";
        return false;
    }
    // Pixels of 1, 2 or 4 bits are spread to one byte each, which the row buffers below rely on.
    // The request must come before png_read_update_info, which puts it into effect.
    if (depth < 8) png_set_packing(png);
    png_read_update_info(png, info);
    img.width = int(w);
    img.height = int(h);
    img.pixels.assign(size_t(w) * h, 0);
    std::vector<png_bytep> rows(h);
    // The row pointers lead straight into img.pixels, so libpng fills the picture without a second
    // copy.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = &img.pixels[size_t(y) * w];
    png_read_image(png, rows.data());
    png_colorp pal = nullptr;
    int count = 0;
    // A PNG palette may hold fewer than 256 colours; the entries past its end stay black.
    std::fill(std::begin(img.palette), std::end(img.palette), 0);
    if (png_get_PLTE(png, info, &pal, &count)) {
        for (int i = 0; i < count && i < 256; ++i) {
            img.palette[3 * i] = dacFrom8(pal[i].red);
            img.palette[3 * i + 1] = dacFrom8(pal[i].green);
            img.palette[3 * i + 2] = dacFrom8(pal[i].blue);
        }
    }
    // Reads the chunks after the pixels. An error here still ends in the setjmp branch, so img can
    // already be changed when the result is false.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}
