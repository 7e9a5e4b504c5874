// The power-on of the BIOS and DOS services, as the machine's power-on (run.cpp) calls
// it. Included by run.cpp only.
#pragma once

#include <cstddef>

// The BIOS's vectors (8 the system tick, 9 the system keyboard handler, 0x1C the user
// tick hook), its data area (the day counter, the video mode, the type-ahead buffer) and
// the day counter at power-on: the time of day, or a fixed count on a virtual clock.
void biosReset(bool virtualClock);

// The command line the program was started with.
void dosSetCommandLine(int argc, char** argv);
// Raw console output that never fails the program (the run time's last message).
void consoleWriteRaw(const char* text, size_t len);
