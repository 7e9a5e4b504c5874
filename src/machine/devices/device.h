// The devices of the machine as the machine sees them: each offers the same small set of
// entries, and the machine loops over one table of them for the reset, the schedule of
// their events and the ports. Included by the machine (scheduler.cpp), the devices that
// define an entry, and the services above them that use a device's own routines below.
#pragma once

#include <cstdint>

#include "machine/machine.h"

// A device's entries; a null entry is one the device does not have.
struct Device {
    // Back to power-on state with the machine's configuration.
    void (*reset)(const MachineConfig& cfg);
    // When its earliest event falls due (machine ns), or kNever.
    uint64_t (*nextEvent)();
    // Runs its earliest event, which is due now.
    void (*runDue)();
    // The ports it decodes, firstPort .. lastPort (below 0x400, as the PC decodes them),
    // and a read or write of one of them; false when it leaves the port undriven.
    uint16_t firstPort, lastPort;
    bool (*portIn)(uint16_t port, uint8_t& v);
    bool (*portOut)(uint16_t port, uint8_t v);
};

// Conventional memory, the text screen, the heap and the DOS memory blocks.
extern const Device memoryDevice;
// The interrupt controller: the end-of-interrupt command at port 0x20 (0x21 is taken and
// changes nothing).
extern const Device interruptController;
// Timer channel 0 at ports 0x40 and 0x43: the system tick, IRQ 0 through vector 8.
extern const Device timerChip;
// The VGA's registers, display memory and retrace edges.
extern const Device vgaDevice;
// The keyboard and its controller at ports 0x60 and 0x64: a byte per IRQ 1 through vector 9.
extern const Device keyboardController;
// The mouse driver's events, delivered to the program's event handler.
extern const Device mouseDriver;
// The extended-memory driver's blocks.
extern const Device xmsDriver;
// The DOS file handles.
extern const Device dosFiles;
// The held Esc that a termination signal stands for in a program that asked for it.
extern const Device terminationSignals;

// ---------------------------------------------------------------------------------------
// The devices' own routines that the services above them use
// ---------------------------------------------------------------------------------------
constexpr uint64_t kTimerInputHz = 1193182;  // the timer chip's input clock

// The VGA's processor interface: a byte of the A000 window, through the map mask, read
// map, write mode, latches and raster op.
uint8_t vgaProcessorRead(uint16_t offset);
void vgaProcessorWrite(uint16_t offset, uint8_t v);
// The registers of mode 0x13 or 3 with the standard palette and the start address at 0;
// mode 0x13 also clears the four planes unless they are kept.
void vgaSetMode(uint8_t mode, bool keepMemory);
// Loads DAC registers first .. first+count-1 (wrapping at 256) from 3-byte entries, each
// component kept to six bits.
void vgaLoadDac(uint16_t first, uint16_t count, const uint8_t* entries);

// What bit 3 of input status 1 (the retrace) would read now, without reading it.
bool vgaRetraceBitNow();
// Nothing that alters the displayed frame has happened since the last retrace started, and
// the next would latch the start address shown now: a retrace would show the host nothing.
bool vgaRetraceShowsNothingNew();

// The keyboard's LEDs set as the LED command sets them, without its acknowledge bytes.
void keyboardSetLeds(uint8_t leds);
