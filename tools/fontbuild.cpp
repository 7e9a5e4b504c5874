// Builds the program's built-in font: reads the glyph grids of assets/font/font.txt, lays
// the font out as the text routines read it, packs it into a packed stream and writes a
// C++ source that defines builtInFontBlock and builtInFontBlockSize.
//
// Expanded layout: 7 bytes of identification, the 16-bit offset of the glyph table at 7,
// the glyph bitmaps (plain four-plane bitmaps, 14 rows, background 1 and ink 2), then the
// glyph table: 4 bytes for each code 32 .. 246 (the glyph's width, then its offset).
//
// Usage: fontbuild FONT.TXT OUTPUT.CPP
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kvt_writer.h"
#include "packer.h"

namespace {

constexpr int kRows = 14;
constexpr int kFirstCode = 32, kLastDrawn = 240, kLastEntry = 246;
constexpr size_t kFontBufferBytes = 23000;

// The advance of every code the font draws, the spacing to the next character included.
// The digits are all 6 wide, so that a number covers any number of as many digits.
int advanceOf(int code) {
    static const char* const table[] = {
        "4 4 5 7 6 10 9 4 4 4 6 6 4 4 4 4",  "6 6 6 6 6 6 6 6 6 6 4 4 6 6 6 5",
        "10 8 7 7 8 7 7 8 8 4 5 9 7 10 8 8", "7 8 8 5 8 8 8 12 8 8 7 5 4 4 5 7",
        "4 6 5 5 6 5 6 6 7 4 4 6 4 10 7 6",  "6 6 5 4 4 6 7 8 6 7 6 4 4 5 6 7",
        "8 7 7 7 8 7 10 6 8 8 8 7 10 8 8 8", "7 7 8 9 8 8 8 8 10 10 8 10 7 7 11 7",
        "6 6 5 5 6 5 8 4 7 7 6 6 8 7 6 7",
    };
    static const char* const small224 = "6 5 6 7 7 6 7 7 9 9 6 8 5 5 8 6";
    auto pick = [](const char* row, int i) {
        std::istringstream in(row);
        int v = 0;
        for (int k = 0; k <= i; ++k) in >> v;
        return v;
    };
    if (code >= 32 && code < 176) return pick(table[(code - 32) / 16], (code - 32) % 16);
    if (code >= 224 && code < 240) return pick(small224, code - 224);
    return 4;  // 176-223 and 240: blank cells
}

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "fontbuild: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

struct Glyph {
    int width = 0;
    std::vector<uint8_t> pixels;  // width x 14, 1 background, 2 ink
};

std::map<int, Glyph> readFont(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    std::map<int, Glyph> font;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNo);
        int code = -1, width = -1;
        const size_t w = line.rfind(" width ");
        if (line.rfind("code ", 0) != 0 || w == std::string::npos ||
            std::sscanf(line.c_str(), "code %d", &code) != 1 ||
            std::sscanf(line.c_str() + w, " width %d", &width) != 1)
            fail(where, "expected \"code N 'c' width W\"");
        if (code < kFirstCode || code > kLastDrawn) fail(where, "code outside 32-240");
        if (font.count(code)) fail(where, "code given twice");
        if (width != advanceOf(code))
            fail(where, "width " + std::to_string(width) + ", the advance of this code is " +
                            std::to_string(advanceOf(code)));
        Glyph g;
        g.width = width;
        for (int r = 0; r < kRows; ++r) {
            if (!std::getline(in, line)) fail(where, "fewer than 14 rows");
            ++lineNo;
            if (int(line.size()) != width)
                fail(path + ":" + std::to_string(lineNo), "row is not as wide as the glyph");
            for (int c = 0; c < width; ++c) {
                if (line[c] != '.' && line[c] != '#')
                    fail(path + ":" + std::to_string(lineNo), "only '.' and '#' are allowed");
                if (c == 0 && line[c] == '#')
                    fail(path + ":" + std::to_string(lineNo),
                         "column 0 spaces the glyphs: keep it blank");
                g.pixels.push_back(line[c] == '#' ? 2 : 1);
            }
        }
        font[code] = g;
    }
    for (int c = kFirstCode; c <= kLastDrawn; ++c)
        if (!font.count(c)) fail(path, "no glyph for code " + std::to_string(c));
    return font;
}

void putWord(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

std::vector<uint8_t> layOut(const std::map<int, Glyph>& font) {
    std::vector<uint8_t> out = {'F', 'O', 'N', 'T', '1', '4', 0, 0, 0};
    std::map<std::vector<uint8_t>, uint16_t> placed;  // identical glyphs share one bitmap
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    for (int c = kFirstCode; c <= kLastEntry; ++c) {
        const Glyph& g = font.at(c <= kLastDrawn ? c : kLastDrawn);  // 241-246 are never drawn
        std::vector<uint8_t> bitmap = planarBitmap(g.width, kRows, g.pixels);
        auto it = placed.find(bitmap);
        if (it == placed.end()) {
            it = placed.emplace(bitmap, uint16_t(out.size())).first;
            out.insert(out.end(), bitmap.begin(), bitmap.end());
        }
        entries.push_back({uint16_t(g.width), it->second});
    }
    putWord(out, 7, uint16_t(out.size()));
    for (auto [width, offset] : entries) {
        out.push_back(uint8_t(width));
        out.push_back(uint8_t(width >> 8));
        out.push_back(uint8_t(offset));
        out.push_back(uint8_t(offset >> 8));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontbuild FONT.TXT OUTPUT.CPP\n");
        return 2;
    }
    const std::vector<uint8_t> expanded = layOut(readFont(argv[1]));
    if (expanded.size() > kFontBufferBytes)
        fail(argv[1], "the font does not fit its 23,000-byte buffer");
    // The program finds the stream by its first byte, the low byte of the node count:
    // 0xEF at offset 3 of the block.
    std::vector<uint8_t> block = {'F', 'N', 'T'};
    const std::vector<uint8_t> stream = packStream(expanded, false, 0xEF);
    block.insert(block.end(), stream.begin(), stream.end());
    block.push_back(0);  // a decoder may fetch one byte past the last code bit

    std::ostringstream src;
    src << "// Generated by fontbuild from assets/font/font.txt: the packed built-in font.\n"
        << "// Expanded " << expanded.size() << " bytes, packed stream " << stream.size()
        << " bytes.\n"
        << "#include \"graphics/font.h\"\n\n"
        << "extern const uint8_t builtInFontBlock[] = {";
    for (size_t i = 0; i < block.size(); ++i) {
        if (i % 16 == 0) src << "\n   ";
        src << ' ' << unsigned(block[i]) << ',';
    }
    src << "\n};\nextern const uint32_t builtInFontBlockSize = " << block.size() << ";\n";
    std::ofstream out(argv[2]);
    out << src.str();
    if (!out.flush()) fail(argv[2], "cannot write");
    return 0;
}
