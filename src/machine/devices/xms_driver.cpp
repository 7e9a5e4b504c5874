// The extended-memory (XMS) driver: found through the multiplex interrupt 2Fh, called
// through its far entry point. Blocks are allocated in KB and named by 16-bit handles;
// function 0Bh moves an even number of bytes between blocks and real-mode memory, where a
// move into or out of the A000 window goes byte by byte through the VGA, as processor
// accesses would (the map mask decides the planes written).
#include <cstring>
#include <map>
#include <vector>

#include "machine/core.h"
#include "machine/devices/device.h"

namespace {

constexpr FarAddr kEntry{0x0010, 0xC83F};
constexpr size_t kMaxHandles = 128;

bool present = false;
uint32_t totalKB = 0;
uint32_t usedKB = 0;
std::map<uint16_t, std::vector<uint8_t>> blocks;
uint16_t lastHandle = 0;

enum Fail : uint8_t {
    kNotImplemented = 0x80,
    kNoMemory = 0xA0,
    kNoHandles = 0xA1,
    kBadHandle = 0xA2,
    kBadSourceHandle = 0xA3,
    kBadSourceOffset = 0xA4,
    kBadDestHandle = 0xA5,
    kBadDestOffset = 0xA6,
    kBadLength = 0xA7,
};

void fail(Regs& r, uint8_t code) {
    r.ax = 0;
    r.bx = uint16_t((r.bx & 0xFF00) | code);
}

void succeed(Regs& r) {
    r.ax = 1;
    r.bx = uint16_t(r.bx & 0xFF00);
}

// One side of a move: a block's bytes, plain memory, or the VGA window.
struct Side {
    uint8_t* mem = nullptr;  // block or conventional/text memory
    bool vga = false;
    uint16_t vgaOffset = 0;
};

bool resolve(uint16_t handle, uint32_t offset, uint32_t length, Side& s) {
    if (handle != 0) {
        auto it = blocks.find(handle);
        if (it == blocks.end()) return false;
        if (offset > it->second.size() || length > it->second.size() - offset) return false;
        s.mem = it->second.data() + offset;
        return true;
    }
    uint32_t lin = FarAddr::fromPacked(offset).linear();
    uint64_t end = uint64_t(lin) + length;
    if (end <= kConventionalTop || (lin >= 0xB8000 && end <= 0xC0000)) {
        s.mem = realPtr(FarAddr{uint16_t(lin & 15), uint16_t(lin >> 4)});
        return s.mem != nullptr || length == 0;
    }
    if (lin >= 0xA0000 && end <= 0xB0000) {
        s.vga = true;
        s.vgaOffset = uint16_t(lin - 0xA0000);
        return true;
    }
    return false;
}

// The 16-byte move block at a real-mode address: straight from memory when it lies in
// conventional memory (the program keeps it there), else byte by byte as the processor reads.
struct MoveBlock {
    uint8_t bytes[16];
    explicit MoveBlock(uint32_t lin) {
        if (lin + sizeof bytes <= kConventionalTop) {
            std::memcpy(bytes, conventionalMemory() + lin, sizeof bytes);
            return;
        }
        for (uint32_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = peekb(FarAddr{uint16_t((lin + i) & 15), uint16_t((lin + i) >> 4)});
    }
    uint32_t dword(int at) const {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    uint16_t word(int at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
};

void move(Regs& r) {
    const MoveBlock m(FarAddr{r.si, r.ds}.linear());
    uint32_t length = m.dword(0);
    uint16_t srcHandle = m.word(4);
    uint32_t srcOffset = m.dword(6);
    uint16_t dstHandle = m.word(10);
    uint32_t dstOffset = m.dword(12);
    if (length & 1) return fail(r, kBadLength);
    if (srcHandle && !blocks.count(srcHandle)) return fail(r, kBadSourceHandle);
    if (dstHandle && !blocks.count(dstHandle)) return fail(r, kBadDestHandle);
    Side src, dst;
    if (!resolve(srcHandle, srcOffset, length, src)) return fail(r, kBadSourceOffset);
    if (!resolve(dstHandle, dstOffset, length, dst)) return fail(r, kBadDestOffset);
    if (length == 0) return succeed(r);
    if (!src.vga && !dst.vga) {
        std::memmove(dst.mem, src.mem, length);
    } else if (src.vga && dst.vga) {
        // Byte by byte through the VGA, as the processor's moves would go: the block
        // routines have exactly that effect (the window's end is never crossed here).
        vgaCopy(dst.vgaOffset, src.vgaOffset, length);
    } else if (dst.vga) {
        vgaWriteSpan(dst.vgaOffset, src.mem, length);
    } else {
        vgaReadSpan(src.vgaOffset, dst.mem, length);
    }
    succeed(r);
}

void allocate(Regs& r) {
    uint32_t kb = r.dx;
    if (blocks.size() >= kMaxHandles) return fail(r, kNoHandles);
    if (kb > totalKB - usedKB) return fail(r, kNoMemory);
    uint16_t h = lastHandle;
    do { h = uint16_t(h + 1); } while (h == 0 || blocks.count(h));
    lastHandle = h;
    blocks[h].assign(size_t(kb) * 1024, 0);
    usedKB += kb;
    succeed(r);
    r.dx = h;
}

void release(Regs& r) {
    auto it = blocks.find(r.dx);
    if (it == blocks.end()) return fail(r, kBadHandle);
    usedKB -= uint32_t(it->second.size() / 1024);
    blocks.erase(it);
    succeed(r);
}

void reset(const MachineConfig& cfg) {
    present = cfg.xmsDriver;
    totalKB = present ? cfg.xmsKB : 0;
    usedKB = 0;
    blocks.clear();
    lastHandle = 0;
}

}  // namespace

const Device xmsDriver = {reset, nullptr, nullptr, 0, 0, nullptr, nullptr};

void int2F(Regs& r) {
    if (!present) return;
    if (r.ax == 0x4300) {
        r.ax = 0x4380;
    } else if (r.ax == 0x4310) {
        r.es = kEntry.seg;
        r.bx = kEntry.off;
    }
}

void farCall(FarAddr entry, Regs& r) {
    if (!present || entry.packed() != kEntry.packed()) return;
    switch (r.ax >> 8) {
    case 0x09: allocate(r); break;
    case 0x0A: release(r); break;
    case 0x0B: move(r); break;
    default: fail(r, kNotImplemented); break;
    }
}
