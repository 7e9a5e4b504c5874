/*
 * Builds the game's data files from an assets directory: image files and a background cut from
 * indexed PNG sheets, and one level file made from texts. A manifest, sprites.txt, is parsed first
 * into a Manifest, and the later stages take their file names, colour ranges and image places from
 * it. The order of images in it also decides the image numbers, which the level parser needs to
 * turn object kinds into images. Each stage returns false with a message in error, and the first
 * failure ends the build, leaving the files already written in place.
 */
#include "data_build.h"

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "game/object_kinds.h"
#include "ibg_writer.h"
#include "indexed_png.h"
#include "kvt_writer.h"
#include "level_file.h"
#include "packer.h"
#include "text_lines.h"

namespace {

// The file is closed even after a short write, and the result of closing counts too, because
// buffered bytes may reach the disk only then and a full disk would otherwise go unnoticed.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Leaves v untouched when the word is refused. The limits passed in this file stay within 65535,
// so the narrowing from long loses nothing.
bool toInt(const std::string& t, long lo, long hi, int& v) {
    long x;
    if (!wordToInt(t, lo, hi, x)) return false;
    v = int(x);
    return true;
}

// An image line: name, place and size on the sheet, flags, outline class and points.
bool readImageLine(const std::vector<std::string>& w, Manifest& m, std::string& error) {
    // An image joins the file named most recently. A background line in between does not change
    // that.
    if (m.files.empty()) return fail(error, "image before any file");
    ManifestImage im;
    // The word count is tested first, since the tests after it index up to w[7]. Names stop at 8
    // characters, the longest that kvtsheet reads back from a record.
    if (w.size() < 8 || w[1].size() > 8 || !toInt(w[2], 0, 8191, im.x) ||
        !toInt(w[3], 0, 8191, im.y) || !toInt(w[4], 1, 1000, im.width) ||
        !toInt(w[5], 1, 255, im.height) || !toInt(w[7], 0, 15, im.outlineClass))
        return fail(error, "image <name> <x> <y> <width> <height> <flags> <class> [points]");
    im.name = w[1];
    // A lone "-" means no flags. Otherwise the word is a comma-separated list such as
    // "outline,expand".
    if (w[6] != "-") {
        std::istringstream flags(w[6]);
        for (std::string f; std::getline(flags, f, ',');) {
            if (f == "outline")
                im.hasOutline = true;
            else if (f == "expand")
                im.expandOnLoad = true;
            else if (f == "packed")
                im.packed = true;
            else
                return fail(error, "unknown flag '" + f + "'");
        }
    }
    // Every word from the ninth on is one point: "12,30" gives x 12 and y 30. The comma is looked
    // for first, because the two substr calls depend on its position.
    for (size_t i = 8; i < w.size(); ++i) {
        auto comma = w[i].find(',');
        int px, py;
        if (comma == std::string::npos || !toInt(w[i].substr(0, comma), 0, 65535, px) ||
            !toInt(w[i].substr(comma + 1), 0, 65535, py))
            return fail(error, "bad outline point '" + w[i] + "'");
        im.outline.push_back({px, py});
    }
    if (im.outline.size() > 25) return fail(error, "more than 25 outline points");
    // Added only once the whole line has been accepted, so a faulty line leaves no half-filled
    // image behind.
    m.files.back().images.push_back(std::move(im));
    return true;
}

// One line of the manifest: a file, the background, or an image of the latest file.
bool readManifestLine(const std::vector<std::string>& w, Manifest& m, std::string& error) {
    // Expects at least one word in w. Both kinds of line share their first five words, and a
    // background adds its top row as a sixth. The size test must stay in front of the accesses to
    // w[3], w[4] and w[5].
    if (w[0] == "file" || w[0] == "background") {
        int first, last, topRow = 0;
        const bool back = w[0] == "background";
        if (w.size() != (back ? 6u : 5u) || !toInt(w[3], 0, 255, first) ||
            !toInt(w[4], 0, 255, last) || first > last || (back && !toInt(w[5], 0, 65535, topRow)))
            return fail(error, w[0] + (back ? " <name> <sheet> <first> <last> <top row>"
                                            : " <name> <sheet> <first> <last>"));
        // Each file line adds an entry, while a second background line replaces the values of the
        // first.
        if (!back)
            m.files.push_back({w[1], w[2], first, last, {}});
        else
            m.backgroundFile = w[1], m.backgroundSheet = w[2], m.backgroundFirst = first,
            m.backgroundLast = last, m.backgroundTopRow = topRow;
    } else if (w[0] == "image") {
        return readImageLine(w, m, error);
    } else {
        return fail(error, "unknown word '" + w[0] + "'");
    }
    return true;
}

}  // namespace

bool readManifest(const std::string& path, Manifest& m, std::string& error) {
    std::string text;
    if (!readTextFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    // Cleared only after the text has been read, so an unreadable path leaves the caller's
    // manifest as it was. A bad line, by contrast, leaves the entries parsed before it.
    m = Manifest{};
    return forEachTextLine(text, [&](const TextLine& line) {
        std::string what;
        if (readManifestLine(line.words, m, what)) return true;
        error = path + " line " + std::to_string(line.number) + ": " + what;
        return false;
    });
}

// Numbers run on through the files in the order of kGameImageFiles, not in manifest order: if the
// first file has 3 images, they get 0 to 2 and the second file starts at 3. Files outside that
// list get no numbers. A repeated name keeps its last number, though each occurrence uses one up.
// Inserting an image shifts the numbers of all that follow it.
std::map<std::string, int> gameImageNumbers(const Manifest& m) {
    std::map<std::string, int> numbers;
    int n = 0;
    for (const char* name : kGameImageFiles)
        for (const auto& f : m.files)
            if (f.file == name)
                for (const auto& im : f.images) numbers[im.name] = n++;
    return numbers;
}

KindImageFn placedImages(const Manifest& m) {
    // The map is moved into the function object, so the result stays usable after the manifest is
    // gone.
    return [numbers = gameImageNumbers(m)](int kind) {
        // Has to come before the cast below, which would turn kind 256 into kind 0. The value -1
        // means that the kind has no image.
        if (kind < 0 || kind >= kKindCount) return -1;
        auto it = numbers.find(placedImageName(uint8_t(kind)));
        return it == numbers.end() ? -1 : it->second;
    };
}

// Appends one LevelRecord per text. A directory that cannot be opened counts as an empty one: the
// call succeeds with count 0, and the caller must decide whether that is an error. After a
// failure, records holds the levels before the bad one and count is not set.
bool readLevelTexts(const std::string& dir, const KindImageFn& kindImage,
                    std::vector<uint8_t>& records, int& count, std::string& error) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".txt") names.push_back(n);
        }
        closedir(d);
    }
    // A directory is listed in no fixed order, so the sort is what decides the level numbers. It
    // compares characters: "level10.txt" comes before "level9.txt", hence the two-digit names that
    // leveltool's dump writes.
    std::sort(names.begin(), names.end());
    records.clear();
    for (const auto& n : names) {
        std::string text;
        if (!readTextFile(dir + "/" + n, text)) {
            error = "cannot read " + n;
            return false;
        }
        LevelRecord r;
        if (!parseLevelText(text, kindImage, r, error)) {
            error = n + ": " + error;
            return false;
        }
        // The record's memory image is the file format, and leveltool's dump reads it back the
        // same way. A change to the layout of LevelRecord changes game.lvl.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
        records.insert(records.end(), p, p + sizeof r);
    }
    count = int(names.size());
    return true;
}

namespace {

// Cuts one file's images out of its sheet, writes them and sets loadedBytes to the memory they
// take once loaded. All images are checked before anything is written, so a bad one leaves an
// earlier output file untouched.
bool buildImageFile(const std::string& assetsDir, const std::string& outDir, const ManifestFile& mf,
                    uint32_t& loadedBytes, std::string& error) {
    IndexedImage sheet;
    if (!readIndexedPng(assetsDir + "/art/" + mf.sheet, sheet, error)) return false;
    KvtFile file;
    file.headerText = "Image file of this game";
    file.firstColour = uint8_t(mf.first);
    file.lastColour = uint8_t(mf.last);
    std::memcpy(file.palette, sheet.palette, 768);
    loadedBytes = 0;
    for (const auto& im : mf.images) {
        // Must precede the pixel loop, which reads the sheet at these coordinates without a
        // further test.
        if (im.x + im.width > sheet.width || im.y + im.height > sheet.height) {
            error = mf.file + ": image " + im.name + " lies outside " + mf.sheet;
            return false;
        }
        KvtImage k;
        k.name = im.name;
        k.width = im.width;
        k.height = im.height;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                // Colours 0 to 16 pass whatever the file's range is, and higher ones must lie
                // inside it. With a range of 32 to 63, colours 5 and 40 pass and 70 stops the
                // build.
                uint8_t c = sheet.at(im.x + x, im.y + y);
                // Colours outside the file's range would show the ramp instead of the art.
                if (c != 0 && (c < mf.first || c > mf.last) && c > 16) {
                    error = mf.file + ": image " + im.name + " uses colour " + std::to_string(c) +
                            " outside its range";
                    return false;
                }
                k.pixels.push_back(c);
            }
        for (auto& p : im.outline) k.outline.push_back({uint16_t(p.first), uint16_t(p.second)});
        k.hasOutline = im.hasOutline;
        k.expandOnLoad = im.expandOnLoad;
        k.packed = im.packed || im.expandOnLoad;  // expanded images travel packed
        k.outlineClass = uint8_t(im.outlineClass);
        file.images.push_back(std::move(k));
    }
    std::vector<uint8_t> bytes = kvtBytes(file);
    if (bytes.empty()) {
        error = mf.file + ": the image file cannot be written from these images";
        return false;
    }
    // The file's first four bytes give the directory offset, low byte first.
    uint32_t directoryOffset = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                               uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    // What the loader keeps: the file up to its directory, with every image that has both
    // flags grown to its plain form.
    loadedBytes = directoryOffset;
    for (const auto& k : file.images)
        if (k.hasOutline && k.expandOnLoad) {
            // Plain size: one byte per pixel, 4 bytes for width and height and 2 for each of the
            // four planes. A 16 x 10 image takes 172 bytes.
            uint32_t plain = uint32_t(k.width) * k.height + 12;
            std::vector<uint8_t> body = planarBitmap(k.width, k.height, k.pixels);
            // Despite its name this is still the plain bitmap without its 4 size bytes, which stay
            // unpacked in the file. It is packed again only to learn the length, and the 4 bytes
            // are then added back.
            std::vector<uint8_t> packed(body.begin() + 4, body.end());
            uint32_t packedSize = uint32_t(packStream(packed, true).size()) + 4;
            // Replaces the packed size by the plain one: 172 plain against 104 packed adds 68. If
            // packing made an image larger, the unsigned difference would wrap, but the sum would
            // still come out right.
            loadedBytes += plain - packedSize;
        }
    if (!writeBytes(outDir + "/" + mf.file, bytes)) {
        error = "cannot write " + outDir + "/" + mf.file;
        return false;
    }
    return true;
}

bool buildBackground(const std::string& assetsDir, const std::string& outDir, const Manifest& m,
                     std::string& error) {
    IndexedImage sheet;
    if (!readIndexedPng(assetsDir + "/art/" + m.backgroundSheet, sheet, error)) return false;
    // The picture is stored as four planes of every fourth column, so a width divisible by 4 gives
    // them equal shares: 640 pixels make 160 columns each.
    if (sheet.width % 4 != 0 || sheet.width > 1024) {
        error = "the background must be a multiple of 4 and at most 1,024 pixels wide";
        return false;
    }
    IbgPicture pic;
    pic.width = sheet.width;
    pic.height = sheet.height;
    pic.pixels = sheet.pixels;
    pic.first = uint8_t(m.backgroundFirst);
    pic.last = uint8_t(m.backgroundLast);
    std::memcpy(pic.palette, sheet.palette, 768);
    // Stricter than for images: here the low colours have no exemption, and every pixel must lie
    // between first and last.
    for (uint8_t c : pic.pixels)
        if (c < pic.first || c > pic.last) {
            error = "the background uses colour " + std::to_string(c) + " outside its range";
            return false;
        }
    if (!writeIbg(outDir + "/" + m.backgroundFile, pic)) {
        error = "cannot write " + outDir + "/" + m.backgroundFile;
        return false;
    }
    return true;
}

bool buildLevels(const std::string& assetsDir, const std::string& outDir, const Manifest& m,
                 int& count, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readLevelTexts(assetsDir + "/levels", placedImages(m), bytes, count, error)) return false;
    // Catches a missing or empty levels directory, which readLevelTexts accepts, before an empty
    // game.lvl could replace an existing one.
    if (count == 0) {
        error = "no level texts in " + assetsDir + "/levels";
        return false;
    }
    if (!writeBytes(outDir + "/game.lvl", bytes)) {
        error = "cannot write " + outDir + "/game.lvl";
        return false;
    }
    return true;
}

}  // namespace

// Adds to report without clearing it, so after a failure it still lists the stages that were
// completed.
bool buildData(const std::string& assetsDir, const std::string& outDir, std::string& report,
               std::string& error) {
    Manifest m;
    if (!readManifest(assetsDir + "/sprites.txt", m, error)) return false;
    uint32_t total = 0;
    for (const auto& f : m.files) {
        uint32_t loaded = 0;
        if (!buildImageFile(assetsDir, outDir, f, loaded, error)) return false;
        // Files outside kGameImageFiles are built and reported as well, but their size stays out
        // of the total.
        bool game = std::any_of(std::begin(kGameImageFiles), std::end(kGameImageFiles),
                                [&](const char* g) { return f.file == g; });
        report += f.file + ": " + std::to_string(f.images.size()) + " images, " +
                  std::to_string(loaded) + " bytes once loaded\n";
        if (game) total += loaded;
    }
    report += "the five game image files take " + std::to_string(total) + " bytes once loaded\n";
    if (!buildBackground(assetsDir, outDir, m, error)) return false;
    report += m.backgroundFile + " written\n";
    int levels = 0;
    if (!buildLevels(assetsDir, outDir, m, levels, error)) return false;
    report += "game.lvl: " + std::to_string(levels) + " levels\n";
    return true;
}
