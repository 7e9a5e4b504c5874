// Conventional memory (heap, DOS blocks), the extended-memory driver and the mouse driver.
#include <gtest/gtest.h>

#include <cstring>

#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

// Calls the memory and driver services as a program would, then checks both the answer and the
// memory behind it. Heap errors arrive as a thrown termination, whose code terminationCode
// returns, with -1 for a normal return; DOS calls answer with a result, and the extended-memory
// driver answers in registers. xmsCall goes through the entry address that detect stores, so
// detect must run before the first call, and move builds on xmsCall. Mouse events are collected by
// mouseHandler in a shared vector, which the test reads after a poll.
int terminationCode(void (*f)()) {
    try {
        f();
    } catch (const ProgramTermination& t) { return t.code; }
    return -1;
}

TEST(Heap, FirstFitWithCoalescingAndOverflowAsFailure203) {
    MachineConfig cfg;
    cfg.heapBytes = 64 * 1024;
    machineReset(cfg);
    EXPECT_EQ(heapMaxAvail(), 65536u);
    // Sizes are rounded up to a multiple of 16, so b starts 63 * 16 = 1008 bytes after a.
    void* a = heapAlloc(1000);  // 1008 bytes
    void* b = heapAlloc(16);
    void* c = heapAlloc(2000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 1008);
    EXPECT_EQ(heapMemAvail(), 65536u - 1008 - 16 - 2000);
    heapFree(a, 1000);
    heapFree(c, 2000);
    // The block c has joined the free tail, but b still separates it from the hole at a, so the
    // largest block is 64512 although 65520 bytes are free.
    EXPECT_EQ(heapMaxAvail(), 65536u - 1008 - 16);
    void* d = heapAlloc(900);  // fits the first hole
    EXPECT_EQ(d, a);
    heapFree(d, 900);
    // With b gone the holes on both sides join into one block of the full size.
    heapFree(b, 16);
    EXPECT_EQ(heapMaxAvail(), 65536u);
    // The heap's address is a real-mode address in conventional memory.
    FarAddr fa = farAddrOf(a);
    // The segment takes as much of the address as it can, which leaves an offset below 16.
    EXPECT_LT(fa.off, 16);
    EXPECT_EQ(realPtr(fa), a);
    EXPECT_EQ(terminationCode([] { heapAlloc(heapMaxAvail() + 1); }), 203);
    EXPECT_EQ(terminationCode([] {
                  void* p = heapAlloc(32);
                  heapFree(p, 32);
                  heapFree(p, 32);
              }),
              204)
        << "freeing free memory is an invalid pointer operation";
}

TEST(DosMemory, BlocksLargestFreeAndResizeInPlace) {
    MachineConfig cfg;
    // 100000 bytes are exactly 6250 paragraphs of 16; the block sizes below are in paragraphs.
    cfg.dosFreeBytes = 100000;
    machineReset(cfg);
    EXPECT_EQ(dosLargestFreeBytes(), 100000u / 16 * 16);
    // Asking for 0xFFFF paragraphs is bound to fail and so serves as a query for the largest free
    // block.
    DosAllocResult all = dosAllocate(0xFFFF);
    EXPECT_FALSE(all.ok);
    EXPECT_EQ(all.largest, 100000 / 16);
    DosAllocResult a = dosAllocate(1000), b = dosAllocate(1000);
    ASSERT_TRUE(a.ok && b.ok);
    // The segments differ by exactly the size asked for, so no paragraph is lost between blocks.
    // The limits below count on that.
    EXPECT_EQ(b.segment - a.segment, 1000);
    uint16_t largest = 0;
    EXPECT_FALSE(dosResize(a.segment, 1001, &largest)) << "the next block is in the way";
    // On failure this is the most the block could have in place, not the largest free block
    // elsewhere.
    EXPECT_EQ(largest, 1000);
    EXPECT_TRUE(dosResize(a.segment, 500));
    EXPECT_TRUE(dosResize(a.segment, 1000)) << "grows back into its own freed tail";
    // With 1000 paragraphs held by a, b can grow to 5250; 5251 is one too many.
    EXPECT_TRUE(dosResize(b.segment, 100000 / 16 - 1000));
    EXPECT_FALSE(dosResize(b.segment, 100000 / 16 - 999, &largest));
    EXPECT_EQ(largest, 100000 / 16 - 1000);
    EXPECT_TRUE(dosFreeBlock(a.segment));
    EXPECT_FALSE(dosFreeBlock(a.segment));
    // Only the 1000 paragraphs of a are free, since b holds all the rest.
    EXPECT_EQ(dosLargestFreeBytes(), 16000u);
    DosAllocResult c = dosAllocate(400);
    EXPECT_EQ(c.segment, a.segment) << "first fit";
    // Writable memory of the machine.
    realPtr(c.segment, 0)[0] = 0x5A;
    EXPECT_EQ(peekb(c.segment, 0), 0x5A);
}

TEST(DosMemory, DefaultSizesGiveTheProgramItsRoom) {
    machineReset(MachineConfig{});
    EXPECT_GE(dosLargestFreeBytes(), 233000u);
    EXPECT_EQ(heapMaxAvail(), 192u * 1024);
}

// ---------------------------------------------------------------------------------------
// Extended memory
// ---------------------------------------------------------------------------------------
FarAddr entry;
// The function number goes into the high byte of ax, and the call returns 1 in ax for success. The
// caller sets the other registers first and finds results in dx or an error code in the low byte
// of bx.
bool xmsCall(uint8_t fn, Regs& r) {
    r.ax = uint16_t(fn << 8);
    farCall(entry, r);
    return r.ax == 1;
}

// Function 0x4300 answers 0x80 in the low byte of ax when a driver is present; only then is 0x4310
// asked for the entry address in es:bx.
void detect() {
    Regs r;
    r.ax = 0x4300;
    int2F(r);
    ASSERT_EQ(r.ax & 0xFF, 0x80);
    r.ax = 0x4310;
    int2F(r);
    entry = FarAddr{r.bx, r.es};
    ASSERT_FALSE(entry.isNull());
}

// Handle 0 stands for conventional memory, and the offset is then a packed far address instead of
// a position in a block.
struct MoveBlock {
    uint32_t length;
    uint16_t srcHandle;
    uint32_t srcOffset;
    uint16_t dstHandle;
    uint32_t dstOffset;
};

bool move(const MoveBlock& m) {
    // The driver takes the block's address in ds:si, so it must lie in memory with a real-mode
    // address. It is allocated once and reused.
    static uint8_t* block = nullptr;
    if (!block) block = dataSegmentAlloc(16);
    // The driver expects 16 bytes without gaps, while the struct may have padding, so each field
    // is copied to its own position.
    std::memcpy(block, &m.length, 4);
    std::memcpy(block + 4, &m.srcHandle, 2);
    std::memcpy(block + 6, &m.srcOffset, 4);
    std::memcpy(block + 10, &m.dstHandle, 2);
    std::memcpy(block + 12, &m.dstOffset, 4);
    Regs r;
    FarAddr a = farAddrOf(block);
    r.ds = a.seg;
    r.si = a.off;
    return xmsCall(0x0B, r);
}

TEST(Xms, AllocateFreeAndMovesIntoDisplayMemoryThroughTheMapMask) {
    MachineConfig cfg;
    cfg.xmsKB = 100;
    machineReset(cfg);
    detect();
    Regs r;
    r.dx = 101;
    EXPECT_FALSE(xmsCall(0x09, r));
    EXPECT_EQ(r.bx & 0xFF, 0xA0);
    r.dx = 64;
    ASSERT_TRUE(xmsCall(0x09, r));
    uint16_t h = r.dx;
    EXPECT_NE(h, 0);
    r.dx = 37;
    EXPECT_FALSE(xmsCall(0x09, r)) << "only 36 KB are left";

    uint8_t* buf = static_cast<uint8_t*>(heapAlloc(80));
    for (int i = 0; i < 80; ++i) buf[i] = uint8_t(i + 1);
    EXPECT_TRUE(move({80, 0, farAddrOf(buf).packed(), h, 1000}));
    // Cleared between the two moves, so the values checked can only have come back from extended
    // memory.
    std::memset(buf, 0, 80);
    EXPECT_TRUE(move({80, h, 1000, 0, farAddrOf(buf).packed()}));
    EXPECT_EQ(buf[79], 80);

    biosSetMode(0x13);
    outpw(0x3C4, 0x0604);  // unchained
    outpw(0x3C4, 0x0402);  // map mask: plane 2 only
    // 0xA4B0:0x0010 is linear 0xA4B10, which is offset 0x4B10 in the display window.
    EXPECT_TRUE(move({80, h, 1000, 0, FarAddr{0x10, 0xA4B0}.packed()}));
    EXPECT_EQ(vgaPlane(2)[0x4B10], 1);
    EXPECT_EQ(vgaPlane(2)[0x4B10 + 79], 80);
    EXPECT_EQ(vgaPlane(0)[0x4B10], 0);
    EXPECT_EQ(vgaPlane(3)[0x4B10], 0);

    // Out of range, odd, or a bad handle: fails and copies nothing.
    std::memset(buf, 0xCC, 80);
    // 65536 - 78 + 80 is 65538, two bytes past the end of the 64 KB block.
    EXPECT_FALSE(move({80, h, 64 * 1024 - 78, 0, farAddrOf(buf).packed()}));
    EXPECT_FALSE(move({79, h, 0, 0, farAddrOf(buf).packed()}));
    EXPECT_FALSE(move({80, uint16_t(h + 1), 0, 0, farAddrOf(buf).packed()}));
    // 0x9FFF:0xFFF0 is linear 0xAFFE0, so 80 bytes would run 48 past 0xB0000.
    EXPECT_FALSE(move({80, h, 0, 0, FarAddr{0xFFF0, 0x9FFF}.packed()}));
    EXPECT_EQ(buf[0], 0xCC);

    r.dx = h;
    EXPECT_TRUE(xmsCall(0x0A, r));
    // Loaded again because a call may change the registers; the second free must then fail on the
    // handle itself.
    r.dx = h;
    EXPECT_FALSE(xmsCall(0x0A, r));
    EXPECT_EQ(r.bx & 0xFF, 0xA2);
    r.dx = 100;
    EXPECT_TRUE(xmsCall(0x09, r)) << "all of it is free again";
}

TEST(Xms, AMachineWithoutTheDriver) {
    MachineConfig cfg;
    cfg.xmsDriver = false;
    machineReset(cfg);
    Regs r;
    r.ax = 0x4300;
    int2F(r);
    EXPECT_NE(r.ax & 0xFF, 0x80);
}

// ---------------------------------------------------------------------------------------
// Mouse driver
// ---------------------------------------------------------------------------------------
std::vector<MouseEventRegs> events;
void mouseHandler(const MouseEventRegs& r) {
    EXPECT_FALSE(interruptsEnabled());
    events.push_back(r);
}

TEST(Mouse, HookedHandlerGetsConditionsButtonsAndWrappingCounters) {
    machineReset(MachineConfig{});
    ASSERT_NE(getVector(0x33), nullptr);
    // Both outputs start with values other than those expected, so the checks prove that the swap
    // wrote them.
    uint16_t oldMask = 99;
    MouseEventHandler oldHandler = mouseHandler;
    mouseSwapEventHandler(0x7F, mouseHandler, &oldMask, &oldHandler);
    EXPECT_EQ(oldMask, 0);
    EXPECT_EQ(oldHandler, nullptr);
    EXPECT_TRUE(mouseHandlerHooked());
    EXPECT_EQ(scriptedHostRecord().mouseHooks, 1);

    mouseMotion(-3, 2);
    mouseMotion(-2, 1);  // merged with the motion not yet delivered
    // Button changes are not merged: each one becomes an event of its own, after the motion.
    mouseButtonsChanged(1);
    mouseButtonsChanged(2);
    pollPoint();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].ax, 1);
    EXPECT_EQ(events[0].si, 0xFFFB);  // -5 as a 16-bit counter
    EXPECT_EQ(events[0].di, 3);
    EXPECT_EQ(events[1].ax, 2);
    EXPECT_EQ(events[1].bx, 1);
    EXPECT_EQ(events[2].ax, 4 | 8);  // left released, right pressed
    EXPECT_EQ(events[2].bx, 2);

    // A mask without motion filters it out; function 0x0C sets the handler back.
    events.clear();
    mouseSetEventHandler(0x02, mouseHandler);
    mouseMotion(5, 5);
    // The buttons go from 2 to 3, so the left one is pressed while the right stays down, and the
    // mask 0x02 lets just that through.
    mouseButtonsChanged(3);
    pollPoint();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].ax, 2);
    // The motion that was filtered out does not show in the counters of the button event either.
    EXPECT_EQ(events[0].si, 0);
    mouseSetEventHandler(0, nullptr);
    EXPECT_FALSE(mouseHandlerHooked());
}

TEST(Mouse, AMachineWithoutTheDriverHasNoVector) {
    MachineConfig cfg;
    cfg.mouseDriver = false;
    machineReset(cfg);
    EXPECT_EQ(getVector(0x33), nullptr);
    uint16_t oldMask = 7;
    mouseSwapEventHandler(0x7F, mouseHandler, &oldMask, nullptr);
    EXPECT_FALSE(mouseHandlerHooked());
    // Without a driver the swap leaves the caller's mask as it was.
    EXPECT_EQ(oldMask, 7);
}

}  // namespace
