// The extended-memory driver: found through the multiplex interrupt, called through its
// far entry point with the function number in AH.
#include "background/xms.h"

#include <cstring>

#include "machine/pc.h"

namespace {

FarAddr xmsEntry;
// The driver reads the move block from conventional memory at DS:SI, so the block lives
// in the program's data segment. It is taken with the entry point, once per driver
// look-up (one per background load), so it always belongs to the machine now running.
XmsMoveBlock* moveBlock = nullptr;

}  // namespace

bool xmsPresent() {
    Regs r;
    r.ax = 0x4300;
    int2F(r);
    return (r.ax & 0xFF) == 0x80;
}

void xmsGetEntry() {
    Regs r;
    r.ax = 0x4310;
    int2F(r);
    xmsEntry = FarAddr{r.bx, r.es};
    moveBlock = reinterpret_cast<XmsMoveBlock*>(dataSegmentAlloc(sizeof(XmsMoveBlock)));
}

bool xmsAlloc(uint16_t& handle, uint16_t sizeKB) {
    Regs r;
    r.ax = 0x0900;
    r.dx = sizeKB;
    farCall(xmsEntry, r);
    if (r.ax != 1) return false;
    handle = r.dx;
    return true;
}

bool xmsFree(uint16_t handle) {
    Regs r;
    r.ax = 0x0A00;
    r.dx = handle;
    farCall(xmsEntry, r);
    return r.ax == 1;
}

bool xmsMove(const XmsMoveBlock& block) {
    if (moveBlock == nullptr) return false;  // xmsGetEntry has not run: no driver known
    std::memcpy(moveBlock, &block, sizeof block);
    FarAddr at = farAddrOf(moveBlock);
    Regs r;
    r.ax = 0x0B00;
    r.ds = at.seg;
    r.si = at.off;
    farCall(xmsEntry, r);
    return r.ax == 1;
}
