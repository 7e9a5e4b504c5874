// The console on Windows. The program is a window program: it has no console of its own,
// so that starting it from Explorer opens none. Its report goes to the standard output it
// was handed (a file or a pipe it was redirected to, or the terminal under wine), else to
// the console of the command prompt it was started from, else nowhere: a write that has
// nowhere to go counts as done.
#include <windows.h>

#include "os/win32/internal.h"

namespace {

HANDLE output = nullptr;
bool looked = false;

HANDLE consoleOutput() {
    if (looked) return output;
    looked = true;
    const HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
    if (given != nullptr && given != INVALID_HANDLE_VALUE &&
        GetFileType(given) != FILE_TYPE_UNKNOWN) {
        output = given;
    } else if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE h =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        output = h != INVALID_HANDLE_VALUE ? h : nullptr;
    }
    return output;
}

}  // namespace

int64_t win32ConsoleWrite(const char* text, size_t bytes) {
    const HANDLE h = consoleOutput();
    if (h == nullptr) return int64_t(bytes);
    DWORD n = 0;
    const DWORD ask = bytes > 0x10000 ? 0x10000 : DWORD(bytes);
    if (WriteFile(h, text, ask, &n, nullptr)) return int64_t(n);
    return GetLastError() == ERROR_OPERATION_ABORTED ? kOsInterrupted : kOsFailed;
}
