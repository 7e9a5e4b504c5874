// The operating system the scripted runs use: the table of the system the tests are built
// for (scripted_os_<system>.cpp). Included by the scripted host only.
#pragma once

#include "machine/os.h"

const Os& scriptedOs();
