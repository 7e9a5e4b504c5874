// The Windows product's host as a table: a Win32 window that shows the VGA's displayed
// page, and the PC's keyboard and mouse made from the window's messages. Only the Win32
// host's files include the window system's headers; it draws with GDI alone.
#include "hosts/win32/win32_host.h"

#include <cstdio>

#include "hosts/win32/win32_events.h"
#include "hosts/win32/win32_present.h"
#include "hosts/win32/win32_window.h"
#include "machine/pc.h"

namespace {

bool windowFailed = false;  // it could not be opened: the run goes on without a window

void displayMode(bool graphics) {
    if (!graphics) {
        win32InputEnds();
        presentForget();
        closeWindow();
        return;
    }
    if (win32Window() != nullptr) {
        presentWhole();  // a second mode set: the same window shows the new mode
        return;
    }
    if (windowFailed) return;
    beDpiAware();
    if (!openWindow(windowMessage)) {
        windowFailed = true;
        std::fprintf(stderr, "game: cannot open the game window (error %lu)\n", GetLastError());
        // Hardware failure: the run ends through the exit chain, which restores the machine.
        runtimeError(162);
    }
    presentWhole();
}

void shutdown() {
    win32InputEnds();
    presentForget();
    closeWindow();
    win32TimerEnds();
}

}  // namespace

const Host win32Host = {win32Now,         win32WaitUntil, win32PumpInput,
                        displayMode,      presentRetrace, win32LedsChanged,
                        win32MouseHooked, shutdown,       false};
