// The SDL host's window: where the picture goes, opening the window with a GPU's renderer
// or the window's own surface, its title with the lock LEDs, fullscreen and the pointer.
#include "hosts/sdl/host_sdl_window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/common/screen_window.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "product.h"

namespace {

bool videoReady = false;  // the SDL video subsystem is initialised
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
TitleState title;  // the lock LEDs, the pause and a passing note
int connectionFd = -1;
bool talked = true;

// What the window system says about the window itself (X11): its true size, which SDL's
// own idea can miss when no window manager answers a change to or from fullscreen, and
// whether the window or the connection to the display has been lost.
int trueW = 0, trueH = 0;  // 0: not known, SDL's size stands
enum class Loss { Nothing, WindowGone, DisplayGone } lost = Loss::Nothing;
#if defined(SDL_VIDEO_DRIVER_X11)
Display* xDisplay = nullptr;
::Window xWindow = 0;
void* xlib = nullptr;

int onXError(Display*, XErrorEvent* e) {
    // Requests on a window that is gone fail; any other failure is no reason to stop.
    const bool gone = e->error_code == BadWindow || e->error_code == BadDrawable;
    if (gone && e->resourceid == xWindow && lost == Loss::Nothing) lost = Loss::WindowGone;
    return 0;
}
int onXIoError(Display*) {
    lost = Loss::DisplayGone;
    return 0;
}
// After a lost connection the window library would end the process, or, told not to, go
// on waiting for events that cannot come. The run ends here instead, as a failure of the
// machine, through the program's exit chain; nothing touches the display afterwards.
void onXIoErrorExit(Display* d, void*) {
    onXIoError(d);
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "game: the connection to the display was lost\n");
    runtimeError(162);
}

template <typename F>
F xFunction(const char* name) {
    return xlib != nullptr ? reinterpret_cast<F>(SDL_LoadFunction(xlib, name)) : nullptr;
}

// The window library's own answer to a lost window or display is to end the process: the
// host takes both over, so that the program ends through its own fatal exit.
void watchWindowSystem() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    xDisplay = info.info.x11.display;
    xWindow = info.info.x11.window;
    if (xlib == nullptr) xlib = SDL_LoadObject("libX11.so.6");
    if (auto set = xFunction<XErrorHandler (*)(XErrorHandler)>("XSetErrorHandler")) set(onXError);
    if (auto set = xFunction<XIOErrorHandler (*)(XIOErrorHandler)>("XSetIOErrorHandler"))
        set(onXIoError);
    using SetExit = void (*)(Display*, XIOErrorExitHandler, void*);
    if (auto set = xFunction<SetExit>("XSetIOErrorExitHandler"))
        set(xDisplay, onXIoErrorExit, nullptr);
    // The window's own notices (its destruction among them) come as window-system events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void readTrueSize() {
    using GetAttributes = Status (*)(Display*, ::Window, XWindowAttributes*);
    const auto get = xFunction<GetAttributes>("XGetWindowAttributes");
    XWindowAttributes a;
    if (lost == Loss::Nothing && get != nullptr && xDisplay != nullptr &&
        get(xDisplay, xWindow, &a)) {
        trueW = a.width;
        trueH = a.height;
    }
}
#else
void watchWindowSystem() {}
void readTrueSize() {}
#endif

std::string windowTitle() { return windowTitleText(title.parts); }

void retitle() {
    if (window == nullptr) return;
    SDL_SetWindowTitle(window, windowTitle().c_str());
    talked = true;
}

bool initVideo() {
    if (videoReady) return true;
    // The machine takes SIGINT and SIGTERM itself: they end the program in order.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels
    // The window's surface is plain memory shown by the window system: without this SDL
    // would put a renderer (and with it OpenGL) behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL falls back to drawing into memory, where nobody would see the
    // game or could end it: that counts as no display, unless SDL_VIDEODRIVER asks for it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                 std::strcmp(driver, "dummy") == 0);
    if (invisible && (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display found (DISPLAY and WAYLAND_DISPLAY are not set or not reachable)");
        return false;
    }
    videoReady = true;
    return true;
}

// Three times 320x240 when the desktop has room for it, else twice.
void initialWindowSize(int& w, int& h) {
    SDL_Rect usable{0, 0, 0, 0};
    int scale = 2;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 3 * 320 &&
        usable.h >= 3 * 240 + 40)  // room for a title bar
        scale = 3;
    w = 320 * scale;
    h = 240 * scale;
}

int windowConnectionFd() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr)
        return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

// Whether the window system can let this process draw on a GPU at all. An X server
// hands its clients a GPU through DRI3 or DRI2 (or the NV-GLX extension of one vendor's
// driver); one with none of them (a virtual or remote display) only offers OpenGL through
// a software rasteriser, whose libraries alone take tens of milliseconds to load. Other
// window systems are asked by making the renderer.
bool gpuMayBeThere() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return true;
    // SDL has the X library loaded already; it is looked up rather than linked.
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr) return true;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    const auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(xlib, "XQueryExtension"));
    bool found = query == nullptr;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode, event, error;
        if (!found && query(info.info.x11.display, name, &opcode, &event, &error)) found = true;
    }
    SDL_UnloadObject(xlib);
    return found;
#else
    return true;
#endif
}

// Whether a renderer draws on a GPU: SDL calls its OpenGL renderers accelerated whatever
// implements OpenGL underneath, so theirs is asked for its name.
bool rendererIsHardware(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_ACCELERATED) == 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0)
        return false;
    const std::string name = info.name != nullptr ? info.name : "";
    if (name.rfind("opengl", 0) != 0) return true;  // Vulkan, Direct3D, Metal: a GPU's own API
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (text == nullptr) return true;
    std::string gl(reinterpret_cast<const char*>(text));
    std::transform(gl.begin(), gl.end(), gl.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "software", "swrast", "swr ", "lavapipe"})
        if (gl.find(software) != std::string::npos) return false;
    return true;
}

}  // namespace

SDL_Rect viewport(int w, int h) {
    const ScreenRect r = screenViewport(w, h);
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

DrawableSize drawable() {
    DrawableSize d;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    if (trueW > 0 && trueH > 0) {
        ww = std::min(ww, trueW);
        wh = std::min(wh, trueH);
    }
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &d.w, &d.h) != 0 || d.w <= 0 ||
        d.h <= 0) {
        d.w = ww;
        d.h = wh;
    }
    if (ww > 0 && wh > 0) {
        d.perWindowX = double(d.w) / ww;
        d.perWindowY = double(d.h) / wh;
    }
    return d;
}

int screenHeight() { return displayHeight() > 0 ? displayHeight() : 240; }

// A window position (pixel centre) as a screen pixel, clamped to the screen so that moves
// in the letterbox do not carry the program's arrow away from the pointer.
void windowToScreen(int wx, int wy, int& sx, int& sy) {
    const DrawableSize d = drawable();
    const SDL_Rect vp = viewport(d.w, d.h);
    const int lines = screenHeight();
    drawableToScreen(ScreenRect{vp.x, vp.y, vp.w, vp.h}, (wx + 0.5) * d.perWindowX,
                     (wy + 0.5) * d.perWindowY, lines, sx, sy);
}

bool openWindow() {
    if (window != nullptr) return true;
    if (!initVideo()) return false;
    int w, h;
    initialWindowSize(w, h);
    window = SDL_CreateWindow(windowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              w, h, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) return false;
    SDL_SetWindowMinimumSize(window, 320, 240);
    // A GPU's renderer where there is one; else the window's own surface, drawn by the
    // host; a renderer of any kind when the window system offers no surface.
    if (gpuMayBeThere()) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer != nullptr && !rendererIsHardware(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    SDL_Surface* surface = renderer == nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (renderer == nullptr && surface == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) {
            closeWindow();
            return false;
        }
    }
    connectionFd = windowConnectionFd();
    watchWindowSystem();
    readTrueSize();
    talked = true;
    // The program draws its own arrow where the pointer is.
    SDL_ShowCursor(SDL_DISABLE);
    if (renderer == nullptr) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window);
    } else {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    return true;
}

void closeWindow() {
    connectionFd = -1;
    title.parts.note.clear();
    trueW = trueH = 0;
    // A display that is gone cannot be asked to destroy anything.
    const bool reachable = lost != Loss::DisplayGone;
    if (renderer != nullptr && reachable) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window != nullptr && reachable) SDL_DestroyWindow(window);
    window = nullptr;
}

SDL_Window* sdlWindow() { return window; }
SDL_Renderer* sdlRenderer() { return renderer; }

void toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    readTrueSize();
    talked = true;
}

void windowResized() { readTrueSize(); }

void windowSystemEvent(const SDL_SysWMmsg* m) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (m != nullptr && m->subsystem == SDL_SYSWM_X11 && m->msg.x11.event.type == DestroyNotify &&
        m->msg.x11.event.xdestroywindow.window == xWindow && lost == Loss::Nothing)
        lost = Loss::WindowGone;
#else
    (void)m;
#endif
}

bool displayGone() { return lost == Loss::DisplayGone; }

const char* windowLost() {
    if (window == nullptr) return nullptr;
    switch (lost) {
    case Loss::WindowGone: return "the game window was destroyed";
    case Loss::DisplayGone: return "the connection to the display was lost";
    default: return nullptr;
    }
}

void showLeds(uint8_t leds) { titleShowLeds(title, leds, retitle); }

void showPaused(bool paused) { titleShowPaused(title, paused, retitle); }

void showNote(const std::string& text) { titleShowNote(title, text, SDL_GetTicks64(), retitle); }

void expireNote() { titleExpireNote(title, SDL_GetTicks64(), retitle); }

namespace {
// The window position at the centre of a screen pixel.
void screenToWindow(int sx, int sy, int& wx, int& wy) {
    const DrawableSize d = drawable();
    const SDL_Rect vp = viewport(d.w, d.h);
    const int lines = screenHeight();
    wx = int(std::floor((vp.x + (sx + 0.5) * vp.w / kScreenWidth) / d.perWindowX));
    wy = int(std::floor((vp.y + (sy + 0.5) * vp.h / lines) / d.perWindowY));
}
}  // namespace

void warpPointer(int sx, int sy) {
    int wx, wy;
    screenToWindow(sx, sy, wx, wy);
    SDL_WarpMouseInWindow(window, wx, wy);
    talked = true;
}

void quitVideo() {
    closeWindow();
    if (lost == Loss::DisplayGone) return;  // the display is gone: nothing of it is left to release
    if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoReady = false;
    SDL_Quit();
}

int windowConnection() { return connectionFd; }
void noteServerTalk() { talked = true; }
bool serverTalked() { return talked; }
void serverHeard() { talked = false; }
