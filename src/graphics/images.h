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

extern ImageRecord* ImageTable;
extern uint8_t loadedPalette[768];
extern uint16_t paletteRange;  // high byte first, low byte last; 0 none

uint8_t loadImageFile(const std::string& name);
uint8_t loadFilePalette(const std::string& name);
std::string imageLoadMessage(uint8_t code);
void unloadImages();
int openDataFile(const std::string& name);  // handle or -1
bool expandImage(uint16_t n);
bool resolveImageBits();
uint16_t imageCount();
const uint8_t* imageBits(uint16_t n);  // null when n >= imageCount
std::string imageName(uint16_t n);     // "UNKNOWN" when n >= imageCount
uint16_t imageWidth(uint16_t n);
uint16_t imageHeight(uint16_t n);
// The image's record, or null when n >= imageCount.
const ImageRecord* imageRecord(uint16_t n);

// Size of the plain bitmap at bitmap when its four plane blocks, each with its own row
// length, all lie within room bytes; 0 otherwise. The width word plays no part: the
// drawing takes each block's row length from the block.
uint32_t plainBitmapSize(const uint8_t* bitmap, uint32_t room);
// Bytes from p to the end of the image data block or of the work buffer when p lies in
// one of them; UINT32_MAX for any other bitmap (captured buffers, the mouse cursor).
uint32_t bitmapRoom(const uint8_t* p);

void setWorkBufferSize(uint16_t bytes);
bool allocWorkBuffer();
void freeWorkBuffer();
// Marks the work buffer as not allocated without freeing anything: the library's start,
// before which no buffer of the library exists.
void forgetWorkBuffer();
uint8_t* workBuffer();      // null while not allocated
uint16_t workBufferSize();  // allocated size
