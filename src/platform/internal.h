// What the parts of the machine tell each other: the devices (memory, VGA, keyboard
// controller, mouse driver, extended-memory driver, DOS files) and the core that schedules
// their events and delivers their interrupts. Neither program code nor a host includes this.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/pc.h"

// Time inside the machine, in nanoseconds since power-on.
uint64_t machineClockNs();
constexpr uint64_t kNever = UINT64_MAX;
constexpr uint64_t kNsPerMs = 1000000;

// The host the machine was powered on with (machineRun, machinePowerOn).
const Host& machineHost();

// Runs an interrupt handler as the processor would: interrupts off and the handler marked
// as running for its whole run, both put back afterwards (also when it ends the program).
void deliverInterrupt(InterruptHandler h, int irq);
bool insideInterrupt();
// A termination ended whatever was running: the interrupt state starts clean again.
void interruptStateClear();

// The byte-wise access to the A000 window (the VGA's processor interface).
uint8_t vgaProcessorRead(uint16_t offset);
void vgaProcessorWrite(uint16_t offset, uint8_t v);

// Each device: reset to power-on state, its ports, and its next scheduled event.
void memoryReset(const MachineConfig& cfg);
void vgaReset();
bool vgaPortOut(uint16_t port, uint8_t v);
bool vgaPortIn(uint16_t port, uint8_t& v);
uint64_t vgaNextEvent();
void vgaRunEvent();  // the earliest of its events, due now

void keyboardControllerReset();
void keyboardPortOut(uint16_t port, uint8_t v);
uint8_t keyboardPortIn(uint16_t port);
uint64_t keyboardNextEvent();
void keyboardRunEvent();
void systemKeyboardHandler();  // default vector 9

void mouseDriverReset(bool present);
uint64_t mouseNextEvent();
void mouseRunEvent();
void mouseDriverVector();  // what vector 0x33 points at while a driver is present

void xmsReset(bool present, uint32_t kb);

void dosFilesReset(const MachineConfig::DataFolders& folders);

// Raw console output that never fails the program (the run time's last message).
void consoleWriteRaw(const char* text, size_t len);
