// The product's host: the program in an SDL2 window. Included by the program's main (and
// the window's test pattern), which hand this table to machineRun.
#pragma once

#include "machine/host.h"

extern const Host sdlHost;
