// The Win32 host's window: opening and closing it, its title with the lock LEDs, full
// screen, the DPI it is shown at, and the one viewport that places the picture for the
// drawing and the pointer alike. Included by the Win32 host's files only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "hosts/common/screen_window.h"

constexpr int kScreenWidth = 320;

// Tells Windows the program draws at the monitor's own pixels (so the picture is not
// blurred by Windows' scaling), before any window is made.
void beDpiAware();
// Opens the window with the given message handler (false when it cannot be had) or
// closes it.
bool openWindow(WNDPROC handler);
void closeWindow();
HWND win32Window();  // null while no window is open
HDC windowDc();      // the window's own device context
// The client area's size in pixels, and the picture's place in it.
void clientSize(int& w, int& h);
ScreenRect pictureRect();
// The lines the screen shows: the display's height, 240 before a mode is known.
int screenHeight();
// A client position as a screen pixel, clamped to the screen.
void windowToScreen(int cx, int cy, int& sx, int& sy);
// Puts the system pointer on the centre of a screen pixel.
void warpPointer(int sx, int sy);
void toggleFullscreen();
// The monitor's DPI changed: the window takes the size Windows suggests.
void dpiChanged(const RECT& suggested);
// The title: the program's name, PAUSED while paused, a passing note (for a few seconds,
// cleared by expireNote once its time is up) and the lock LEDs.
void showLeds(uint8_t leds);
void showPaused(bool paused);
void showNote(const std::string& text);
void expireNote();
// UTF-8 as the wide characters of Windows' calls.
std::wstring wide(const std::string& utf8);
