// The SDL host's clock, wait and event pump. Everything runs on the program's one thread:
// the machine calls in here at its poll points, and the events are handed over there.
#include "platform/host_sdl_events.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <ctime>

#include "platform/host_sdl_keymap.h"
#include "platform/host_sdl_present.h"
#include "platform/host_sdl_window.h"
#include "platform/machine.h"
#include "platform/screen_window.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;
// The events are fetched from the window system at most this often at poll points that do
// not wait (a busy drawing loop reads the status ports thousands of times per frame).
constexpr uint64_t kPumpIntervalNs = 1 * kNsPerMs;
// A wait is cut into slices of at most this length, so a pending signal is seen soon.
constexpr uint64_t kWaitSliceNs = 50 * kNsPerMs;
bool clockStarted = false;
timespec clockOrigin{};

uint64_t lastPump = 0;
bool pumpedOnce = false;
ScreenPointer pointer;
uint8_t buttonBits = 0;
bool enterSwallowed[SDL_NUM_SCANCODES] = {};  // Enter keys taken by Alt+Enter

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
            presentWhole();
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
    pointerMovedTo(pointer, sx, sy);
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

// Closing the window is a held Esc, while there is a window.
void startQuit() {
    if (sdlWindow() != nullptr) machineHoldEsc();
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
        case SDL_WINDOWEVENT_MAXIMIZED: presentWhole(); break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET: presentWhole(); break;
    case SDL_RENDER_DEVICE_RESET: presentDeviceReset(); break;
    default: break;
    }
}

// Hands every waiting event over; true when there was any.
bool drainEvents() {
    serverHeard();
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handleEvent(e);
        any = true;
    }
    lastPump = sdlNow();
    pumpedOnce = true;
    return any;
}

bool connectionReadable() {
    pollfd p{windowConnection(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Sleeps on the window system's socket and the signal pipe for at most rest ns; true when
// events arrived (and were handed over).
bool waitOnConnection(uint64_t rest) {
    if (serverTalked() && drainEvents()) return true;
    pollfd fds[2] = {{windowConnection(), POLLIN, 0}, {machineSignalWakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const timespec ts{time_t(rest / 1000000000), long(rest % 1000000000)};
    const int ready = ppoll(fds, count, &ts, nullptr);
    if (ready > 0 && fds[0].revents != 0) {
        drainEvents();
        return true;
    }
    lastPump = sdlNow();  // nothing came from the window system meanwhile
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
    lastPump = sdlNow();
    pumpedOnce = true;
    return false;
}

void sleepNs(uint64_t ns) {
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    nanosleep(&ts, nullptr);  // a signal ends it early; the caller looks again
}

}  // namespace

uint64_t sdlNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (!clockStarted) {
        clockOrigin = ts;
        clockStarted = true;
    }
    return uint64_t(ts.tv_sec - clockOrigin.tv_sec) * 1000000000ull +
           uint64_t(int64_t(ts.tv_nsec) - clockOrigin.tv_nsec);
}

void sdlWaitUntil(uint64_t deadline) {
    for (;;) {
        if (machineSignalPending()) return;  // the machine ends the program now
        const uint64_t now = sdlNow();
        if (now >= deadline) break;
        const uint64_t rest = std::min(deadline - now, kWaitSliceNs);
        if (sdlWindow() == nullptr) {
            sleepNs(rest);
            continue;
        }
        if (windowConnection() >= 0 ? waitOnConnection(rest) : waitInSdl(rest)) break;
    }
}

void sdlPumpInput() {
    if (sdlWindow() != nullptr) {
        const uint64_t now = sdlNow();
        if (!pumpedOnce || now - lastPump >= kPumpIntervalNs) {
            if (windowConnection() < 0 || serverTalked() || connectionReadable()) {
                drainEvents();
            } else {
                lastPump = now;
                pumpedOnce = true;
            }
        }
    }
}

void sdlMouseHooked() {
    // The program's cursor starts at the centre of the screen; the pointer goes there.
    if (sdlWindow() != nullptr) {
        // Motion from before the hook is measured from elsewhere: drop it.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
    }
    pointerHooked(pointer, screenHeight());
    if (sdlWindow() != nullptr) warpPointer(pointer.x, pointer.y);
}

void sdlInputEnds() {
    machineLetGoOfEsc();
    if (sdlWindow() != nullptr) releaseEverything();  // no window, no releases to come
}
