// Packed-stream decoder. A stream is a node word (node count in bits 0-14, bit 15 the
// compressed-bitmap marker), the node table (8 bytes a node: weight, symbol, child 0,
// child 1; node 0 the root), the 16-bit output length and the code bits, lowest bit of
// each byte first.
#include "graphics/packed.h"

#include <cstring>

namespace {

inline uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

void unpack(const uint8_t* source, uint8_t* destination) {
    const uint16_t nodes = word(source) & 0x7FFF;
    const uint8_t* table = source + 2;
    uint16_t remaining = word(table + 8 * nodes);
    const uint8_t* position = table + 8 * nodes + 2;
    if (remaining == 0) return;
    unsigned bitIndex = 0;
    const uint8_t* current = table;
    for (;;) {
        const unsigned bit = (*position >> bitIndex) & 1;
        if (++bitIndex == 8) {
            bitIndex = 0;
            ++position;
        }
        current = table + word(current + (bit ? 6 : 4));
        if (word(current + 2) == 0xFFFF) continue;
        *destination++ = current[2];
        current = table;
        if (--remaining == 0) return;
    }
}

bool unpackChecked(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                   uint32_t destSize) {
    if (sourceSize < 2) return false;
    const uint32_t nodes = word(source) & 0x7FFF;
    const uint32_t tableBytes = 8 * nodes;
    if (nodes == 0 || 2 + tableBytes + 2 > sourceSize) return false;
    const uint8_t* table = source + 2;
    const uint32_t length = word(table + tableBytes);
    const uint8_t* position = table + tableBytes + 2;
    const uint8_t* end = source + sourceSize;
    const uint32_t produce = length < destSize ? length : destSize;
    // A path from the root that takes more steps than there are nodes has met a node
    // twice: the tree has a cycle without a leaf on it.
    unsigned bitIndex = 0;
    const uint8_t* current = table;
    uint32_t steps = 0;
    for (uint32_t done = 0; done < produce;) {
        if (position >= end) return false;
        const unsigned bit = (*position >> bitIndex) & 1;
        if (++bitIndex == 8) {
            bitIndex = 0;
            ++position;
        }
        const uint32_t child = word(current + (bit ? 6 : 4));
        if (child % 8 != 0 || child >= tableBytes) return false;
        if (++steps > nodes) return false;
        current = table + child;
        if (word(current + 2) == 0xFFFF) continue;
        destination[done++] = current[2];
        current = table;
        steps = 0;
    }
    return length <= destSize;
}
