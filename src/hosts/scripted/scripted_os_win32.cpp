// The scripted runs on Windows use its table.
#include "hosts/scripted/scripted_os.h"
#include "os/win32/win32_os.h"

const Os& scriptedOs() { return win32Os; }
