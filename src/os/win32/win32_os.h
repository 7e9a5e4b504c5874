// The Windows system's table of entries for the machine (os.h), and what a host on it
// needs beyond the table. Included by the Windows product's main and the Win32 host.
#pragma once

#include <windows.h>

#include <string>

#include "machine/os.h"

extern const Os win32Os;

// The event that is set when the wake is raised, for a host's wait; null for no wake.
HANDLE win32WakeEvent(const OsWake* wake);
// The folder that holds the running program file ("" when Windows does not say).
std::string win32ProgramFolder();
