// Writer of image-container files: header with its check, bitmap area, directory of
// 122-byte image records, palette block and trailer.
#include "kvt_writer.h"

#include <cstdio>
#include <cstring>

#include "graphics/images.h"
#include "packer.h"

namespace {

// Words are stored low byte first: 0x1234 gives 34 12.
void putWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putLong(std::vector<uint8_t>& out, uint32_t v) {
    putWord(out, uint16_t(v));
    putWord(out, uint16_t(v >> 16));
}

}  // namespace

// Plane k holds every fourth pixel starting at column k, row by row, behind its own row length.
// Even a 0 x 0 picture gives 12 bytes of sizes, so an empty result can only mean that the pixels
// don't match the size.
std::vector<uint8_t> planarBitmap(int width, int height, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    if (width < 0 || height < 0 || size_t(width) * size_t(height) != pixels.size()) return out;
    putWord(out, uint16_t(width));
    putWord(out, uint16_t(height));
    for (int k = 0; k < 4; ++k) {
        // Rounded up so that leftover columns go to the first planes: width 5 gives rows of 2, 1,
        // 1 and 1 bytes.
        const int rowLength = (width - k + 3) / 4;
        putWord(out, uint16_t(rowLength));
        for (int y = 0; y < height; ++y)
            for (int j = 0; j < rowLength; ++j)
                out.push_back(pixels[size_t(y) * width + 4 * j + k]);
    }
    return out;
}

// Empty when the file cannot be stored: a header text over 248 bytes, a name over 8
// characters, more than 25 outline points, pixels that do not match the size, or a plain
// bitmap over 65,535 bytes.
std::vector<uint8_t> kvtBytes(const KvtFile& file) {
    std::vector<uint8_t> out;
    if (file.headerText.size() > 248) return {};
    // Counts the four offset bytes, this byte, the text and the two check bytes. A text of 248
    // characters gives 255, the most that a byte holds.
    const uint8_t headerEnd = uint8_t(file.headerText.size() + 7);
    putLong(out, 0);  // directory offset, filled in below
    out.push_back(headerEnd);
    // A plain sum of the text's bytes. It can't wrap, since 248 * 255 is 63,240.
    uint16_t check = 0;
    for (char c : file.headerText) {
        out.push_back(uint8_t(c));
        check = uint16_t(check + uint8_t(c));
    }
    out.push_back(uint8_t(check >> 8));  // the check is stored high byte first
    out.push_back(uint8_t(check));

    std::vector<ImageRecord> records;
    for (const KvtImage& im : file.images) {
        if (im.name.size() > 8 || im.outline.size() > 25 || im.outlineClass > 15) return {};
        std::vector<uint8_t> plain = planarBitmap(im.width, im.height, im.pixels);
        if (plain.empty() || plain.size() > 0xFFFF) return {};
        // Zeroed first, so the unused name characters and outline points are written as zeros.
        ImageRecord r{};
        r.dataOffset = int32_t(out.size());
        r.name[0] = uint8_t(im.name.size());
        std::memcpy(r.name + 1, im.name.data(), im.name.size());
        if (im.packed) {
            // The width and height words stay unpacked in front of the stream; only the four plane
            // blocks are packed.
            std::vector<uint8_t> rest(plain.begin() + 4, plain.end());
            std::vector<uint8_t> stream = packStream(rest, true);
            // The mask removes the mark that packStream was asked to set in the top bit of the
            // node word.
            const uint16_t nodes = uint16_t((stream[0] | (stream[1] << 8)) & 0x7FFF);
            r.storage = 0;
            // Only the code bits count: the node word, the output length (two bytes each) and
            // eight bytes per node are taken off. A 40-byte stream with 3 nodes gives 40 - 4 - 24
            // = 12.
            r.dataSize = uint16_t(stream.size() - 4 - 8 * nodes);
            out.insert(out.end(), plain.begin(), plain.begin() + 4);
            out.insert(out.end(), stream.begin(), stream.end());
        } else {
            r.storage = 1;
            r.dataSize = uint16_t(plain.size());
            out.insert(out.end(), plain.begin(), plain.end());
        }
        for (size_t i = 0; i < im.outline.size(); ++i) {
            r.outline[2 * i] = im.outline[i].first;
            r.outline[2 * i + 1] = im.outline[i].second;
        }
        // The outline class was checked to be at most 15, so it fills no more than the low four
        // bits.
        r.flags = uint8_t((im.hasOutline ? kHasOutline : 0) |
                          (im.expandOnLoad ? kExpandOnLoad : 0) | im.outlineClass);
        r.pointCount = uint8_t(im.outline.size());
        records.push_back(r);
    }

    // The directory follows the bitmaps, so its place is known only now and goes over the four
    // zero bytes at the start, low byte first.
    const uint32_t directoryOffset = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(directoryOffset >> (8 * i));
    putWord(out, uint16_t(records.size()));
    // Records go out as they lie in memory, so the layout of ImageRecord is the file's layout: a
    // change to the struct changes the format.
    for (const ImageRecord& r : records) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
        out.insert(out.end(), p, p + sizeof r);
    }
    out.push_back(file.lastColour);  // the last colour comes first
    out.push_back(file.firstColour);
    out.insert(out.end(), file.palette, file.palette + 768);
    if (file.trailer) out.insert(out.end(), 14, 0);
    return out;
}

// The bytes are built before the file is opened, so a picture set that can't be stored leaves an
// existing file untouched.
bool writeKvt(const std::string& path, const KvtFile& file) {
    std::vector<uint8_t> bytes = kvtBytes(file);
    if (bytes.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the test so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
