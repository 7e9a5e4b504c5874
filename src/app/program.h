// The program's entry: start-up, the console report, the game or the editor, shutdown.
// The top of the program: only the product's main and the tests that run the whole program
// include it.
#pragma once

#include <cstdint>

// The credit lines of the console report.
extern const char* const kStartCredits[2];
extern const char* const kEndCredits[3];

int programMain();

// The conventional memory DOS can hand out, in bytes: what the start-up's memory test
// compares with what the program needs.
uint32_t freeDosMemory();
