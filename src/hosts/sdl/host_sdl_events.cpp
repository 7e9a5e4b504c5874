// The SDL host's clock, wait and event pump, and the pause around the program. Everything
// runs on the program's one thread: the machine calls in here at its poll points, and the
// events are handed over there.
#include "hosts/sdl/host_sdl_events.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "hosts/common/pad_map.h"
#include "hosts/common/pause_clock.h"
#include "hosts/common/pc_keys.h"
#include "hosts/common/screen_window.h"
#include "hosts/sdl/host_sdl_keymap.h"
#include "hosts/sdl/host_sdl_pad.h"
#include "hosts/sdl/host_sdl_present.h"
#include "hosts/sdl/host_sdl_screenshot.h"
#include "hosts/sdl/host_sdl_window.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "os/posix/posix_os.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;
// The events are fetched from the window system at most this often at poll points that do
// not wait (a busy drawing loop reads the status ports thousands of times per frame).
constexpr uint64_t kPumpIntervalNs = 1 * kNsPerMs;
// A wait is cut into slices of at most this length, so a pending signal is seen soon.
constexpr uint64_t kWaitSliceNs = 50 * kNsPerMs;
bool clockStarted = false;
timespec clockOrigin{};

// The pause: the machine's clock stands still while either holds, so nothing falls due (no
// timer tick, no retrace, no key byte) and nothing is owed when it goes on. The Pause key
// starts and ends it; the window losing the focus it had starts it, the focus coming back
// ends that one. Meanwhile the program hears no input at all.
bool pausedByKey = false, pausedByFocus = false;
bool hadFocus = false;
PauseClock pauseClock;  // the machine's clock: the wall clock less the pauses

uint64_t lastPump = 0;
bool pumpedOnce = false;
ScreenPointer pointer;
uint8_t buttonBits = 0;
bool enterSwallowed[SDL_NUM_SCANCODES] = {};  // Enter keys taken by Alt+Enter
// The keys that the keyboard and the driving pad hold, paused or not: the machine's
// keyboard hears a key held while either holds it.
HeldBySources keysHeld;
DrivingPad drivingPad;

uint64_t wallNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (!clockStarted) {
        clockOrigin = ts;
        clockStarted = true;
    }
    return uint64_t(ts.tv_sec - clockOrigin.tv_sec) * 1000000000ull +
           uint64_t(int64_t(ts.tv_nsec) - clockOrigin.tv_nsec);
}

bool paused() { return pausedByKey || pausedByFocus; }
void setPause(bool on, bool byFocus);

// Only changes reach the keyboard; it makes its own typematic repeat. Paused, it hears
// nothing: what changed meanwhile reaches it when the pause ends.
void tellKeyboard(const std::vector<KeyChange>& changes) {
    if (paused()) return;
    for (const KeyChange& c : changes) keyboardKeyEvent(c.key, c.down);
}

bool scrollLockLit() { return (keyboardLeds() & 1) != 0; }

void releaseEverything() {
    keyboardReleaseAll();
    keysHeld = HeldBySources{};
    drivingPad = DrivingPad{};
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
    if (sc == SDL_SCANCODE_PAUSE) {
        if (down) setPause(!paused(), false);
        return;
    }
    if (sc == SDL_SCANCODE_F12) {
        if (down) takeScreenshot();
        return;
    }
    if (paused()) return;
    const uint16_t key = pcKeyOf(sc);
    if (key == 0) return;
    // The window system repeats releases when the focus goes, after every key has been let
    // go already: the keyboard no longer holds them, and nothing changes.
    tellKeyboard(holdKey(keysHeld, KeySource::Keyboard, key, down));
}

// The driving pad's keys, from its state now; its Start starts and ends the pause as the
// Pause key does.
void padHeard(PadNews news) {
    if (news == PadNews::Quiet) return;
    if (news == PadNews::Gone) tellKeyboard(padGone(keysHeld, drivingPad));
    if (!padDriving()) return;
    const PadUpdate u = padMoved(keysHeld, drivingPad, padRead(), scrollLockLit());
    tellKeyboard(u.changes);
    if (u.pausePressed) setPause(!paused(), false);
}

void pointerMoved(int wx, int wy) {
    if (paused()) return;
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
    if (paused()) return;
    // The press or release happened where the pointer is now.
    pointerMoved(b.x, b.y);
    const uint8_t now =
        b.state == SDL_PRESSED ? uint8_t(buttonBits | bit) : uint8_t(buttonBits & ~bit);
    if (now == buttonBits) return;
    buttonBits = now;
    mouseButtonsChanged(buttonBits);
}

// After a pause the program hears what changed meanwhile: keys and buttons let go or
// pressed, on the keyboard and on the pad, and where the pointer went.
void catchUpInput() {
    const Uint8* held = SDL_GetKeyboardState(nullptr);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const uint16_t key = pcKeyOf(SDL_Scancode(sc));
        if (key == 0 || sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_F12) continue;
        holdKey(keysHeld, KeySource::Keyboard, key, held[sc] != 0);
    }
    if (padDriving()) padMoved(keysHeld, drivingPad, padRead(), scrollLockLit());
    for (const PcKey& k : pcKeys())
        if (keyHeld(keysHeld, k.make) != keyboardKeyHeld(k.make))
            keyboardKeyEvent(k.make, keyHeld(keysHeld, k.make));
    int wx, wy;
    const Uint32 buttons = SDL_GetMouseState(&wx, &wy);
    if ((SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_MOUSE_FOCUS) != 0) pointerMoved(wx, wy);
    const uint8_t now =
        uint8_t(((buttons & SDL_BUTTON_LMASK) ? 1 : 0) | ((buttons & SDL_BUTTON_RMASK) ? 2 : 0) |
                ((buttons & SDL_BUTTON_MMASK) ? 4 : 0));
    if (now != buttonBits) {
        buttonBits = now;
        mouseButtonsChanged(buttonBits);
    }
}

// The Pause key (byFocus false) or the focus (true) starts or ends a pause.
void setPause(bool on, bool byFocus) {
    const bool was = paused();
    if (byFocus)
        pausedByFocus = on;
    else if (on)
        pausedByKey = true;
    else
        pausedByKey = pausedByFocus = false;  // the Pause key ends any pause
    if (was == paused()) return;
    pauseClockSet(pauseClock, paused(), wallNow());
    if (!paused() && sdlWindow() != nullptr) catchUpInput();
    showPaused(paused());
    presentDimmed(paused());
}

// Closing the window is a held Esc, while there is a window.
void startQuit() {
    if (sdlWindow() != nullptr) machineHoldEsc();
}

void handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        setPause(false, false);  // the program must run to end in order
        startQuit();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: keyEvent(e.key); break;
    case SDL_MOUSEMOTION: pointerMoved(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: buttonEvent(e.button); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            hadFocus = true;
            setPause(false, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            releaseEverything();
            if (hadFocus) setPause(true, true);
            break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            windowResized();
            presentWhole();
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: presentWhole(); break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET: presentWhole(); break;
    case SDL_RENDER_DEVICE_RESET: presentDeviceReset(); break;
    case SDL_SYSWMEVENT: windowSystemEvent(e.syswm.msg); break;
    default: padHeard(padEvent(e)); break;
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
    // The game controllers wake the sleep through their own devices, or cut it short
    // where they have none.
    constexpr int kPadFdsMax = 4;
    pollfd fds[2 + kPadFdsMax] = {{windowConnection(), POLLIN, 0},
                                  {posixWakeFd(machineSignalWake()), POLLIN, 0}};
    nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    pollfd* padFds = fds + count;
    const int padCount = padWaitFds(padFds, kPadFdsMax);
    count += nfds_t(padCount);
    rest = std::min(rest, padLongestSleepNs());
    const timespec ts{time_t(rest / 1000000000), long(rest % 1000000000)};
    const int ready = ppoll(fds, count, &ts, nullptr);
    bool padSpoke = false;
    for (int i = 0; ready > 0 && i < padCount; ++i) padSpoke = padSpoke || padFds[i].revents != 0;
    if (padSpoke) padFdsHeard(padFds, padCount);
    if ((ready > 0 && fds[0].revents != 0) || padSpoke || padsLook(wallNow())) {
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

// A window destroyed from outside or a lost display ends the program as a failure of the
// machine does, through its exit chain, once.
void checkWindow() {
    static bool reported = false;
    const char* why = windowLost();
    if (why == nullptr || reported) return;
    reported = true;
    std::fprintf(stderr, "game: %s\n", why);
    runtimeError(162);  // a failure of the machine's hardware, as a window that cannot open
}

void sleepNs(uint64_t ns) {
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    nanosleep(&ts, nullptr);  // a signal ends it early; the caller looks again
}

}  // namespace

uint64_t sdlNow() { return pauseClockNow(pauseClock, wallNow()); }

void sdlWaitUntil(uint64_t deadline) {
    // Paused, the machine's clock stands: the wait lasts until the pause ends.
    while (paused() && sdlWindow() != nullptr) {
        // A termination signal must end the program within its second: the pause ends.
        if (machineSignalPending()) {
            setPause(false, false);
            return;
        }
        if (windowConnection() >= 0)
            waitOnConnection(kWaitSliceNs);
        else
            waitInSdl(kWaitSliceNs);
        checkWindow();
        presentPausedFrame();
        expireNote();
    }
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
    checkWindow();
}

void sdlPumpInput() {
    expireNote();
    if (sdlWindow() != nullptr) {
        const uint64_t now = sdlNow();
        if (!pumpedOnce || now - lastPump >= kPumpIntervalNs) {
            if (windowConnection() < 0 || serverTalked() || connectionReadable() ||
                padsLook(wallNow())) {
                drainEvents();
            } else {
                lastPump = now;
                pumpedOnce = true;
            }
        }
    }
    checkWindow();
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

void sdlLedsChanged(uint8_t leds) {
    showLeds(leds);
    // The keyboard mouse's light decides what the pad's buttons are.
    tellKeyboard(padMoved(keysHeld, drivingPad, drivingPad.state, (leds & 1) != 0).changes);
}

void sdlInputEnds() {
    machineLetGoOfEsc();
    // A window that closes ends its pause; the next one starts unpaused and unfocused.
    if (paused()) setPause(false, false);
    hadFocus = false;
    if (sdlWindow() != nullptr) releaseEverything();  // no window, no releases to come
}
