// The Windows product's host: the program in a Win32 window. Included by the program's
// Windows main, which hands this table to machineRun.
#pragma once

#include "machine/host.h"

extern const Host win32Host;
