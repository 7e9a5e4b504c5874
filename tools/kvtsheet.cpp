// Shows what an image-container file holds: lists its images (number, name, size, flags,
// outline points) and draws them all, with their outlines, on one contact sheet. Given a
// background file instead, it draws the picture twice by twice, so that its seams show.
//
//   kvtsheet <file.kvt> [sheet.png] [first image number]
//   kvtsheet <file.ibg> <preview.png>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/images.h"
#include "graphics/packed.h"
#include "hosts/scripted/scripted.h"

namespace {

// A file that cannot be opened comes back as an empty vector, not as an error, so callers must
// test the size before they index into it.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    return {t.begin(), t.end()};
}
// Reads a little-endian 16-bit value. An offset at or past the last byte yields 0, so a damaged
// offset gives a zero count or size instead of a read outside the vector.
uint16_t word(const std::vector<uint8_t>& b, size_t at) {
    return at + 1 < b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}
// Palette components carry 6 bits. The scaling maps 63 to 255 and, for instance, 32 to 32 * 255 /
// 63 = 129, then packs the result as 0xRRGGBB.
uint32_t rgb(const uint8_t* pal, uint8_t c) {
    auto s = [](uint8_t v) { return uint32_t((v & 63) * 255 / 63); };
    return s(pal[3 * c]) << 16 | s(pal[3 * c + 1]) << 8 | s(pal[3 * c + 2]);
}

// Holds w * h palette indexes, row by row from the top. An empty px stands for an image that could
// not be decoded.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

// Plain planar bitmap (from offset 0: width, height, four plane blocks) to pixels.
bool planarToPixels(const uint8_t* b, size_t size, Picture& p) {
    if (size < 4) return false;
    // The size is stored before the plane data is checked, so a failed call can leave p with its
    // size set and only part of its pixels. The caller has to discard it.
    p.w = b[0] | b[1] << 8, p.h = b[2] | b[3] << 8;
    p.px.assign(size_t(p.w) * p.h, 0);
    size_t at = 4;
    for (int k = 0; k < 4; ++k) {
        if (at + 2 > size) return false;
        // Each plane starts with its bytes per row. The top bit is masked off because main takes
        // that bit of the first plane as the mark of packed data.
        int bk = (b[at] | b[at + 1] << 8) & 0x7FFF;
        at += 2;
        for (int y = 0; y < p.h; ++y)
            for (int j = 0; j < bk; ++j, ++at) {
                if (at >= size) return false;
                // Plane k holds every fourth column starting at k: byte 2 of a row in plane 1 is
                // column 4 * 2 + 1 = 9. Bytes that fall at or beyond the width are padding,
                // stepped over but not stored.
                int x = 4 * j + k;
                if (x < p.w) p.px[size_t(y) * p.w + x] = b[at];
            }
    }
    return true;
}

int showBackground(const std::string& path, const std::string& png) {
    std::vector<uint8_t> f = readAll(path);
    if (f.size() < 15 || std::memcmp(f.data(), "IBG", 3)) {
        std::fprintf(stderr, "kvtsheet: %s is no background file\n", path.c_str());
        return 1;
    }
    // The 15-byte header is the three-letter mark, the width, the height and the bytes per row of
    // each of the four planes.
    int W = word(f, 3), H = word(f, 5), P[4] = {word(f, 7), word(f, 9), word(f, 11), word(f, 13)};
    // A stored row takes W + 8 bytes: the pixels of four planes, each plane followed by 2 extra
    // bytes. After the rows come the first and last colour, then 768 palette bytes.
    size_t rows = size_t(W + 8) * H;
    if (f.size() < 15 + rows + 2 + 768) {
        std::fprintf(stderr, "kvtsheet: %s is cut short\n", path.c_str());
        return 1;
    }
    const uint8_t* pal = &f[15 + rows + 2];
    std::printf("%s: %d x %d, planes %d %d %d %d, colours %d..%d\n", path.c_str(), W, H, P[0], P[1],
                P[2], P[3], f[15 + rows], f[15 + rows + 1]);
    std::vector<uint32_t> out(size_t(2 * W) * 2 * H);
    for (int y = 0; y < 2 * H; ++y) {
        // Row 0 is stored first and the others follow from the bottom up. With H = 200, picture
        // row 1 is stored row 199 and picture row 199 is stored row 1.
        int r = (H - (y % H)) % H;  // stored row of picture row y
        for (int x = 0; x < 2 * W; ++x) {
            int px = x % W, q = px % 4, start = 0;
            // Skips the planes before q together with their 2 extra bytes. Column 5 is in plane 1,
            // so it is found at P[0] + 2 + 1.
            for (int k = 0; k < q; ++k) start += P[k] + 2;
            out[size_t(y) * 2 * W + x] = rgb(pal, f[15 + size_t(r) * (W + 8) + start + px / 4]);
        }
    }
    return writePng(png, out.data(), 2 * W, 2 * H) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: kvtsheet <file.kvt> [sheet.png] [first image number]\n"
                     "       kvtsheet <file.ibg> <preview.png>\n");
        return 2;
    }
    std::string path = argv[1];
    if (path.size() > 4 &&
        (path.substr(path.size() - 4) == ".ibg" || path.substr(path.size() - 4) == ".IBG")) {
        if (argc < 3) return 2;
        return showBackground(path, argv[2]);
    }
    // Only shifts the numbers printed in the list, so that they can match a numbering that runs on
    // over several files.
    int firstNumber = argc > 3 ? std::atoi(argv[3]) : 0;
    std::vector<uint8_t> f = readAll(path);
    if (f.size() < 8) {
        std::fprintf(stderr, "kvtsheet: cannot read %s\n", path.c_str());
        return 1;
    }
    // The file opens with the 32-bit offset of its directory. The bitmaps lie before that offset,
    // which is why it serves below as their upper limit.
    uint32_t dir = uint32_t(word(f, 0)) | uint32_t(word(f, 2)) << 16;
    int n = word(f, dir);
    // The directory is a 2-byte count, 122 bytes for each image, 2 colour bytes and the palette.
    // With the directory at 1000 and 3 images, the colour bytes are at 1000 + 2 + 366 = 1368. The
    // last colour comes before the first here, the reverse of a background file.
    size_t palAt = size_t(dir) + 2 + 122 * size_t(n);
    if (dir + 2 > f.size() || palAt + 770 > f.size()) {
        std::fprintf(stderr, "kvtsheet: %s is cut short\n", path.c_str());
        return 1;
    }
    const uint8_t* pal = &f[palAt + 2];
    std::printf("%s: %d images, directory at %u, colours %d..%d\n", path.c_str(), n, dir,
                f[palAt + 1], f[palAt]);
    std::vector<Picture> pics(n);
    std::vector<ImageRecord> recs(n);
    for (int i = 0; i < n; ++i) {
        std::memcpy(&recs[i], &f[dir + 2 + 122 * size_t(i)], 122);
        const ImageRecord& r = recs[i];
        // The name's first byte is its length, capped at 8 in case the record holds a larger
        // value.
        std::string name(reinterpret_cast<const char*>(r.name + 1), std::min<int>(r.name[0], 8));
        Picture& p = pics[i];
        size_t at = size_t(r.dataOffset);
        // Six bytes are the least that can be examined: width, height and the first plane's word,
        // whose top bit tells packed from plain.
        bool ok = at + 6 <= dir;
        bool packed = ok && (word(f, at + 4) & 0x8000);
        if (ok && packed) {
            int w = word(f, at), h = word(f, at + 2);
            // The unpacked form needs w * h bytes, 4 for the size and 2 for each of the four plane
            // words: 172 bytes for a 16 x 10 image. Only the part after the size is packed, so the
            // size is copied across by hand.
            std::vector<uint8_t> plain(size_t(w) * h + 12);
            plain[0] = f[at], plain[1] = f[at + 1], plain[2] = f[at + 2], plain[3] = f[at + 3];
            ok = unpackChecked(&f[at + 4], uint32_t(dir - at - 4), plain.data() + 4,
                               uint32_t(plain.size() - 4)) &&
                 planarToPixels(plain.data(), plain.size(), p);
        } else if (ok) {
            ok = planarToPixels(&f[at], dir - at, p);
        }
        std::printf("%4d %-8s %4d x %-4d %s%s%s class %d, %s, %d points:", firstNumber + i,
                    name.c_str(), p.w, p.h, r.flags & kHasOutline ? "outline " : "",
                    r.flags & kExpandOnLoad ? "expand " : "", packed ? "packed" : "plain",
                    r.flags & 15, ok ? "ok" : "BAD BITMAP", r.pointCount);
        for (int k = 0; k < r.pointCount && k < 26; ++k)
            std::printf(" %d,%d", r.outline[2 * k], r.outline[2 * k + 1]);
        std::printf("\n");
        // Dropped after the listing, so that the line above can still show the size that was read.
        // The image keeps a small empty place on the sheet.
        if (!ok) p = Picture{};
    }
    if (argc < 3) return 0;
    // Contact sheet: the images in rows on a grey chequer, outlines in magenta.
    const int sheetW = 640, gap = 6;
    std::vector<std::pair<int, int>> at(n);
    int x = gap, y = gap, rowH = 0;
    for (int i = 0; i < n; ++i) {
        int w = std::max(pics[i].w, 8), h = std::max(pics[i].h, 8);
        // Starts a new row below the tallest image of the current one. At x = 600 a 50-pixel image
        // would need 656 columns, so it moves to x = 6.
        if (x + w + gap > sheetW) x = gap, y += rowH + gap, rowH = 0;
        at[i] = {x, y};
        x += w + gap;
        rowH = std::max(rowH, h);
    }
    int sheetH = y + rowH + gap;
    std::vector<uint32_t> out(size_t(sheetW) * sheetH);
    for (int yy = 0; yy < sheetH; ++yy)
        for (int xx = 0; xx < sheetW; ++xx)
            out[size_t(yy) * sheetW + xx] = ((xx / 8 + yy / 8) % 2) ? 0x303840 : 0x282c34;
    // Clips to the sheet, since outline points come from the file and an image may be wider than a
    // row.
    auto plot = [&](int px, int py, uint32_t c) {
        if (px >= 0 && py >= 0 && px < sheetW && py < sheetH) out[size_t(py) * sheetW + px] = c;
    };
    for (int i = 0; i < n; ++i) {
        const Picture& p = pics[i];
        // The top-left pixel's colour is taken as the background, and pixels of that colour
        // anywhere in the image let the chequer show through.
        uint8_t key = p.px.empty() ? 0 : p.px[0];
        for (int yy = 0; yy < p.h; ++yy)
            for (int xx = 0; xx < p.w; ++xx)
                if (p.px[size_t(yy) * p.w + xx] != key)
                    plot(at[i].first + xx, at[i].second + yy,
                         rgb(pal, p.px[size_t(yy) * p.w + xx]));
        const ImageRecord& r = recs[i];
        // Joins each point to the next one. The outline is closed only if its last point repeats
        // the first.
        for (int k = 0; k + 1 < r.pointCount && k + 1 < 26; ++k) {
            int x0 = r.outline[2 * k], y0 = r.outline[2 * k + 1];
            int x1 = r.outline[2 * k + 2], y1 = r.outline[2 * k + 3];
            // One step per pixel of the longer axis leaves no holes: from 0,0 to 6,3 there are 6
            // steps and y runs 0 0 1 1 2 2 3. Two equal points give 0 steps, and the tests below
            // then avoid a division by zero.
            int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            for (int s = 0; s <= steps; ++s)
                plot(at[i].first + x0 + (steps ? (x1 - x0) * s / steps : 0),
                     at[i].second + y0 + (steps ? (y1 - y0) * s / steps : 0), 0xFF40FF);
        }
    }
    return writePng(argv[2], out.data(), sheetW, sheetH) ? 0 : 1;
}
