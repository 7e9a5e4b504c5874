// The real-mode address space: 640 KB of conventional memory, the VGA window at A000 and
// the colour text screen at B800. Conventional memory holds, from the bottom, the
// interrupt table, the BIOS data area, the program image (its data segment), the program
// heap and the memory DOS hands out in paragraphs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include "machine/core.h"
#include "machine/devices/device.h"

namespace {

constexpr uint32_t kImageStart = 0x600;
constexpr uint32_t kImageBytes = 0x10000;
constexpr uint32_t kHeapStart = kImageStart + kImageBytes;
constexpr uint32_t kTextStart = 0xB8000;
constexpr uint32_t kTextBytes = 0x8000;
constexpr uint32_t kVgaStart = 0xA0000;
constexpr uint32_t kVgaEnd = 0xB0000;

alignas(16) uint8_t conventional[kConventionalTop];
alignas(16) uint8_t textScreen[kTextBytes];

uint32_t imageUsed = 0;

// The heap: free blocks by offset from the heap start, in bytes (multiples of 16).
uint32_t heapSize = 0;
std::map<uint32_t, uint32_t> heapFreeBlocks;

// DOS memory: allocated blocks by segment, sizes in paragraphs.
uint32_t dosPoolStart = 0;  // segment
uint32_t dosPoolEnd = 0;    // segment just above the pool
std::map<uint32_t, uint32_t> dosBlocks;

uint32_t roundUp16(uint32_t n) { return n == 0 ? 16 : (n + 15) & ~15u; }

void reset(const MachineConfig& cfg) {
    std::memset(conventional, 0, sizeof conventional);
    for (uint32_t i = 0; i < kTextBytes; i += 2) {
        textScreen[i] = ' ';
        textScreen[i + 1] = 0x07;
    }
    imageUsed = 0;
    uint32_t room = kConventionalTop - kHeapStart;
    heapSize = cfg.heapBytes & ~15u;
    if (heapSize > room) heapSize = room;
    heapFreeBlocks.clear();
    if (heapSize > 0) heapFreeBlocks[0] = heapSize;
    dosPoolStart = (kHeapStart + heapSize) >> 4;
    dosPoolEnd = kConventionalTop >> 4;
    if (cfg.dosFreeBytes != 0) {
        uint32_t paras = cfg.dosFreeBytes >> 4;
        if (paras < dosPoolEnd - dosPoolStart) dosPoolEnd = dosPoolStart + paras;
    }
    dosBlocks.clear();
}

}  // namespace

const Device memoryDevice = {reset, nullptr, nullptr, 0, 0, nullptr, nullptr};

uint8_t* conventionalMemory() { return conventional; }

uint8_t* realPtr(FarAddr a) {
    uint32_t lin = a.linear();
    if (lin < kConventionalTop) return conventional + lin;
    if (lin >= kTextStart && lin < kTextStart + kTextBytes) return textScreen + (lin - kTextStart);
    return nullptr;
}

FarAddr farAddrOf(const void* p) {
    auto b = static_cast<const uint8_t*>(p);
    uint32_t lin;
    if (b >= conventional && b < conventional + kConventionalTop) {
        lin = uint32_t(b - conventional);
    } else if (b >= textScreen && b < textScreen + kTextBytes) {
        lin = kTextStart + uint32_t(b - textScreen);
    } else {
        std::fprintf(stderr, "farAddrOf: pointer outside the machine's memory\n");
        std::abort();
    }
    return FarAddr{uint16_t(lin & 15), uint16_t(lin >> 4)};
}

// The processor's accesses: the A000 window goes through the VGA's processor interface;
// an address the machine does not have reads 0xFF and ignores writes.
uint8_t peekb(FarAddr a) {
    uint32_t lin = a.linear();
    if (lin >= kVgaStart && lin < kVgaEnd) return vgaProcessorRead(uint16_t(lin - kVgaStart));
    uint8_t* p = realPtr(a);
    return p ? *p : 0xFF;
}

void pokeb(FarAddr a, uint8_t v) {
    uint32_t lin = a.linear();
    if (lin >= kVgaStart && lin < kVgaEnd) {
        vgaProcessorWrite(uint16_t(lin - kVgaStart), v);
        return;
    }
    if (uint8_t* p = realPtr(a)) *p = v;
}

// A word access wraps at the end of its segment, as the processor's offset does.
uint16_t peekw(FarAddr a) {
    uint8_t lo = peekb(a);
    uint8_t hi = peekb(FarAddr{uint16_t(a.off + 1), a.seg});
    return uint16_t(lo | hi << 8);
}

void pokew(FarAddr a, uint16_t v) {
    pokeb(a, uint8_t(v));
    pokeb(FarAddr{uint16_t(a.off + 1), a.seg}, uint8_t(v >> 8));
}

// ---------------------------------------------------------------------------------------
// Data segment
// ---------------------------------------------------------------------------------------
uint8_t* dataSegmentAlloc(uint32_t bytes) {
    uint32_t size = roundUp16(bytes);
    if (size > kImageBytes - imageUsed) runtimeError(203);
    uint8_t* p = conventional + kImageStart + imageUsed;
    imageUsed += size;
    return p;
}

// ---------------------------------------------------------------------------------------
// Heap: first fit over a free list kept in address order, neighbours merged on free.
// ---------------------------------------------------------------------------------------
void* heapAlloc(uint32_t bytes) {
    uint32_t size = roundUp16(bytes);
    for (auto it = heapFreeBlocks.begin(); it != heapFreeBlocks.end(); ++it) {
        if (it->second < size) continue;
        uint32_t off = it->first;
        uint32_t left = it->second - size;
        heapFreeBlocks.erase(it);
        if (left) heapFreeBlocks[off + size] = left;
        return conventional + kHeapStart + off;
    }
    runtimeError(203);
}

// Freeing a block that is not one of the heap's (outside it, misaligned, or overlapping
// free memory) is the run time's invalid pointer operation.
void heapFree(void* p, uint32_t bytes) {
    if (!p) return;
    auto b = static_cast<uint8_t*>(p);
    uint32_t size = roundUp16(bytes);
    if (b < conventional + kHeapStart || b >= conventional + kHeapStart + heapSize)
        runtimeError(204);
    uint32_t off = uint32_t(b - conventional - kHeapStart);
    if ((off & 15) || size > heapSize - off) runtimeError(204);
    auto next = heapFreeBlocks.lower_bound(off);
    if (next != heapFreeBlocks.end() && next->first < off + size) runtimeError(204);
    if (next != heapFreeBlocks.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second > off) runtimeError(204);
        if (prev->first + prev->second == off) {
            off = prev->first;
            size += prev->second;
            heapFreeBlocks.erase(prev);
        }
    }
    if (next != heapFreeBlocks.end() && next->first == off + size) {
        size += next->second;
        heapFreeBlocks.erase(next);
    }
    heapFreeBlocks[off] = size;
}

uint32_t heapMaxAvail() {
    uint32_t best = 0;
    for (auto& [off, size] : heapFreeBlocks)
        if (size > best) best = size;
    return best;
}

uint32_t heapMemAvail() {
    uint32_t sum = 0;
    for (auto& [off, size] : heapFreeBlocks) sum += size;
    return sum;
}

// ---------------------------------------------------------------------------------------
// DOS memory blocks: paragraph-aligned, first fit, sizes as the caller asked (a request
// for 0 paragraphs still takes one, so that every block has a segment of its own).
// ---------------------------------------------------------------------------------------
namespace {

uint32_t blockSpan(uint32_t paras) { return paras == 0 ? 1 : paras; }

// Free paragraphs from segment `from` up to the next block or the end of the pool.
uint32_t gapAfter(uint32_t from) {
    auto next = dosBlocks.lower_bound(from);
    uint32_t end = next == dosBlocks.end() ? dosPoolEnd : next->first;
    return end > from ? end - from : 0;
}

uint32_t largestGap() {
    uint32_t best = 0, at = dosPoolStart;
    for (auto& [seg, paras] : dosBlocks) {
        if (seg - at > best) best = seg - at;
        at = seg + blockSpan(paras);
    }
    if (dosPoolEnd > at && dosPoolEnd - at > best) best = dosPoolEnd - at;
    return best;
}

}  // namespace

DosAllocResult dosAllocate(uint16_t paragraphs) {
    DosAllocResult r;
    uint32_t need = blockSpan(paragraphs);
    uint32_t at = dosPoolStart;
    for (auto& [seg, paras] : dosBlocks) {
        if (seg - at >= need) break;
        at = seg + blockSpan(paras);
    }
    if (at + need <= dosPoolEnd && gapAfter(at) >= need) {
        dosBlocks[at] = paragraphs;
        r.ok = true;
        r.segment = uint16_t(at);
        return r;
    }
    uint32_t largest = largestGap();
    r.largest = uint16_t(largest > 0xFFFF ? 0xFFFF : largest);
    return r;
}

bool dosResize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
    auto it = dosBlocks.find(segment);
    if (it == dosBlocks.end()) {
        if (largest) *largest = 0;
        return false;
    }
    uint32_t room = blockSpan(it->second) + gapAfter(segment + blockSpan(it->second));
    if (blockSpan(paragraphs) > room) {
        if (largest) *largest = uint16_t(room > 0xFFFF ? 0xFFFF : room);
        return false;
    }
    it->second = paragraphs;
    return true;
}

bool dosFreeBlock(uint16_t segment) { return dosBlocks.erase(segment) == 1; }

uint32_t dosLargestFreeBytes() { return largestGap() * 16; }
