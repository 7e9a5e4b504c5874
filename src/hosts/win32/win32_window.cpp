// The Win32 host's window: a plain overlapped window whose client area shows the picture,
// sized at three times the screen where the monitor has room (else twice), in the monitor's
// own pixels.
#include "hosts/win32/win32_window.h"

#include <algorithm>
#include <cmath>

#include "machine/machine.h"

namespace {

constexpr wchar_t kClassName[] = L"BrumletWindow";
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;

HWND window = nullptr;
HDC dc = nullptr;
bool classMade = false;
TitleState title;  // the lock LEDs, the pause and a passing note
// Full screen: a borderless window over the whole monitor; the windowed place is kept.
bool fullscreen = false;
WINDOWPLACEMENT windowedPlace{sizeof(WINDOWPLACEMENT)};

// The calls of newer Windows versions, looked up so that the program starts on older ones.
template <typename F>
F user32Function(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The DPI of the primary monitor, where the window opens.
UINT systemDpi() {
    using GetDpiForSystem = UINT(WINAPI*)();
    static const auto get = user32Function<GetDpiForSystem>("GetDpiForSystem");
    if (get != nullptr) return get();
    HDC screen = GetDC(nullptr);
    const UINT dpi = screen != nullptr ? UINT(GetDeviceCaps(screen, LOGPIXELSY)) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi;
}

// The outer size of a window whose client area is w x h.
void outerSize(int w, int h, UINT dpi, int& ow, int& oh) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = user32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT r{0, 0, w, h};
    if (adjust == nullptr || !adjust(&r, kWindowedStyle, FALSE, 0, dpi))
        AdjustWindowRectEx(&r, kWindowedStyle, FALSE, 0);
    ow = r.right - r.left;
    oh = r.bottom - r.top;
}

std::string windowTitle() { return windowTitleText(title.parts); }

void retitle() {
    if (window != nullptr) SetWindowTextW(window, wide(windowTitle()).c_str());
}

bool makeClass(WNDPROC handler) {
    if (classMade) return true;
    WNDCLASSEXW c{sizeof(WNDCLASSEXW)};
    c.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = handler;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hIcon = LoadIconW(c.hInstance, MAKEINTRESOURCEW(1));
    if (c.hIcon == nullptr)
        c.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    c.hCursor = nullptr;  // the program draws its own arrow where the pointer is
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    c.lpszClassName = kClassName;
    classMade = RegisterClassExW(&c) != 0;
    return classMade;
}

}  // namespace

void beDpiAware() {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto set = user32Function<SetContext>("SetProcessDpiAwarenessContext");
    if (set != nullptr && set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
    SetProcessDPIAware();  // older Windows: the primary monitor's DPI at least
}

bool openWindow(WNDPROC handler) {
    if (window != nullptr) return true;
    if (!makeClass(handler)) return false;
    // Three times 320x240 when the primary monitor's work area has room for it, else twice.
    RECT work{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const UINT dpi = systemDpi();
    int scale = 3, ow = 0, oh = 0;
    outerSize(3 * 320, 3 * 240, dpi, ow, oh);
    if (ow > work.right - work.left || oh > work.bottom - work.top) scale = 2;
    outerSize(scale * 320, scale * 240, dpi, ow, oh);
    const int x = work.left + std::max(0, int(work.right - work.left - ow) / 2);
    const int y = work.top + std::max(0, int(work.bottom - work.top - oh) / 2);
    fullscreen = false;
    window = CreateWindowExW(0, kClassName, wide(windowTitle()).c_str(), kWindowedStyle, x, y, ow,
                             oh, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return false;
    dc = GetDC(window);
    SetStretchBltMode(dc, COLORONCOLOR);  // whole pixels, never blended
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    return true;
}

void closeWindow() {
    title.parts.note.clear();
    if (window == nullptr) return;
    if (dc != nullptr) ReleaseDC(window, dc);
    dc = nullptr;
    HWND w = window;
    window = nullptr;  // messages sent while it goes find no window to act on
    DestroyWindow(w);
}

HWND win32Window() { return window; }
HDC windowDc() { return dc; }

void clientSize(int& w, int& h) {
    RECT r{0, 0, 1, 1};
    if (window != nullptr) GetClientRect(window, &r);
    w = std::max(1, int(r.right - r.left));
    h = std::max(1, int(r.bottom - r.top));
}

ScreenRect pictureRect() {
    int w, h;
    clientSize(w, h);
    return screenViewport(w, h);
}

int screenHeight() { return displayHeight() > 0 ? displayHeight() : 240; }

void windowToScreen(int cx, int cy, int& sx, int& sy) {
    drawableToScreen(pictureRect(), cx + 0.5, cy + 0.5, screenHeight(), sx, sy);
}

void warpPointer(int sx, int sy) {
    if (window == nullptr) return;
    const ScreenRect vp = pictureRect();
    POINT p{LONG(std::floor(vp.x + (sx + 0.5) * vp.w / kScreenWidth)),
            LONG(std::floor(vp.y + (sy + 0.5) * vp.h / screenHeight()))};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
}

void toggleFullscreen() {
    if (window == nullptr) return;
    if (!fullscreen) {
        MONITORINFO m{sizeof(MONITORINFO)};
        if (!GetWindowPlacement(window, &windowedPlace) ||
            !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &m))
            return;
        fullscreen = true;
        SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        SetWindowPos(window, HWND_TOP, m.rcMonitor.left, m.rcMonitor.top,
                     m.rcMonitor.right - m.rcMonitor.left, m.rcMonitor.bottom - m.rcMonitor.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
        return;
    }
    fullscreen = false;
    SetWindowLongPtrW(window, GWL_STYLE, kWindowedStyle | WS_VISIBLE);
    SetWindowPlacement(window, &windowedPlace);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void dpiChanged(const RECT& r) {
    if (window == nullptr || fullscreen) return;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void showLeds(uint8_t leds) { titleShowLeds(title, leds, retitle); }

void showPaused(bool paused) { titleShowPaused(title, paused, retitle); }

void showNote(const std::string& text) { titleShowNote(title, text, GetTickCount64(), retitle); }

void expireNote() { titleExpireNote(title, GetTickCount64(), retitle); }

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}
