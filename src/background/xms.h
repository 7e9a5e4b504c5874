// Extended-memory driver access.
#pragma once

#include <cstdint>

// One move of the driver: length bytes (even) from source to destination. A handle of 0
// means conventional memory, its offset then a real-mode address (segment in the high
// word, offset in the low word); any other handle names a block, the offset within it.
#pragma pack(push, 1)
struct XmsMoveBlock {
    uint32_t length;
    uint16_t sourceHandle;
    uint32_t sourceOffset;
    uint16_t destHandle;
    uint32_t destOffset;
};
#pragma pack(pop)
static_assert(sizeof(XmsMoveBlock) == 16, "XmsMoveBlock is 16 bytes");

// Whether an extended-memory driver is installed (INT 2Fh function 4300h answers 80h).
bool xmsPresent();
// Takes the driver's entry point (INT 2Fh function 4310h) and the move block's room in the
// data segment; needed once before the calls below.
void xmsGetEntry();
// Allocates a block of sizeKB kilobytes: true with its handle, false when the driver
// refuses (handle unchanged).
bool xmsAlloc(uint16_t& handle, uint16_t sizeKB);
// Frees a block; false when the driver refuses.
bool xmsFree(uint16_t handle);
// Copies as the block says; false when the driver refuses or xmsGetEntry has not run.
bool xmsMove(const XmsMoveBlock& block);
