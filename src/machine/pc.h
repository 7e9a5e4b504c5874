// The PC the program runs on: the machine services the program takes from DOS, the BIOS,
// the VGA, the timer chip, the keyboard controller, the interrupt controller, the mouse
// driver and the extended-memory driver. Program code includes this header only; nothing
// here names the window system.
//
// Interrupts never preempt program code. They are delivered at poll points: a read of a
// status port (0x3DA, 0x64) and every call of pollPoint(). At a poll point every interrupt
// that has fallen due since the last one runs, in time order (timer ticks: the system tick
// handler, then vector 0x1C; keyboard bytes: vector 9; mouse events: the driver's event
// handler). When nothing is due, the poll point waits for the next due event (the real
// clock sleeps, the virtual clock of the tests jumps). While interrupts are disabled
// (cli) or an interrupt is being delivered, a poll point delivers nothing and never waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------
// Real-mode addresses and conventional memory
// ---------------------------------------------------------------------------------------

// A real-mode far address, laid out as in memory: offset word first, then segment word.
struct FarAddr {
    uint16_t off = 0;
    uint16_t seg = 0;
    uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
    bool isNull() const { return off == 0 && seg == 0; }
    uint32_t packed() const { return (uint32_t(seg) << 16) | off; }
    static FarAddr fromPacked(uint32_t v) { return FarAddr{uint16_t(v), uint16_t(v >> 16)}; }
};

constexpr uint32_t kConventionalTop = 0xA0000;  // 640 KB
constexpr uint16_t kVgaSegment = 0xA000;
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kBiosDataSegment = 0x0040;

// Pointer to the byte at a real-mode address in conventional memory, the BIOS data area or
// the colour text screen (B800:0000 .. B800:0FFF). Null for the VGA window and for any
// address outside what the machine has: display memory is reached only through
// peekb/pokeb/vgaRead/vgaWrite, which route through the VGA's registers.
uint8_t* realPtr(FarAddr a);
inline uint8_t* realPtr(uint16_t seg, uint16_t off) { return realPtr(FarAddr{off, seg}); }

// The real-mode address of a byte inside conventional memory (heap, DOS blocks, data
// segment). p must point into the machine's memory; the offset is kept below 16.
FarAddr farAddrOf(const void* p);

// Byte and word access at any real-mode address; the A000 window goes through the VGA
// (map mask, read map, write mode, latches, raster op), as a processor access would.
uint8_t peekb(FarAddr a);
void pokeb(FarAddr a, uint8_t v);
uint16_t peekw(FarAddr a);
void pokew(FarAddr a, uint16_t v);
inline uint8_t peekb(uint16_t seg, uint16_t off) { return peekb(FarAddr{off, seg}); }
inline void pokeb(uint16_t seg, uint16_t off, uint8_t v) { pokeb(FarAddr{off, seg}, v); }
inline uint16_t peekw(uint16_t seg, uint16_t off) { return peekw(FarAddr{off, seg}); }
inline void pokew(uint16_t seg, uint16_t off, uint16_t v) { pokew(FarAddr{off, seg}, v); }

// Processor access to the A000 window at an offset (0 .. 0xFFFF): the fast path of the
// drawing routines. Same effect as peekb/pokeb at A000:offset.
uint8_t vgaRead(uint16_t offset);
void vgaWrite(uint16_t offset, uint8_t v);

// Block access to the A000 window, the string instructions of the drawing routines. Each
// has exactly the effect of the byte loop given beside it (registers, latches and planes
// alike), offsets wrapping at 64 KB; a span of 0 bytes does nothing.
// vgaWriteSpan:       for i < count: vgaWrite(offset + i, src[i])
// vgaWriteSpanExcept: for i < count: if (src[i] != skip) vgaWrite(offset + i, src[i])
// vgaFill:            for i < count: vgaWrite(offset + i, v)
// vgaReadSpan:        for i < count: dst[i] = vgaRead(offset + i)
// vgaCopy:            for i < count: vgaWrite(target + i, vgaRead(source + i))
// vgaWriteRectExcept: for r < rows: vgaWriteSpanExcept(offset + r * pitch,
//                                                      src + r * srcPitch, count, skip)
void vgaWriteSpan(uint16_t offset, const uint8_t* src, uint32_t count);
void vgaWriteSpanExcept(uint16_t offset, const uint8_t* src, uint32_t count, uint8_t skip);
void vgaFill(uint16_t offset, uint8_t v, uint32_t count);
void vgaReadSpan(uint16_t offset, uint8_t* dst, uint32_t count);
void vgaCopy(uint16_t target, uint16_t source, uint32_t count);
void vgaWriteRectExcept(uint16_t offset, uint16_t pitch, const uint8_t* src, uint32_t srcPitch,
                        uint32_t count, uint32_t rows, uint8_t skip);

// The program's data segment: program-lifetime storage with a real-mode address, for
// constant tables that the program hands to the BIOS or to drivers by address. Never freed.
uint8_t* dataSegmentAlloc(uint32_t bytes);

// The program heap (a fixed region of conventional memory). heapAlloc of more than
// heapMaxAvail() is a run-time failure (heap overflow, code 203), as in the language run
// time: callers test heapMaxAvail() first. Blocks are 16-byte aligned.
void* heapAlloc(uint32_t bytes);
void heapFree(void* p, uint32_t bytes);
uint32_t heapMaxAvail();  // largest free block in bytes
uint32_t heapMemAvail();  // all free bytes

// DOS memory blocks (INT 21h 48h, 4Ah, 49h) in paragraphs of 16 bytes, from the
// conventional memory above the program's heap.
struct DosAllocResult {
    bool ok = false;
    uint16_t segment = 0;  // of the new block, when ok
    uint16_t largest = 0;  // largest free block in paragraphs, when not ok
};
DosAllocResult dosAllocate(uint16_t paragraphs);
// Resize in place; on failure the block is unchanged and *largest (if given) receives the
// largest size the block could have.
bool dosResize(uint16_t segment, uint16_t paragraphs, uint16_t* largest = nullptr);
bool dosFreeBlock(uint16_t segment);

// ---------------------------------------------------------------------------------------
// Ports: VGA 0x3C0-0x3DA, timer 0x40/0x43, keyboard 0x60/0x64, interrupt controller 0x20
// ---------------------------------------------------------------------------------------
void outp(uint16_t port, uint8_t v);
void outpw(uint16_t port, uint16_t v);  // low byte to port, high byte to port + 1
uint8_t inp(uint16_t port);             // 0x3DA and 0x64 are poll points

// ---------------------------------------------------------------------------------------
// Interrupts
// ---------------------------------------------------------------------------------------
using InterruptHandler = void (*)();
InterruptHandler getVector(uint8_t n);
void setVector(uint8_t n, InterruptHandler h);
void disableInterrupts();  // cli
void enableInterrupts();   // sti
bool interruptsEnabled();

// One pass of a busy-wait loop: delivers what is due, or waits for the next due event.
void pollPoint();
// One pass of a loop that waits for input alone: it reads nothing that a timer tick or a
// retrace changes. The same as pollPoint(), except that the machine need not wake its host
// for those: the ones that fell due run, in their order, at the next input or at the next
// retrace that has something new to show.
void pollPointForInput();
// Reads input status 1 until its retrace bit (bit 3) reads as `set`: exactly the loop
// `while (bool(inp(0x3DA) & 8) != set) {}`, which the machine can follow without waking
// its host at every timer tick in between.
void waitRetraceBit(bool set);
// The start of the next retrace: waitRetraceBit(false), then waitRetraceBit(true), with
// nothing of the program's own between the two.
void waitRetraceStart();

// ---------------------------------------------------------------------------------------
// BIOS
// ---------------------------------------------------------------------------------------
void biosSetMode(uint8_t mode);  // INT 10h AH=0: modes 3 and 0x13
// INT 10h AX=1012h: load DAC registers first .. first+count-1 from 3-byte entries at table.
void biosSetDacBlock(uint16_t first, uint16_t count, FarAddr table);
// INT 16h: function 0 waits for a key and returns (scan code << 8) | character; function 1
// tells whether one is waiting. They read the type-ahead buffer that the system's own
// keyboard handler fills while vector 9 is the system's.
uint16_t biosReadKey();
bool biosKeyWaiting();

// ---------------------------------------------------------------------------------------
// DOS: files, console, command line, termination
// ---------------------------------------------------------------------------------------
// File handles are small non-negative numbers; -1 is failure. Names are looked up in the
// current directory first exactly as given and then with any upper/lower case, as the DOS
// file system ignores case. Only regular files open: a directory, a FIFO, a device or a
// socket under the name is a file that cannot be opened (or created), and no open waits.
int dosOpen(const std::string& name, bool write);  // existing file, read or read/write
int dosCreate(const std::string& name);            // create or truncate, read/write
// Creates a new file, read/write; fails when anything (a link too) has the name already.
int dosCreateNew(const std::string& name);
// A short count is end of file; -1 is an operating-system error.
int32_t dosRead(int handle, void* buf, uint32_t bytes);
int32_t dosWrite(int handle, const void* buf, uint32_t bytes);
int32_t dosSeek(int handle, int32_t pos);  // from the start; returns the new position or -1
int32_t dosFileSize(int handle);           // a file past 2 GiB reports 2 GiB less one byte
bool dosFlush(int handle);                 // commit to the disk
bool dosClose(int handle);
bool dosDelete(const std::string& name);  // a regular file: a link or a folder there stays
// Renames, replacing any file of the new name in one step.
bool dosRename(const std::string& from, const std::string& to);
bool dosFileExists(const std::string& name);
// Gives the new name to (which nothing may have yet) what the file from holds now: a second
// name of the same file where the disk allows it, else a whole copy.
bool dosLinkOrCopy(const std::string& from, const std::string& to);
// What tells one file from another, and a file changed from the same file as it was: the
// disk and the file's number on it, its size and the time of its last change.
struct DosFileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const DosFileStamp&) const = default;
};
DosFileStamp dosFileStamp(int handle);
DosFileStamp dosNameStamp(const std::string& name);  // exists is false when there is none
// Holds the named file (which need not exist) for this program until it ends, however it
// ends: a second program that asks for it is refused meanwhile. False only when another
// program holds it.
bool dosHoldFile(const std::string& name);

// Console output on standard output; the program writes its own CR LF line ends. A failed
// write is a run-time failure (code 101).
void consoleWrite(const std::string& text);
void consoleWriteLine(const std::string& text);  // text followed by CR LF

// The command line: paramCount() arguments after the program, paramStr(0) is the program
// path (the full path of the program file), paramStr(i) the i-th argument.
int paramCount();
std::string paramStr(int i);

// The run time's chain of exit procedures. At every termination the run time takes the
// procedure at the head, clears the head and calls it, until the head stays empty; each
// procedure puts its predecessor back at the head.
using ExitProcedure = void (*)();
ExitProcedure getExitProc();
void setExitProc(ExitProcedure p);
// A termination signal (any catchable signal whose default would end the process) ends
// the program as run-time failure 255 at the next poll point, once no file is open for
// writing. With on, it holds Esc instead, as closing the window does, for a program that
// ends in order when Esc is held (the editor saves first); a program that has not ended a
// second after the signal ends as run-time failure 255 after all.
void signalsHoldEsc(bool on);
// Ends the program with an exit code (through the exit chain). Inside an exit procedure it
// replaces the exit code, drops any pending run-time failure, and the chain goes on.
[[noreturn]] void dosExit(uint8_t code);
// A run-time failure (for example 100 read error, 101 write error, 203 heap overflow,
// 255 break by signal): the chain runs, and unless an exit procedure replaced it the run
// time prints "Runtime error N" and ends with exit code N.
[[noreturn]] void runtimeError(uint8_t code);
uint8_t exitCode();  // the code termination will end with (readable in exit procedures)

// ---------------------------------------------------------------------------------------
// Mouse driver (INT 33h)
// ---------------------------------------------------------------------------------------
// What the driver passes to an event handler: AX the condition mask, BX the buttons
// (bit 0 left, bit 1 right, bit 2 middle), CX/DX its own cursor position, SI/DI the
// horizontal and vertical motion counters in mickeys (16-bit, wrapping).
struct MouseEventRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};
using MouseEventHandler = void (*)(const MouseEventRegs&);
// Vector 0x33 is not null exactly when a mouse driver is present.
// Function 0x14: swap event handler; the previous mask and handler are returned.
void mouseSwapEventHandler(uint16_t mask, MouseEventHandler h, uint16_t* oldMask,
                           MouseEventHandler* oldHandler);
// Function 0x0C: set event handler.
void mouseSetEventHandler(uint16_t mask, MouseEventHandler h);

// ---------------------------------------------------------------------------------------
// Extended-memory driver: INT 2Fh and the driver's far entry point
// ---------------------------------------------------------------------------------------
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
};
void int2F(Regs& r);                   // AX=4300h: AL=80h when present; AX=4310h: ES:BX entry
void farCall(FarAddr entry, Regs& r);  // a far call into a driver (the XMS entry point)
