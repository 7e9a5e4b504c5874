// Extended-memory driver access.
#pragma once

#include <cstdint>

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

bool xmsPresent();
void xmsGetEntry();
bool xmsAlloc(uint16_t& handle, uint16_t sizeKB);
bool xmsFree(uint16_t handle);
bool xmsMove(const XmsMoveBlock& block);
