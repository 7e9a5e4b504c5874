// Image-container files (.KVT), the image table, the image data block and the work
// buffer in which packed bitmaps are expanded.
#include "graphics/images.h"

#include <algorithm>
#include <cstring>

#include "graphics/internal.h"
#include "graphics/packed.h"
#include "machine/pc.h"

// Loads image-container files into one growing block of DOS memory and keeps a heap table of
// records describing the bitmaps in it. loadImageFile checks the header, appends the file's data
// to the block, extends the table, turns file offsets into block offsets, validates the new
// entries, unpacks the flagged ones and merges the palette. Table, block and bitsAddress must
// change together: whatever moves a bitmap has to update the later offsets and call
// resolveImageBits again. Unpacking goes through the work buffer, so allocWorkBuffer must have
// succeeded before a file with images flagged for expansion is loaded.
ImageRecord* ImageTable = nullptr;
uint8_t loadedPalette[768] = {};
// For example, 0x1150 stands for colours 17 to 80.
uint16_t paletteRange = 0;

namespace {

uint16_t imageTotal = 0;  // images loaded, at most 500
uint32_t tableBytes = 0;  // allocated size of ImageTable
// Cached pointers into the data block, valid for indexes below imageTotal; resolveImageBits
// rebuilds them after a load or a move.
uint8_t* bitsAddress[kMaxImages] = {};

// The image data block: the loaded part of every file, file after file, in DOS memory
// outside the heap, grown in place.
bool blockPresent = false;
uint16_t blockSegment = 0;
uint16_t blockParagraphs = 0;
uint8_t* blockStart = nullptr;
// Counted in bytes, unlike blockParagraphs; it marks where the next file's data go and where the
// last image's extent ends.
uint32_t usedLength = 0;

uint16_t workRequested = 65535;
// Kept apart from workRequested because heapFree needs the size that was really taken, while
// setWorkBufferSize may have changed the request since.
uint16_t workAllocated = 0;
uint8_t* workBlock = nullptr;

constexpr uint32_t kReadPiece = 65520;  // largest read into the block at once
constexpr int32_t kLargestOffset = 16777215;

// Joins the bytes low byte first, one at a time, so p may be an odd address.
inline uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A read of the file; an operating-system error ends the program as a run-time failure.
uint32_t readFile(int handle, void* buf, uint32_t bytes) {
    const int32_t n = dosRead(handle, buf, bytes);
    // Only a negative result ends the program; a short count is returned, and callers compare it
    // with what they asked for.
    if (n < 0) runtimeError(100);
    return uint32_t(n);
}

// Header end H (at least 7), header text at 5 .. H-3, its byte sum stored high byte first
// at H-2 and H-1.
bool headerSound(int handle) {
    uint8_t headerEnd = 0;
    if (readFile(handle, &headerEnd, 1) < 1 || headerEnd < 7) return false;
    uint8_t rest[255];
    // The four offset bytes and the length byte are already read, so H - 5 bytes remain. With H =
    // 7 these are just the two sum bytes, and both must be 0.
    const uint32_t count = headerEnd - 5u;
    if (readFile(handle, rest, count) < count) return false;
    uint16_t sum = 0;
    for (uint32_t i = 0; i < count - 2; ++i) sum = uint16_t(sum + rest[i]);
    return rest[count - 2] == uint8_t(sum >> 8) && rest[count - 1] == uint8_t(sum);
}

uint16_t largestDosBlock() {
    // DOS refuses a request this large in practice, and the refusal reports the largest free
    // block, which is the figure wanted here.
    const DosAllocResult probe = dosAllocate(0xFFFF);
    if (probe.ok) {
        dosFreeBlock(probe.segment);
        return 0xFFFF;
    }
    return probe.largest;
}

// Room for bytes more at the end of the data block; base receives where they go.
bool reserveBlock(uint32_t bytes, uint32_t& base) {
    if (!blockPresent) {
        // Rounds up with at least one byte to spare: 32 bytes take 3 paragraphs, 40 bytes also 3.
        const uint32_t paragraphs = bytes / 16 + 1;
        if (paragraphs > 0xFFFF) return false;
        const DosAllocResult r = dosAllocate(uint16_t(paragraphs));
        if (!r.ok) return false;
        blockPresent = true;
        blockSegment = r.segment;
        blockParagraphs = uint16_t(paragraphs);
        blockStart = realPtr(r.segment, 0);
        usedLength = bytes;
        base = 0;
        return true;
    }
    base = usedLength;
    // Added in 64 bits so that a huge directory offset cannot wrap round to a small total and pass
    // the limit below.
    const uint64_t used = uint64_t(usedLength) + bytes;
    const uint64_t paragraphs = used / 16 + 1;
    if (paragraphs > 0xFFFF) return false;
    if (paragraphs > blockParagraphs) {
        if (uint32_t(blockParagraphs) + largestDosBlock() < paragraphs) return false;
        if (!dosResize(blockSegment, uint16_t(paragraphs))) return false;
        blockParagraphs = uint16_t(paragraphs);
    }
    // The length grows before the data are read. A load that fails afterwards relies on
    // unloadImages to drop the whole block.
    usedLength = uint32_t(used);
    return true;
}

// Start of the bytes that belong to image n: its bitmap and any slack up to the next one.
uint32_t extentEnd(uint16_t n) {
    return n + 1 < imageTotal ? uint32_t(ImageTable[n + 1].dataOffset) : usedLength;
}

// Entries old .. imageTotal-1 of a file whose loaded part is base .. base+loaded-1: each
// bitmap lies wholly inside the part, after the previous one, in the form its storage
// byte names, with an outline that fits the record.
bool entriesSound(uint16_t old, uint32_t base, uint32_t loaded) {
    for (uint16_t i = old; i < imageTotal; ++i) {
        const ImageRecord& r = ImageTable[i];
        const int64_t start = int64_t(r.dataOffset) - base;
        const int64_t limit =
            i + 1 < imageTotal ? int64_t(ImageTable[i + 1].dataOffset) - base : int64_t(loaded);
        // Six bytes are the least that let the word at offset 4 be read below. Offsets out of
        // order make limit - start negative and are refused here too.
        if (start < 1 || limit > int64_t(loaded) || limit - start < 6) return false;
        // One of the 26 outline places stays free for the closing point that closeOutlines may
        // append.
        if (r.pointCount > 25) return false;
        const uint8_t* bm = blockStart + base + start;
        const uint32_t room = uint32_t(limit - start);
        const bool packedForm = (word(bm + 4) & 0x8000) != 0;
        if (packedForm != ((r.storage & 1) == 0)) return false;
        if (packedForm) {
            const uint32_t nodes = word(bm + 4) & 0x7FFF;
            // A packed bitmap is 4 bytes of width and height, a 2-byte node word, 8 bytes per
            // node, a 2-byte length and dataSize bytes of stream. With 10 nodes and dataSize 300
            // it needs 388 bytes.
            if (8 + 8 * nodes + r.dataSize > room) return false;
        } else if (plainBitmapSize(bm, room) == 0) {
            return false;
        }
    }
    return true;
}

// Last colour, first colour, 768 bytes of palette; merges the range and copies the
// file's colours first .. last into loadedPalette.
uint8_t readPaletteBlock(int handle) {
    uint8_t code = 0;
    uint8_t range[2];
    if (readFile(handle, range, 2) < 2) return 7;
    const uint8_t last = range[0], first = range[1];
    if (first > last) {
        code = 13;
    } else {
        // With no range yet, the reversed pair 255 .. 0 makes min and max take the new limits
        // unchanged. A range 17 .. 80 merged with 60 .. 120 gives 17 .. 120.
        const uint8_t curFirst = paletteRange ? uint8_t(paletteRange >> 8) : 255;
        const uint8_t curLast = paletteRange ? uint8_t(paletteRange) : 0;
        paletteRange = uint16_t(std::min(curFirst, first) << 8 | std::max(curLast, last));
    }
    uint8_t palette[768];
    const uint32_t got = readFile(handle, palette, 768);
    if (got < 768) return 7;
    if (code == 0)
        std::memcpy(loadedPalette + 3 * first, palette + 3 * first, 3u * (last - first + 1));
    return code;
}

// Appends a copy of the first point to outlines of 3 to 25 points: with 4 points, elements 8 and 9
// receive elements 0 and 1 and the count becomes 5. It starts at the new images, since running
// over earlier ones would add the point twice.
void closeOutlines(uint16_t from) {
    for (uint16_t i = from; i < imageTotal; ++i) {
        ImageRecord& r = ImageTable[i];
        if (r.pointCount > 2 && r.pointCount < 26) {
            r.outline[2 * r.pointCount] = r.outline[0];
            r.outline[2 * r.pointCount + 1] = r.outline[1];
            ++r.pointCount;
        }
    }
}

}  // namespace

uint32_t plainBitmapSize(const uint8_t* bitmap, uint32_t room) {
    // Twelve bytes are the smallest plain bitmap: width, height and four row-length words.
    if (room < 12) return 0;
    const uint32_t height = word(bitmap + 2);
    uint32_t pos = 4;
    for (uint32_t k = 0; k < 4; ++k) {
        if (pos + 2 > room) return 0;
        const uint32_t rowLength = word(bitmap + pos);
        // An 8 x 2 image with 2 bytes per row in each plane has blocks of 2 + 2 * 2 = 6 bytes, 4 +
        // 4 * 6 = 28 in all.
        pos += 2 + rowLength * height;
        if (pos > room) return 0;
    }
    return pos;
}

// The room runs to the end of the whole block or buffer, not to the end of the one image, so it
// keeps reads inside the memory without proving the bitmap's own size.
uint32_t bitmapRoom(const uint8_t* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (blockPresent) {
        const auto s = reinterpret_cast<uintptr_t>(blockStart);
        if (at >= s && at < s + usedLength) return uint32_t(s + usedLength - at);
    }
    if (workBlock) {
        const auto s = reinterpret_cast<uintptr_t>(workBlock);
        if (at >= s && at < s + workAllocated) return uint32_t(s + workAllocated - at);
    }
    return UINT32_MAX;
}

namespace {

// Opens an image-container file (".KVT" added to a name without a dot) and reads its
// directory offset: 0 with the file open, 1 when it cannot be opened, 2 when it is
// shorter than its directory offset (closed again).
uint8_t openContainer(const std::string& fileName, int& handle, uint32_t& directoryOffset) {
    const std::string name = fileName.find('.') == std::string::npos ? fileName + ".KVT" : fileName;
    handle = openDataFile(name);
    if (handle < 0) return 1;
    uint8_t head[4];
    const int32_t size = dosFileSize(handle);
    directoryOffset = 0;
    if (readFile(handle, head, 4) == 4)
        directoryOffset = uint32_t(head[0] | head[1] << 8 | head[2] << 16) | uint32_t(head[3])
                                                                                 << 24;
    if (size < 4 || uint32_t(size) < directoryOffset) {
        dosClose(handle);
        return 2;
    }
    return 0;
}

}  // namespace

int openDataFile(const std::string& name) {
    if (name.empty()) return -1;
    int handle = dosOpen(name, false);
    if (handle >= 0) return handle;
    // Keeps the program's path up to and including its last separator; when there is none, path
    // ends up empty and the plain name is tried again.
    std::string path = paramStr(0);
    while (!path.empty() && path.back() != '/' && path.back() != '\\') path.pop_back();
    return dosOpen(path + name, false);
}

uint8_t loadImageFile(const std::string& fileName) {
    if (libraryDisabled) return 9;
    int handle = -1;
    uint32_t directoryOffset = 0;
    if (const uint8_t opened = openContainer(fileName, handle, directoryOffset)) return opened;

    const uint16_t old = imageTotal;
    uint32_t base = 0;
    uint8_t code = 0;
    do {
        if (!headerSound(handle)) {
            code = 8;
            break;
        }
        // Goes back to the start because the header is loaded into the block as well, which lets a
        // record's dataOffset count from the start of the file.
        if (dosSeek(handle, 0) != 0) {
            code = 2;
            break;
        }
        if (!reserveBlock(directoryOffset, base)) {
            code = 3;
            break;
        }
        uint32_t got = 0;
        while (got < directoryOffset) {
            const uint32_t n = readFile(handle, blockStart + base + got,
                                        std::min(kReadPiece, directoryOffset - got));
            if (n == 0) break;
            got += n;
        }
        if (got != directoryOffset) {
            code = 4;
            break;
        }

        uint8_t countBytes[2];
        const uint32_t count = readFile(handle, countBytes, 2) == 2 ? word(countBytes) : 0;
        if (old + count > uint32_t(kMaxImages) || count == 0) {
            code = 6;
            break;
        }
        imageTotal = uint16_t(old + count);

        // The old table stays allocated until its records are copied, so the heap must hold the
        // complete new table beside it.
        const uint32_t need = uint32_t(imageTotal) * sizeof(ImageRecord);
        if (heapMaxAvail() < need) {
            code = 11;
            break;
        }
        auto* grown = static_cast<ImageRecord*>(heapAlloc(need));
        std::memset(grown, 0, need);
        if (ImageTable) {
            std::memcpy(grown, ImageTable, size_t(old) * sizeof(ImageRecord));
            heapFree(ImageTable, tableBytes);
        }
        ImageTable = grown;
        tableBytes = need;

        const uint32_t directoryBytes = count * sizeof(ImageRecord);
        if (readFile(handle, ImageTable + old, directoryBytes) < directoryBytes) {
            code = 5;
            break;
        }
        // The offsets read count from this file's start; adding base makes them count from the
        // block's start. For the first file base is 0.
        if (old > 0)
            for (uint16_t i = old; i < imageTotal; ++i)
                ImageTable[i].dataOffset = int32_t(uint32_t(ImageTable[i].dataOffset) + base);
        // Must come before any expansion: expandImage takes an image's extent from the next
        // record's offset, so the offsets have to be in order and inside the block.
        if (!resolveImageBits() || !entriesSound(old, base, directoryOffset)) {
            code = 12;
            break;
        }
        for (uint16_t i = old; i < imageTotal && code == 0; ++i)
            if ((ImageTable[i].flags & (kHasOutline | kExpandOnLoad)) ==
                    (kHasOutline | kExpandOnLoad) &&
                !expandImage(i))
                code = 10;
        if (code) break;

        code = readPaletteBlock(handle);
        uint8_t trailer[14];
        readFile(handle, trailer, sizeof trailer);  // identification only, never used
    } while (false);
    dosClose(handle);

    if (code == 0)
        closeOutlines(old);
    else
        unloadImages();
    return code;
}

uint8_t loadFilePalette(const std::string& fileName) {
    if (libraryDisabled) return 9;
    int handle = -1;
    uint32_t directoryOffset = 0;
    if (const uint8_t opened = openContainer(fileName, handle, directoryOffset)) return opened;
    uint8_t code = 0;
    do {
        if (!headerSound(handle)) {
            code = 8;
            break;
        }
        if (directoryOffset > 0x7FFFFFFF || dosSeek(handle, int32_t(directoryOffset)) < 0) {
            code = 2;
            break;
        }
        uint8_t countBytes[2];
        const uint32_t count = readFile(handle, countBytes, 2) == 2 ? word(countBytes) : 0;
        // Skips the count word and the 122-byte records: with 10 images the palette block starts
        // 1,222 bytes past the directory offset. An unreadable count is taken as 0, and the
        // palette read then falls short with code 7.
        const uint64_t palettePos = uint64_t(directoryOffset) + 2 + 122ull * count;
        if (palettePos > 0x7FFFFFFF || dosSeek(handle, int32_t(palettePos)) < 0) {
            code = 2;
            break;
        }
        code = readPaletteBlock(handle);
    } while (false);
    dosClose(handle);
    return code;
}

std::string imageLoadMessage(uint8_t code) {
    switch (code) {
    case 0: return "KVT file successfuly loaded. No errors.";
    case 1: return "Cannot open KVT file. ";
    case 2: return "Seek error in KVT file. ";
    case 3: return "Not enough memory for this KVT file. ";
    case 4: return "Wrong offset in KVT file. ";
    case 5: return "Cannot read KVT file. ";
    case 6: return "To many images or there is no images in this KVT file. ";
    case 7: return "Cannot read palette from KVT file. ";
    case 8: return "Wrong KVT file header";
    case 9: return "Graphic program module not found.";
    case 10: return "Cannot extract one of the images in KVT file.";
    case 11: return "Not enough memory in HEAP to load this KVT file.";
    case 12: return "Cannot load KVT file. Memory corrupted.";
    case 13: return "Wrong palette size in this KVT file.";
    default: return "Unknown.";
    }
}

void unloadImages() {
    if (!blockPresent) return;
    dosFreeBlock(blockSegment);
    blockPresent = false;
    blockStart = nullptr;
    blockParagraphs = 0;
    usedLength = 0;
    if (ImageTable) {
        std::memset(ImageTable, 0, tableBytes);
        heapFree(ImageTable, tableBytes);
    }
    ImageTable = nullptr;
    tableBytes = 0;
    imageTotal = 0;
    std::fill(std::begin(bitsAddress), std::end(bitsAddress), nullptr);
    paletteRange = 0;
    std::memset(loadedPalette, 0, sizeof loadedPalette);
}

bool resolveImageBits() {
    for (uint16_t i = 0; i < imageTotal; ++i) {
        const int32_t offset = ImageTable[i].dataOffset;
        if (offset < 1 || offset > kLargestOffset) return false;
        bitsAddress[i] = blockStart + offset;
    }
    return true;
}

bool expandImage(uint16_t n) {
    if (n >= imageTotal) return false;
    ImageRecord& r = ImageTable[n];
    if (r.storage != 0 && r.storage != 2) return true;
    if (!workBlock) return false;
    if (!blockPresent || bitsAddress[n] != blockStart + r.dataOffset) return false;
    uint8_t* bm = bitsAddress[n];
    const uint32_t start = uint32_t(r.dataOffset);
    const uint32_t end = extentEnd(n);
    if (end < start || end > usedLength || end - start < 8) return false;
    const uint32_t room = end - start;
    const uint32_t nodes = word(bm + 4) & 0x7FFF;
    const uint32_t oldSize = r.dataSize + 8 * nodes + 8;
    // Also guarantees that the length word read next, which ends 8 + 8 * nodes bytes into the
    // bitmap, lies inside the image's extent.
    if (oldSize > room) return false;
    const uint32_t length = word(bm + 6 + 8 * nodes);
    if (length + 12 > workAllocated || nodes > 256) return false;

    // Width and height are stored unpacked, so they are copied as they are and the stream is
    // expanded behind them.
    std::memcpy(workBlock, bm, 4);
    if (!unpackChecked(bm + 4, oldSize - 4, workBlock + 4, workAllocated - 4u)) return false;
    const uint32_t width = word(bm), height = word(bm + 2);
    if (width > 1000 || height > 1000) return false;
    // The stream must give exactly the plain bitmap its width and height call for.
    const uint32_t newSize = width * height + 12;
    // The size must fit the 16-bit dataSize, and the stream excludes the 4 size bytes: a 40 x 20
    // image needs newSize 812 and length 808.
    if (newSize > 0xFFFF || length != newSize - 4 || plainBitmapSize(workBlock, newSize) != newSize)
        return false;

    const bool last = n + 1 == imageTotal;
    const uint32_t oldUsed = usedLength;
    const uint32_t next = last ? usedLength : uint32_t(ImageTable[n + 1].dataOffset);
    // When the image shrinks, the later bitmaps move down before the resize, which would otherwise
    // cut off the block's tail. From 900 to 812 bytes they move by 88.
    if (newSize < oldSize && !last)
        std::memmove(blockStart + next - (oldSize - newSize), blockStart + next, oldUsed - next);
    const uint32_t newUsed = oldUsed + newSize - oldSize;
    const uint32_t paragraphs = newUsed / 16 + 1;
    if (paragraphs > 0xFFFF || !dosResize(blockSegment, uint16_t(paragraphs))) {
        if (newSize < oldSize && !last)  // put the moved bytes back where they were
            std::memmove(blockStart + next, blockStart + next - (oldSize - newSize),
                         oldUsed - next);
        return false;
    }
    blockParagraphs = uint16_t(paragraphs);
    usedLength = newUsed;
    r.dataSize = uint16_t(newSize);
    // When it grows, the move waits until the resize has provided the room, and must precede the
    // copy below, which would overwrite the next bitmap.
    if (newSize > oldSize && !last)
        std::memmove(blockStart + next + (newSize - oldSize), blockStart + next, oldUsed - next);
    std::memcpy(bm, workBlock, newSize);
    // For a shrinking image the unsigned difference wraps, and adding it wraps back to the correct
    // lower offset.
    for (uint16_t i = n + 1; i < imageTotal; ++i)
        ImageTable[i].dataOffset = int32_t(uint32_t(ImageTable[i].dataOffset) + newSize - oldSize);
    resolveImageBits();
    // Turns storage 0 into 1 and 2 into 3, so a second call returns true at once.
    r.storage = uint8_t(r.storage + 1);
    return true;
}

uint16_t imageCount() { return imageTotal; }

const uint8_t* imageBits(uint16_t n) { return n < imageTotal ? bitsAddress[n] : nullptr; }

const ImageRecord* imageRecord(uint16_t n) { return n < imageTotal ? &ImageTable[n] : nullptr; }

std::string imageName(uint16_t n) {
    if (n >= imageTotal) return "UNKNOWN";
    const uint8_t* name = ImageTable[n].name;
    // The stored length is capped at 8, the characters the field has room for.
    return std::string(reinterpret_cast<const char*>(name + 1), std::min<uint8_t>(name[0], 8));
}

// Width and height lie unpacked at the front of both forms, so this works before and after
// expansion.
uint16_t imageWidth(uint16_t n) { return n < imageTotal ? word(bitsAddress[n]) : 0; }

uint16_t imageHeight(uint16_t n) { return n < imageTotal ? word(bitsAddress[n] + 2) : 0; }

void setWorkBufferSize(uint16_t bytes) { workRequested = bytes; }

bool allocWorkBuffer() {
    // Freed first so that the old buffer's space can count towards the request.
    freeWorkBuffer();
    workAllocated = workRequested;
    if (heapMaxAvail() < workRequested) return false;
    workBlock = static_cast<uint8_t*>(heapAlloc(workRequested));
    return true;
}

void freeWorkBuffer() {
    if (!workBlock) return;
    heapFree(workBlock, workAllocated);
    workBlock = nullptr;
}

void forgetWorkBuffer() { workBlock = nullptr; }

uint8_t* workBuffer() { return workBlock; }

// workAllocated keeps its last value after a free or a failed allocation, so the pointer decides
// whether it counts.
uint16_t workBufferSize() { return workBlock ? workAllocated : 0; }
