// Termination signals on Windows: Ctrl+C, Ctrl+Break, the console window closed, and the
// user logging off or the system shutting down, as the console control handler hears them
// (a window program attached to a console hears them too). Windows runs the handler on a
// thread of its own: it hands the signal to the program by its flags, cuts short a console
// write the program's thread is blocked in, and raises the wake, an event the host's wait
// includes. For a closing console Windows ends the process once the handler returns, so
// the handler waits there while the program ends in order. The alarm is a timer of the
// thread pool, which calls its handler the same way.
#include <windows.h>

#include "os/win32/internal.h"
#include "os/win32/win32_os.h"

struct OsWake {
    HANDLE event = nullptr;
};

namespace {

OsWake wake;
void (*terminateHandler)() = nullptr;
void (*alarmHandler)() = nullptr;
HANDLE programThread = nullptr;
HANDLE alarmTimer = nullptr;
// Windows allows a closing console's handler five seconds; the program has its second.
constexpr DWORD kClosingWaitMs = 4500;

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
    }
    terminateHandler();
    cutProgramThreadShort();
    SetEvent(wake.event);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(kClosingWaitMs);
    return TRUE;
}

void CALLBACK onAlarmTimer(PVOID, BOOLEAN) {
    alarmHandler();
    cutProgramThreadShort();
    SetEvent(wake.event);
}

}  // namespace

void cutProgramThreadShort() {
    if (programThread != nullptr) CancelSynchronousIo(programThread);
}

OsWake* win32TakeSignals(void (*onTerminate)(), void (*onAlarm)()) {
    if (wake.event == nullptr) wake.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    terminateHandler = onTerminate;
    alarmHandler = onAlarm;
    if (programThread == nullptr)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                        &programThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    static bool handlerSet = false;
    if (!handlerSet) handlerSet = SetConsoleCtrlHandler(onControl, TRUE) != 0;
    return &wake;
}

void win32SetAlarm(uint64_t firstUs, uint64_t thenUs) {
    if (alarmTimer != nullptr) {
        DeleteTimerQueueTimer(nullptr, alarmTimer, nullptr);  // does not wait for a running one
        alarmTimer = nullptr;
    }
    if (firstUs == 0 && thenUs == 0) return;
    const DWORD first = DWORD((firstUs + 999) / 1000), then = DWORD((thenUs + 999) / 1000);
    CreateTimerQueueTimer(&alarmTimer, nullptr, onAlarmTimer, nullptr, first, then,
                          WT_EXECUTEDEFAULT);
}

void win32ClearWake(OsWake* w) {
    if (w != nullptr && w->event != nullptr) ResetEvent(w->event);
}

void win32ExitAtOnce(int code) {
    TerminateProcess(GetCurrentProcess(), UINT(code));
    for (;;) Sleep(INFINITE);
}

HANDLE win32WakeEvent(const OsWake* w) { return w != nullptr ? w->event : nullptr; }
