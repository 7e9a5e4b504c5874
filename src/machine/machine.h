// The machine seen from the outside: what a host (the window, or the scripted runs of the
// tests) sets up, feeds and reads. Program code does not include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MachineConfig {
    // Conventional memory: the heap and the free DOS memory above it. The rest of the
    // 640 KB holds the interrupt table, the BIOS data area and the program image.
    uint32_t heapBytes = 192 * 1024;
    uint32_t dosFreeBytes = 0;  // 0: all conventional memory left above the heap
    bool mouseDriver = true;
    bool xmsDriver = true;
    uint32_t xmsKB = 15 * 1024;
    // The host wakes at every timer tick and retrace edge even while the program waits for
    // a retrace edge (waitRetraceBit, waitRetraceStart) or for input alone
    // (pollPointForInput), instead of delivering what fell due when it wakes: the program
    // sees no difference.
    bool wakeForEachTick = false;
    // Where the DOS files are. With no shipped folder, every name is looked up in the
    // current directory, as on the PC. An installed program has one: when the current
    // directory holds none of its files, the program works in the user's folder instead
    // (made when missing, the seeded files copied into it from the shipped folder the
    // first time), and a file opened for reading only that the working folder lacks is
    // read from the shipped folder.
    struct DataFolders {
        std::string shipped;              // the installed data files, read only
        std::string user;                 // the user's own folder for the files written
        std::vector<std::string> seeded;  // names copied into the user's folder
    } folders;
};

// The program's entry, as the shell defines it.
using ProgramEntry = int (*)();

struct Host;    // machine/host.h
struct Os;      // machine/os.h
struct OsWake;  // machine/os.h

// Resets the whole machine to power-on state with the configuration, records the command
// line, runs the program entry on the host and the operating system and then the exit
// chain, and returns the exit code. Termination signals (on a POSIX system every catchable
// one whose default would end the process) end the program as a run-time failure at the
// next poll point, or hold Esc for a program that asked for it (signalsHoldEsc); a broken
// standard output is a failed console write.
int machineRun(const Host& host, const Os& os, const MachineConfig& cfg, int argc, char** argv,
               ProgramEntry entry);

// Resets the machine to power-on state on the host and the operating system without
// running a program, for tests that call the program's routines directly (machineReset in
// scripted.h). Termination (dosExit, runtimeError) outside machineRun throws
// ProgramTermination.
void machinePowerOn(const Host& host, const Os& os, const MachineConfig& cfg, int argc,
                    char** argv);
// The operating system the machine was powered on with.
const Os& machineOs();
struct ProgramTermination {
    int code;
};

// ---------------------------------------------------------------------------------------
// Input from the host
// ---------------------------------------------------------------------------------------
// A key of the PC keyboard by its set-1 make code; extended keys carry 0xE0 in the high
// byte (0xE048 grey Up, 0xE038 right Alt). 0xE11D is the Pause key, whose press sends
// E1 1D 45 E1 9D C5 and whose release sends nothing. Held keys repeat (the last one
// pressed) at the keyboard's typematic rate, as make codes.
void keyboardKeyEvent(uint16_t key, bool down);
void keyboardReleaseAll();  // focus lost: every held key gets its break code
bool keyboardKeyHeld(uint16_t key);
// The LED byte last sent with command 0xED (bit 0 Scroll, 1 Num, 2 Caps).
uint8_t keyboardLeds();

// The pointer moved by (dx, dy) screen pixels; one pixel is one mickey.
void mouseMotion(int dx, int dy);
void mouseButtonsChanged(uint8_t buttons);  // bit 0 left, bit 1 right, bit 2 middle
bool mouseHandlerHooked();                  // a program event handler is installed
// Closing the window: Esc is held, let go and pressed again, so that the program ends in
// order wherever it is (the editor saves; a help page takes each press as "next page"), as
// a termination signal does for a program that asked for it (signalsHoldEsc). When the
// program has left graphics, machineLetGoOfEsc lets Esc go and presses it no more.
void machineHoldEsc();
void machineLetGoOfEsc();

// ---------------------------------------------------------------------------------------
// Output to the host
// ---------------------------------------------------------------------------------------
bool displayGraphics();     // a graphics mode (0x13 family) is set
int displayWidth();         // 320 in graphics modes
int displayHeight();        // 240 or 200: the lines the CRTC timing displays
double displayRefreshHz();  // from the CRTC timing and dot clock
// Converts the displayed frame (at the start address latched at the last retrace) through
// the DAC into 0x00RRGGBB pixels, displayWidth() x displayHeight(), row by row.
void displayRender(uint32_t* out);
// The same for the displayed lines first .. first + count - 1: line first + i goes to
// out + i * pitch (320 pixels).
void displayRenderLines(int first, int count, uint32_t* out, size_t pitch);
// The 320 bytes displayed line y is made from (the planes' bytes it shows, before the
// DAC): while they and the DAC stay the same, so do the line's pixels.
void displayLineBytes(int y, uint8_t* out);
// Grows with every change that may alter the frame displayRender gives (display memory
// written, VGA registers or DAC loaded, a mode set, a new start address in effect): while
// it stays the same, so does the frame, and a host need not convert it again.
uint64_t displayChangeCount();
// The forms in which the VGA's inner loops (the frame conversion, the copy of sprite spans)
// can run: the plain byte loops, the x86-64 baseline (SSE2), AVX2, AVX-512. At power-on the
// fastest the processor has is in use; each gives the same bytes.
enum class VgaPath : uint8_t { Plain, Sse2, Avx2, Avx512 };
bool vgaPathSupported(VgaPath p);
VgaPath vgaPathInUse();
void useVgaPath(VgaPath p);  // a path the processor lacks leaves the one in use
// The six-bit DAC as it stands (768 bytes).
const uint8_t* displayDac();
// Direct views for tests: plane p (0..3) of display memory, 64 KB each.
const uint8_t* vgaPlane(int p);
uint8_t vgaSeqReg(uint8_t index);
uint8_t vgaGcReg(uint8_t index);
uint8_t vgaCrtcReg(uint8_t index);
uint8_t vgaMiscOutput();
uint16_t vgaDisplayedStart();  // start address in effect (latched at the last retrace)

// Clock of the machine in nanoseconds since power-on.
uint64_t machineNow();
// Time of the next event the machine itself has scheduled (tick, retrace edge, key byte,
// typematic repeat, mouse event), or UINT64_MAX.
uint64_t machineNextEvent();
// Number of timer ticks (system tick interrupts) delivered since power-on.
uint64_t machineTimerTicks();
// The divisor of timer channel 0 (65536 for 0).
uint32_t timerChipDivisor();
// A termination signal arrived and the next poll point will end the program with it. A
// sleeping host can also wait on the operating system's wake, raised when a signal arrives
// (the signal itself interrupts a sleep as well); null before the first power-on.
bool machineSignalPending();
const OsWake* machineSignalWake();
// End-of-interrupt commands written to port 0x20 that acknowledged IRQ 0 (timer), IRQ 1
// (keyboard), or (any other number) came with nothing in service.
uint64_t machineEoiCount(int irq);
// Captured conventional memory (for tests that look at the BIOS data area and buffers).
uint8_t* conventionalMemory();
uint32_t dosLargestFreeBytes();
