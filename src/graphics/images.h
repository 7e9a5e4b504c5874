// Image-container files (.KVT) and the image table.
#pragma once

#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct ImageRecord {
    uint8_t storage;  // 0/2 compressed, 1/3 plain
    int32_t dataOffset;
    uint8_t name[9];  // length byte + up to 8 characters
    uint16_t dataSize;
    uint16_t outline[52];  // 26 points, x then y
    uint8_t flags;         // bit 7 hasOutline, bit 6 expandOnLoad, bits 0-3 outlineClass
    uint8_t pointCount;
};
#pragma pack(pop)
static_assert(sizeof(ImageRecord) == 122, "ImageRecord is 122 bytes on disk");

constexpr uint8_t kHasOutline = 0x80;
constexpr uint8_t kExpandOnLoad = 0x40;
constexpr int kMaxImages = 500;

// The records of the loaded images (imageCount of them), null while none is loaded.
extern ImageRecord* ImageTable;
// 256 x (red, green, blue), 0-63: the colours the loaded files' palettes set.
extern uint8_t loadedPalette[768];
extern uint16_t paletteRange;  // high byte first, low byte last; 0 none

// Appends the images of an image file (".KVT" added to a name without a dot; looked for in
// the current folder, then in the program's own) to the image table and merges its
// palette. Returns 0 on success, else the code imageLoadMessage explains: 1 cannot open,
// 2 shorter than its directory offset (or a failed seek), 3 no memory for its data, 4 its
// data cut short, 5 its directory cut short, 6 no images or more than 500 in all, 7 its
// palette cut short, 8 a wrong header check, 9 the library disabled, 10 an image that
// cannot be unpacked, 11 no heap for the table, 12 a record whose bitmap lies outside the
// file's data or does not match its storage byte, 13 a palette whose first colour is past
// its last. Codes 1, 2 and 9 leave the images loaded before; any other failure unloads
// them all. An operating-system read error ends the program as run-time error 100.
uint8_t loadImageFile(const std::string& name);
// Merges only the palette of an image file into loadedPalette and paletteRange; the image
// table is untouched. Returns 0 or a code as loadImageFile (1, 2, 7, 8, 9, 13).
uint8_t loadFilePalette(const std::string& name);
// The message of a loader's result code 0..13 ("Unknown." for any other).
std::string imageLoadMessage(uint8_t code);
// Forgets every image: frees the table and the data block, clears loadedPalette and
// paletteRange. Nothing when no file is loaded.
void unloadImages();
// Opens a data file for reading, by its name as given, else in the program's own folder:
// returns the DOS handle, or -1 when neither opens (or the name is empty).
int openDataFile(const std::string& name);
// Unpacks image n's packed bitmap in place in the data block, moving the later images'
// bitmaps. True when the bitmap is plain afterwards (also when it already was); false for
// a number past the end, no work buffer, a stream too large for it or malformed, a width
// or height over 1,000, or a data block that cannot be resized.
bool expandImage(uint16_t n);
// Points each image's bitmap address at the data block's start plus its data offset.
// False at the first entry whose offset lies outside 1 .. 16,777,215 (later ones keep
// their old addresses).
bool resolveImageBits();
uint16_t imageCount();                 // the images loaded, at most 500
const uint8_t* imageBits(uint16_t n);  // image n's bitmap; null when n >= imageCount
std::string imageName(uint16_t n);     // "UNKNOWN" when n >= imageCount
uint16_t imageWidth(uint16_t n);       // in pixels; 0 when n >= imageCount
uint16_t imageHeight(uint16_t n);      // in rows; 0 when n >= imageCount
// The image's record, or null when n >= imageCount.
const ImageRecord* imageRecord(uint16_t n);

// Size of the plain bitmap at bitmap when its four plane blocks, each with its own row
// length, all lie within room bytes; 0 otherwise. The width word plays no part: the
// drawing takes each block's row length from the block.
uint32_t plainBitmapSize(const uint8_t* bitmap, uint32_t room);
// Bytes from p to the end of the image data block or of the work buffer when p lies in
// one of them; UINT32_MAX for any other bitmap (captured buffers, the mouse cursor).
uint32_t bitmapRoom(const uint8_t* p);

// The size the next allocWorkBuffer asks for (65,535 at start; the shell sets 65,000).
void setWorkBufferSize(uint16_t bytes);
// Frees any work buffer and takes one of the requested size from the heap; false (and no
// buffer) when the heap's largest free block is smaller.
bool allocWorkBuffer();
// Frees the work buffer; nothing when none is allocated.
void freeWorkBuffer();
// Marks the work buffer as not allocated without freeing anything: the library's start,
// before which no buffer of the library exists.
void forgetWorkBuffer();
uint8_t* workBuffer();      // null while not allocated
uint16_t workBufferSize();  // its size in bytes; 0 while not allocated
