// Command-line switches and the help text.
#pragma once

#include <cstdint>

// The switch states, all off until readSwitches: -e editorMode, -z outlineMode (objects
// drawn as outlines), -f mode200, -l useBackground off (the lake instead), -n noBackground
// (and useBackground off), -v showFps, -h or -? helpRequested.
extern bool editorMode, outlineMode, mode200, useBackground, noBackground, showFps, helpRequested;
// -0 .. -9: 1 .. 10, the frames paced by a delay of 10 .. 100 ms; 0 paces them by retrace.
extern uint8_t frameDelay;
// The last row of the play area or the editor's work area (190, or 159 with -f), and the
// last row of the screen (239, or 199 with -f).
extern int16_t viewBottom, screenBottom;

// Reads the command line: each argument's second character, either case, sets its switch
// (the last digit wins); "--help" and "--version" are taken whole. With help asked for it
// prints the help text, with "--version" the product's name and version, and ends the
// program with exit code 0.
void readSwitches();
