// The product's host: an SDL2 window that shows the VGA's displayed page, and the PC's
// keyboard and mouse made from the window's events. This is the only file that includes
// SDL. Everything runs on the program's one thread: the machine calls in here at its poll
// points, and the events are handed over there.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;
constexpr int kScreenWidth = 320;
// The picture is shown 4:3 in both modes, as a VGA monitor shows 200 and 240 lines alike.
constexpr int kAspectW = 4, kAspectH = 3;
// The events are fetched from the window system at most this often at poll points that do
// not wait (a busy drawing loop reads the status ports thousands of times per frame).
constexpr uint64_t kPumpIntervalNs = 1 * kNsPerMs;
// A wait is cut into slices of at most this length, so a pending signal is seen soon.
constexpr uint64_t kWaitSliceNs = 50 * kNsPerMs;
// Closing the window holds Esc this long, then lets it go, and presses it again after
// this period while the program stays in graphics (a help page takes Esc as "next page").
constexpr uint64_t kQuitHoldNs = 300 * kNsPerMs;
constexpr uint64_t kQuitPeriodNs = 400 * kNsPerMs;

constexpr uint16_t kEsc = 0x01;

// The clock.
bool clockStarted = false;
timespec clockOrigin{};

// The window.
bool videoReady = false;    // the SDL video subsystem is initialised
bool windowFailed = false;  // it could not be opened: the run goes on without a window
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int textureHeight = 0;
std::vector<uint32_t> renderedFrame;   // the displayed page converted at this retrace
std::vector<uint32_t> presentedFrame;  // what the window shows now
bool mustPresent = true;               // the window needs drawing whatever the frame
// The machine's display change count when presentedFrame was last converted: while it
// stays there, the frame is the same and need not be converted or compared again.
uint64_t presentedChange = 0;
bool presentedChangeKnown = false;
// Without a renderer the host draws into the window's own surface and scales the frame
// itself: where no GPU draws, a renderer only adds a software rasteriser's cost.
bool surfaceDrawing = false;
std::vector<uint8_t> surfaceFrame;  // the frame in the surface's pixel format, when not XRGB
std::vector<int> surfaceColumns;    // the screen column shown at each picture column
uint8_t ledBits = 0;
// The connection to the window system when it is a socket that can be slept on directly
// (X11), else -1. Sleeping on it and on the machine's signal pipe wakes exactly at the
// deadline and touches the window system only when it has something to say.
int connectionFd = -1;
// Calls since the last pump that talked to the window system (drawing, title, pointer) may
// have left its events in the client library's queue, where the socket does not show them.
bool serverTalked = true;

// Input.
uint64_t lastPump = 0;
bool pumpedOnce = false;
int pointerX = 0, pointerY = 0;  // the pointer in screen pixels, as the machine last heard
uint8_t buttonBits = 0;
bool driverPrimed = false;                    // the mouse driver's counters have been moved off 0
bool enterSwallowed[SDL_NUM_SCANCODES] = {};  // Enter keys taken by Alt+Enter

// The held Esc that closing the window stands for.
bool quitActive = false;
bool quitEscDown = false;
uint64_t quitNextStep = 0;

// ---------------------------------------------------------------------------------------
// Set-1 make codes of the PC keyboard by physical key; 0xE0xx for the extended keys and
// 0xE11D for Pause. Zero: no such key on a PC keyboard.
// ---------------------------------------------------------------------------------------
uint16_t pcKeyOf(SDL_Scancode sc) {
    // The letters A..Z in alphabetical order.
    static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return kLetters[sc - SDL_SCANCODE_A];
    // 1..9 then 0, as the digit row runs.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return uint16_t(0x02 + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
        return uint16_t(0x3B + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSHASH: return 0x2B;  // the key left of Enter on 102-key boards
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;  // the key right of Left Shift
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_PRINTSCREEN: return 0xE037;
    case SDL_SCANCODE_SYSREQ: return 0x54;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_PAUSE: return 0xE11D;
    case SDL_SCANCODE_INSERT: return 0xE052;
    case SDL_SCANCODE_HOME: return 0xE047;
    case SDL_SCANCODE_PAGEUP: return 0xE049;
    case SDL_SCANCODE_DELETE: return 0xE053;
    case SDL_SCANCODE_END: return 0xE04F;
    case SDL_SCANCODE_PAGEDOWN: return 0xE051;
    case SDL_SCANCODE_RIGHT: return 0xE04D;
    case SDL_SCANCODE_LEFT: return 0xE04B;
    case SDL_SCANCODE_DOWN: return 0xE050;
    case SDL_SCANCODE_UP: return 0xE048;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_KP_DIVIDE: return 0xE035;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_ENTER: return 0xE01C;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_APPLICATION: return 0xE05D;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_LGUI: return 0xE05B;
    case SDL_SCANCODE_RCTRL: return 0xE01D;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_RALT: return 0xE038;
    case SDL_SCANCODE_RGUI: return 0xE05C;
    case SDL_SCANCODE_INTERNATIONAL1: return 0x73;  // Ro
    case SDL_SCANCODE_INTERNATIONAL3: return 0x7D;  // Yen
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------
// The picture's place in a drawable of w x h pixels: the largest whole multiple of 320x240
// that fits, centred; a window smaller than that gets the largest 4:3 rectangle. The same
// rectangle serves the drawing and the pointer.
// ---------------------------------------------------------------------------------------
SDL_Rect viewport(int w, int h) {
    const int baseW = kScreenWidth, baseH = kScreenWidth * kAspectH / kAspectW;
    int vw, vh;
    const int k = std::min(w / baseW, h / baseH);
    if (k >= 1) {
        vw = baseW * k;
        vh = baseH * k;
    } else if (int64_t(w) * kAspectH <= int64_t(h) * kAspectW) {
        vw = w;
        vh = w * kAspectH / kAspectW;
    } else {
        vh = h;
        vw = h * kAspectW / kAspectH;
    }
    vw = std::max(vw, 1);
    vh = std::max(vh, 1);
    return SDL_Rect{(w - vw) / 2, (h - vh) / 2, vw, vh};
}

// The drawable's size in its own pixels and the ratio of those to window coordinates (not 1
// on a high-density display).
struct Drawable {
    int w = 1, h = 1;
    double perWindowX = 1, perWindowY = 1;
};

Drawable drawable() {
    Drawable d;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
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
    const Drawable d = drawable();
    const SDL_Rect vp = viewport(d.w, d.h);
    const int lines = screenHeight();
    const double px = (wx + 0.5) * d.perWindowX, py = (wy + 0.5) * d.perWindowY;
    sx = int(std::floor((px - vp.x) * kScreenWidth / vp.w));
    sy = int(std::floor((py - vp.y) * lines / vp.h));
    sx = std::clamp(sx, 0, kScreenWidth - 1);
    sy = std::clamp(sy, 0, lines - 1);
}

// The window position at the centre of a screen pixel.
void screenToWindow(int sx, int sy, int& wx, int& wy) {
    const Drawable d = drawable();
    const SDL_Rect vp = viewport(d.w, d.h);
    const int lines = screenHeight();
    wx = int(std::floor((vp.x + (sx + 0.5) * vp.w / kScreenWidth) / d.perWindowX));
    wy = int(std::floor((vp.y + (sy + 0.5) * vp.h / lines) / d.perWindowY));
}

// ---------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------
std::string windowTitle() {
    auto led = [](bool on, const char* name) {
        return std::string(on ? "  [*] " : "  [ ] ") + name;
    };
    return "game " + led(ledBits & 1, "Scroll Lock") + led(ledBits & 2, "Num Lock") +
           led(ledBits & 4, "Caps Lock");
}

void destroyTexture() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = nullptr;
    textureHeight = 0;
}

void closeWindow() {
    connectionFd = -1;
    destroyTexture();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
    presentedFrame.clear();
    renderedFrame.clear();
    presentedChangeKnown = false;
    surfaceDrawing = false;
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
    surfaceDrawing = surface != nullptr;
    if (renderer == nullptr && !surfaceDrawing) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) {
            closeWindow();
            return false;
        }
    }
    connectionFd = windowConnectionFd();
    serverTalked = true;
    // The program draws its own arrow where the pointer is.
    SDL_ShowCursor(SDL_DISABLE);
    if (surfaceDrawing) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window);
    } else {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    mustPresent = true;
    return true;
}

bool ensureTexture(int height) {
    if (texture != nullptr && textureHeight == height) return true;
    destroyTexture();
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, height);
    if (texture == nullptr) return false;
    textureHeight = height;
    return true;
}

// One screen row widened to the picture's width: each pixel k times over when the picture
// is a whole multiple of the screen, else through the column table.
template <int K>
void widenRow32(const uint32_t* src, uint32_t* dst) {
    for (int x = 0; x < kScreenWidth; ++x, dst += K) {
        const uint32_t v = src[x];
        for (int j = 0; j < K; ++j) dst[j] = v;
    }
}

template <int B>
void widenRowColumns(const uint8_t* src, uint8_t* dst, int width) {
    const int* column = surfaceColumns.data();
    for (int x = 0; x < width; ++x, dst += B) std::memcpy(dst, src + column[x] * B, B);
}

void widenRow(const uint8_t* src, uint8_t* dst, int width, int bytes) {
    if (bytes == 4 && width % kScreenWidth == 0) {
        const auto* s = reinterpret_cast<const uint32_t*>(src);
        auto* d = reinterpret_cast<uint32_t*>(dst);
        switch (width / kScreenWidth) {
        case 1: std::memcpy(d, s, kScreenWidth * 4); return;
        case 2: widenRow32<2>(s, d); return;
        case 3: widenRow32<3>(s, d); return;
        case 4: widenRow32<4>(s, d); return;
        case 5: widenRow32<5>(s, d); return;
        case 6: widenRow32<6>(s, d); return;
        default: break;
        }
    }
    switch (bytes) {
    case 1: widenRowColumns<1>(src, dst, width); break;
    case 2: widenRowColumns<2>(src, dst, width); break;
    case 3: widenRowColumns<3>(src, dst, width); break;
    default: widenRowColumns<4>(src, dst, width); break;
    }
}

// The frame in the surface's pixel format, kScreenWidth * bytes to a row; null when the
// format cannot be had.
const uint8_t* frameInFormat(const SDL_PixelFormat* f, int lines) {
    const auto* frame = reinterpret_cast<const uint8_t*>(presentedFrame.data());
    if (f->format == SDL_PIXELFORMAT_RGB888 || f->format == SDL_PIXELFORMAT_ARGB8888) return frame;
    const int bytes = f->BytesPerPixel;
    surfaceFrame.resize(size_t(kScreenWidth) * lines * bytes);
    if (SDL_ISPIXELFORMAT_INDEXED(f->format)) {
        // A palette of the window system's: each colour's nearest entry, looked up once
        // per run of equal pixels.
        if (bytes != 1) return nullptr;
        uint32_t last = ~0u;
        uint8_t index = 0;
        for (size_t i = 0; i < presentedFrame.size(); ++i) {
            const uint32_t v = presentedFrame[i];
            if (v != last) {
                index = uint8_t(SDL_MapRGB(f, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)));
                last = v;
            }
            surfaceFrame[i] = index;
        }
        return surfaceFrame.data();
    }
    if (SDL_ConvertPixels(kScreenWidth, lines, SDL_PIXELFORMAT_RGB888, frame, kScreenWidth * 4,
                          f->format, surfaceFrame.data(), kScreenWidth * bytes) != 0)
        return nullptr;
    return surfaceFrame.data();
}

// Draws the lines first..last of the frame into the window's surface, scaled into the
// picture's rectangle; the letterbox is cleared only when the whole window is drawn. False
// when nothing was shown.
bool presentToSurface(int lines, int first, int last) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr || s->w <= 0 || s->h <= 0) return false;
    const SDL_Rect vp = viewport(s->w, s->h);
    const int bytes = s->format->BytesPerPixel;
    if (bytes < 1 || bytes > 4 || vp.x + vp.w > s->w || vp.y + vp.h > s->h) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    const uint8_t* frame = frameInFormat(s->format, lines);
    if (frame == nullptr) {
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        return false;
    }
    const bool whole = mustPresent;
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    if (vp.w % kScreenWidth != 0 || bytes != 4) {
        surfaceColumns.resize(size_t(vp.w));
        for (int x = 0; x < vp.w; ++x)
            surfaceColumns[size_t(x)] =
                int((int64_t(2 * x + 1) * kScreenWidth) / (2 * int64_t(vp.w)));
    }
    // Each picture row shows the screen row under its centre; a row that shows the same
    // screen row as the one above is a copy of it.
    auto* pixels = static_cast<uint8_t*>(s->pixels);
    const size_t rowBytes = size_t(vp.w) * bytes;
    const uint8_t* previous = nullptr;
    int previousLine = -1;
    SDL_Rect band{vp.x, vp.y, vp.w, 0};
    for (int y = 0; y < vp.h; ++y) {
        const int line = int((int64_t(2 * y + 1) * lines) / (2 * int64_t(vp.h)));
        if (line < first) continue;
        if (line > last) break;
        if (band.h == 0) band.y = vp.y + y;
        band.h = vp.y + y + 1 - band.y;
        uint8_t* row = pixels + size_t(vp.y + y) * s->pitch + size_t(vp.x) * bytes;
        if (line == previousLine) {
            std::memcpy(row, previous, rowBytes);
        } else {
            widenRow(frame + size_t(line) * kScreenWidth * bytes, row, vp.w, bytes);
            previous = row;
            previousLine = line;
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (!whole && band.h == 0) return true;
    const int shown =
        whole ? SDL_UpdateWindowSurface(window) : SDL_UpdateWindowSurfaceRects(window, &band, 1);
    return shown == 0;
}

// Shows the presented frame, of which the lines first..last changed since it was last shown
// (every line when the window must be drawn whole).
void present(int first, int last) {
    const int lines = int(presentedFrame.size() / kScreenWidth);
    if (lines == 0) return;
    if (surfaceDrawing) {
        // A surface that could not be had (the window is changing size) is drawn whole
        // at the next retrace.
        mustPresent =
            !presentToSurface(lines, mustPresent ? 0 : first, mustPresent ? lines - 1 : last);
        serverTalked = true;
        return;
    }
    if (!ensureTexture(lines)) return;
    SDL_UpdateTexture(texture, nullptr, presentedFrame.data(), kScreenWidth * 4);
    const Drawable d = drawable();
    const SDL_Rect vp = viewport(d.w, d.h);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &vp);
    SDL_RenderPresent(renderer);
    serverTalked = true;
    mustPresent = false;
}

void toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    serverTalked = true;
    mustPresent = true;
}

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------
void releaseEverything() {
    keyboardReleaseAll();
    std::fill(std::begin(enterSwallowed), std::end(enterSwallowed), false);
    if (buttonBits != 0) {
        buttonBits = 0;
        mouseButtonsChanged(0);
    }
}

void keyEvent(const SDL_KeyboardEvent& k) {
    const SDL_Scancode sc = k.keysym.scancode;
    const bool down = k.type == SDL_KEYDOWN;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
    // The window system's own repeat is dropped: the keyboard makes its typematic repeat.
    if (down && k.repeat != 0) return;
    if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) {
        if (down && (k.keysym.mod & KMOD_ALT) != 0) {
            enterSwallowed[sc] = true;
            toggleFullscreen();
            return;
        }
        if (!down && enterSwallowed[sc]) {
            enterSwallowed[sc] = false;
            return;
        }
    }
    const uint16_t key = pcKeyOf(sc);
    if (key == 0) return;
    // Only changes reach the keyboard: the window system repeats releases when the focus
    // goes, after every key has been let go already.
    if (down == keyboardKeyHeld(key)) return;
    keyboardKeyEvent(key, down);
}

void pointerMoved(int wx, int wy) {
    int sx, sy;
    windowToScreen(wx, wy, sx, sy);
    const int dx = sx - pointerX, dy = sy - pointerY;
    pointerX = sx;
    pointerY = sy;
    if (dx != 0 || dy != 0) mouseMotion(dx, dy);
}

void buttonEvent(const SDL_MouseButtonEvent& b) {
    uint8_t bit = 0;
    switch (b.button) {
    case SDL_BUTTON_LEFT: bit = 1; break;
    case SDL_BUTTON_RIGHT: bit = 2; break;
    case SDL_BUTTON_MIDDLE: bit = 4; break;
    default: return;
    }
    // The press or release happened where the pointer is now.
    pointerMoved(b.x, b.y);
    const uint8_t now =
        b.state == SDL_PRESSED ? uint8_t(buttonBits | bit) : uint8_t(buttonBits & ~bit);
    if (now == buttonBits) return;
    buttonBits = now;
    mouseButtonsChanged(buttonBits);
}

void startQuit() {
    if (quitActive || window == nullptr) return;
    quitActive = true;
    quitEscDown = false;
    quitNextStep = hostNow();
}

// Presses and lets go of Esc in turn while the closed window waits for the program to
// leave graphics.
void stepQuit() {
    if (!quitActive) return;
    const uint64_t now = hostNow();
    if (now < quitNextStep) return;
    if (!quitEscDown) {
        keyboardKeyEvent(kEsc, true);
        quitEscDown = true;
        quitNextStep = now + kQuitHoldNs;
    } else {
        keyboardKeyEvent(kEsc, false);
        quitEscDown = false;
        quitNextStep = now + (kQuitPeriodNs - kQuitHoldNs);
    }
}

void stopQuit() {
    if (quitActive && quitEscDown && keyboardKeyHeld(kEsc)) keyboardKeyEvent(kEsc, false);
    quitActive = false;
    quitEscDown = false;
}

void handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: startQuit(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: keyEvent(e.key); break;
    case SDL_MOUSEMOTION: pointerMoved(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: buttonEvent(e.button); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: releaseEverything(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: mustPresent = true; break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET: mustPresent = true; break;
    case SDL_RENDER_DEVICE_RESET:
        destroyTexture();
        mustPresent = true;
        break;
    default: break;
    }
}

// Hands every waiting event over; true when there was any.
bool drainEvents() {
    serverTalked = false;
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handleEvent(e);
        any = true;
    }
    lastPump = hostNow();
    pumpedOnce = true;
    return any;
}

bool connectionReadable() {
    pollfd p{connectionFd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Sleeps on the window system's socket and the signal pipe for at most rest ns; true when
// events arrived (and were handed over).
bool waitOnConnection(uint64_t rest) {
    if (serverTalked && drainEvents()) return true;
    pollfd fds[2] = {{connectionFd, POLLIN, 0}, {machineSignalWakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const timespec ts{time_t(rest / 1000000000), long(rest % 1000000000)};
    const int ready = ppoll(fds, count, &ts, nullptr);
    if (ready > 0 && fds[0].revents != 0) {
        drainEvents();
        return true;
    }
    lastPump = hostNow();  // nothing came from the window system meanwhile
    pumpedOnce = true;
    return false;
}

// Sleeps in SDL until an event or the time is up, in whole milliseconds rounded up (for
// window systems whose connection is not a socket we can see): waking a little late costs
// nothing, since every event that fell due meanwhile is delivered at once and the retrace
// bit reports a retrace that began since the last read.
bool waitInSdl(uint64_t rest) {
    SDL_Event e;
    const int ms = int((rest + kNsPerMs - 1) / kNsPerMs);
    if (SDL_WaitEventTimeout(&e, ms) != 0) {
        handleEvent(e);
        drainEvents();
        return true;
    }
    lastPump = hostNow();
    pumpedOnce = true;
    return false;
}

void sleepNs(uint64_t ns) {
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    nanosleep(&ts, nullptr);  // a signal ends it early; the caller looks again
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The host interface
// ---------------------------------------------------------------------------------------
uint64_t hostNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (!clockStarted) {
        clockOrigin = ts;
        clockStarted = true;
    }
    return uint64_t(ts.tv_sec - clockOrigin.tv_sec) * 1000000000ull +
           uint64_t(int64_t(ts.tv_nsec) - clockOrigin.tv_nsec);
}

void hostWaitUntil(uint64_t deadline) {
    if (quitActive) deadline = std::min(deadline, quitNextStep);
    for (;;) {
        if (machineSignalPending()) return;  // the machine ends the program now
        const uint64_t now = hostNow();
        if (now >= deadline) break;
        const uint64_t rest = std::min(deadline - now, kWaitSliceNs);
        if (window == nullptr) {
            sleepNs(rest);
            continue;
        }
        if (connectionFd >= 0 ? waitOnConnection(rest) : waitInSdl(rest)) break;
    }
    stepQuit();
}

void hostPumpInput() {
    if (window != nullptr) {
        const uint64_t now = hostNow();
        if (!pumpedOnce || now - lastPump >= kPumpIntervalNs) {
            if (connectionFd < 0 || serverTalked || connectionReadable()) {
                drainEvents();
            } else {
                lastPump = now;
                pumpedOnce = true;
            }
        }
    }
    stepQuit();
}

void hostDisplayMode(bool graphics) {
    if (!graphics) {
        stopQuit();
        if (window != nullptr) releaseEverything();  // no window, no releases to come
        closeWindow();
        return;
    }
    if (window != nullptr) {
        mustPresent = true;  // a second mode set: the same window shows the new mode
        return;
    }
    if (windowFailed) return;
    if (!openWindow()) {
        windowFailed = true;
        std::fprintf(stderr, "game: cannot open the game window: %s\n", SDL_GetError());
        std::fprintf(stderr, "game: the game needs a graphical desktop to show its window\n");
        // Hardware failure: the run ends through the exit chain, which restores the machine.
        runtimeError(162);
    }
}

void hostRetrace() {
    if (window == nullptr) return;
    const int lines = displayHeight();
    if (lines <= 0 || displayWidth() != kScreenWidth) return;
    // While the display has not changed, neither has its frame: nothing to convert.
    const uint64_t change = displayChangeCount();
    if (!mustPresent && presentedChangeKnown && change == presentedChange) return;
    renderedFrame.resize(size_t(kScreenWidth) * lines);
    displayRender(renderedFrame.data());
    presentedChange = change;
    presentedChangeKnown = true;
    // An unchanged picture costs nothing more: the window keeps what it shows. Of a
    // changed one, only the band of lines from the first to the last changed one is drawn.
    int first = 0, last = lines - 1;
    if (!mustPresent && renderedFrame.size() == presentedFrame.size()) {
        const size_t rowBytes = kScreenWidth * sizeof(uint32_t);
        auto same = [&](int line) {
            const size_t at = size_t(line) * kScreenWidth;
            return std::memcmp(&renderedFrame[at], &presentedFrame[at], rowBytes) == 0;
        };
        while (first < lines && same(first)) ++first;
        if (first == lines) return;
        while (last > first && same(last)) --last;
    }
    presentedFrame.swap(renderedFrame);
    present(first, last);
}

void hostLedsChanged(uint8_t leds) {
    ledBits = leds & 7;
    if (window == nullptr) return;
    SDL_SetWindowTitle(window, windowTitle().c_str());
    serverTalked = true;
}

void hostMouseHooked() {
    // The program's cursor starts at the centre of the screen; the pointer goes there.
    pointerX = kScreenWidth / 2 - 1;
    pointerY = screenHeight() / 2 - 1;
    if (window == nullptr) return;
    // Motion from before the hook is measured from elsewhere: drop it.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    int wx, wy;
    screenToWindow(pointerX, pointerY, wx, wy);
    SDL_WarpMouseInWindow(window, wx, wy);
    serverTalked = true;
    // The program reads motion as the change of the driver's counters since the previous
    // event, and an axis whose previous counter is 0 moves nothing: the counters start at
    // 0, so the first real motion would be lost and the arrow would trail the pointer by
    // it. One mickey on each axis, sent before the arrow is shown, is that lost event.
    if (!driverPrimed) {
        driverPrimed = true;
        mouseMotion(1, 1);
    }
}

void hostShutdown() {
    stopQuit();
    closeWindow();
    if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoReady = false;
    SDL_Quit();
}
