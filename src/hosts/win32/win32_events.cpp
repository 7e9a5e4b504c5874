// The Win32 host's clock, wait and message pump, and the pause around the program.
// Everything runs on the program's one thread: the machine calls in here at its poll
// points, and the messages are dispatched there. Keys come by the keyboard's scan codes in
// the key messages' lParam, so any layout works; the window's own repeat is dropped, as
// the keyboard makes its typematic repeat.
#include "hosts/win32/win32_events.h"

#include <mmsystem.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "hosts/common/pad_map.h"
#include "hosts/common/pause_clock.h"
#include "hosts/common/screen_window.h"
#include "hosts/win32/win32_input.h"
#include "hosts/win32/win32_pad.h"
#include "hosts/win32/win32_present.h"
#include "hosts/win32/win32_screenshot.h"
#include "hosts/win32/win32_window.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "os/win32/win32_os.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;
// The messages are fetched at most this often at poll points that do not wait (a busy
// drawing loop reads the status ports thousands of times per frame).
constexpr uint64_t kPumpIntervalNs = 1 * kNsPerMs;
// A wait is cut into slices of at most this length, so a pending signal is seen soon.
constexpr uint64_t kWaitSliceNs = 50 * kNsPerMs;
// While a pad is connected a wait is cut into slices this short: XInput tells of nothing,
// it is asked.
constexpr uint64_t kPadSliceNs = 8 * kNsPerMs;
// Asks Windows 10 (1803) and later for a timer of the clock's own resolution rather than
// the system tick's; not in every SDK's headers.
constexpr DWORD kHighResolutionTimer = 0x00000002;

LARGE_INTEGER frequency{}, origin{};
bool clockStarted = false;
HANDLE timer = nullptr;
bool coarseTimer = false;  // the plain timer, with the system tick at 1 ms

// The pause: the machine's clock stands still while any holds, so nothing falls due and
// nothing is owed when it goes on. The Pause key starts and ends it; the window losing the
// focus it had starts it, the focus coming back ends that one; moving or sizing the window
// (Windows runs its own loop meanwhile) holds it too. Meanwhile the program hears no input.
bool pausedByKey = false, pausedByFocus = false, pausedByMove = false;
bool hadFocus = false;
PauseClock pauseClock;  // the machine's clock: the wall clock less the pauses

uint64_t lastPump = 0;
bool pumpedOnce = false;
ScreenPointer pointer;
uint8_t buttonBits = 0;    // the buttons as the machine heard them
uint8_t heldButtons = 0;   // the buttons as the window saw them, paused or not
bool keyHeld[0x200] = {};  // the keys as the window saw them (scan | extended << 8)
// The keys the keyboard and the pad hold: a key is held while either holds it.
HeldBySources sourcesHold;
DrivingPad pad;
bool padDrives = false;       // a pad was heard at the last reading
bool enterSwallowed[2] = {};  // the Enter keys taken by Alt+Enter (main, keypad)

uint64_t wallNow() {
    if (!clockStarted) {
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&origin);
        clockStarted = true;
    }
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const uint64_t ticks = uint64_t(c.QuadPart - origin.QuadPart);
    const uint64_t f = uint64_t(frequency.QuadPart);
    return ticks / f * 1000000000ull + ticks % f * 1000000000ull / f;
}

bool paused() { return pausedByKey || pausedByFocus || pausedByMove; }

void tellKeyboard(const std::vector<KeyChange>& changes) {
    for (const KeyChange& c : changes) keyboardKeyEvent(c.key, c.down);
}

void releaseEverything() {
    keyboardReleaseAll();
    sourcesHold = HeldBySources{};
    pad = DrivingPad{};
    std::fill(std::begin(keyHeld), std::end(keyHeld), false);
    std::fill(std::begin(enterSwallowed), std::end(enterSwallowed), false);
    heldButtons = 0;
    if (buttonBits != 0) {
        buttonBits = 0;
        mouseButtonsChanged(0);
    }
}

void pointerMoved(int cx, int cy) {
    if (paused()) return;
    int sx, sy;
    windowToScreen(cx, cy, sx, sy);
    pointerMovedTo(pointer, sx, sy);
}

// After a pause the program hears what changed meanwhile: keys and buttons let go or
// pressed, and where the pointer went.
void catchUpInput() {
    for (unsigned code = 0; code < 0x200; ++code) {
        const uint16_t key = pcKeyOfScan(code & 0xFF, code >= 0x100, false);
        if (key != 0 && keyHeld[code] != sourceHolds(sourcesHold, KeySource::Keyboard, key))
            tellKeyboard(holdKey(sourcesHold, KeySource::Keyboard, key, keyHeld[code]));
    }
    POINT p;
    if (GetCursorPos(&p) && ScreenToClient(win32Window(), &p)) {
        int w, h;
        clientSize(w, h);
        if (p.x >= 0 && p.y >= 0 && p.x < w && p.y < h) pointerMoved(p.x, p.y);
    }
    if (heldButtons != buttonBits) {
        buttonBits = heldButtons;
        mouseButtonsChanged(buttonBits);
    }
}

void setPause(bool on, bool& cause) {
    const bool was = paused();
    cause = on;
    if (was == paused()) return;
    pauseClockSet(pauseClock, paused(), wallNow());
    if (!paused() && win32Window() != nullptr) catchUpInput();
    showPaused(paused());
    presentDimmed(paused());
}

// The Pause key ends any pause, or starts one.
void pauseKey() {
    if (!paused()) {
        setPause(true, pausedByKey);
        return;
    }
    pausedByFocus = pausedByMove = false;
    setPause(false, pausedByKey);
}

void endPause() {
    pausedByFocus = pausedByMove = false;
    setPause(false, pausedByKey);
}

void keyMessage(WPARAM vk, LPARAM lp, bool down) {
    const bool altHeld = (lp & (1 << 29)) != 0;  // the context bit of a system key
    const unsigned scan = unsigned(lp >> 16) & 0xFF;
    const bool extended = (lp & (1 << 24)) != 0;
    const bool wasDown = (lp & (1 << 30)) != 0;
    if (down && wasDown) return;  // the window's own repeat
    if (vk == VK_RETURN) {
        bool& swallowed = enterSwallowed[extended ? 1 : 0];
        if (down && altHeld) {
            swallowed = true;
            toggleFullscreen();
            presentWhole();
            return;
        }
        if (!down && swallowed) {
            swallowed = false;
            return;
        }
    }
    if (vk == VK_PAUSE) {
        if (down) pauseKey();
        return;
    }
    if (vk == VK_F12) {
        if (down) takeScreenshot();
        return;
    }
    const unsigned code = (scan & 0xFF) | (extended ? 0x100 : 0);
    keyHeld[code] = down;
    if (paused()) return;
    const uint16_t key = pcKeyOfScan(scan, extended, false);
    if (key != 0) tellKeyboard(holdKey(sourcesHold, KeySource::Keyboard, key, down));
}

// The driving pad read: its keys held in the merge (while the window has the focus and is
// not paused) and Start as the Pause key. True when the keyboard heard a change.
bool pollPad() {
    if (win32Window() == nullptr || GetForegroundWindow() != win32Window()) return false;
    PadState now;
    if (!readPad(win32Now(), now)) {
        const bool had = padDrives;
        padDrives = false;
        if (had) tellKeyboard(padGone(sourcesHold, pad));
        return had;
    }
    padDrives = true;
    if (paused()) {
        // Only Start is heard: it ends a pause it or the Pause key began.
        const bool start = (now.buttons & kPadStart) != 0;
        if (start && !pad.pauseHeld && pausedByKey) pauseKey();
        pad.pauseHeld = start;
        return false;
    }
    const PadUpdate u = padMoved(sourcesHold, pad, now, (keyboardLeds() & 1) != 0);
    tellKeyboard(u.changes);
    if (u.pausePressed) pauseKey();
    return !u.changes.empty() || u.pausePressed;
}

void buttonMessage(uint8_t bit, bool down, LPARAM lp) {
    heldButtons = down ? uint8_t(heldButtons | bit) : uint8_t(heldButtons & ~bit);
    // Releases outside the window still come while a button is held.
    if (heldButtons != 0)
        SetCapture(win32Window());
    else
        ReleaseCapture();
    if (paused()) return;
    pointerMoved(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));  // where the press or release happened
    if (heldButtons == buttonBits) return;
    buttonBits = heldButtons;
    mouseButtonsChanged(buttonBits);
}

// Hands every waiting message over; true when there was any.
bool drainMessages() {
    bool any = false;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (m.message == WM_QUIT) continue;
        DispatchMessageW(&m);  // no TranslateMessage: the program reads keys, not characters
    }
    lastPump = win32Now();
    pumpedOnce = true;
    return any;
}

bool makeTimer() {
    if (timer != nullptr) return true;
    timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        // An older Windows: the plain timer, with the system tick at its finest.
        timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
        if (timer != nullptr && !coarseTimer) coarseTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    return timer != nullptr;
}

// Sleeps until messages come or rest ns have passed; true when messages arrived (and were
// handed over). Waking a little late costs nothing: every event that fell due meanwhile is
// delivered at once.
bool sleepFor(uint64_t rest) {
    DWORD ms = INFINITE;
    HANDLE handles[2];
    DWORD count = 0;
    // A termination signal's wake ends the sleep at once.
    if (HANDLE wake = win32WakeEvent(machineSignalWake())) handles[count++] = wake;
    if (makeTimer()) {
        LARGE_INTEGER due;
        due.QuadPart = -LONGLONG((rest + 99) / 100);  // relative, in 100 ns
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) handles[count++] = timer;
    }
    const bool timed = count > 0 && handles[count - 1] == timer;
    if (!timed) ms = DWORD((rest + kNsPerMs - 1) / kNsPerMs);
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(count, handles, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 + count) return drainMessages();
    return false;
}

}  // namespace

LRESULT CALLBACK windowMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (w != win32Window()) return DefWindowProcW(w, msg, wp, lp);  // opening or closing
    switch (msg) {
    case WM_CLOSE:
        // Closing the window is a held Esc: the program must run to end in order.
        endPause();
        machineHoldEsc();
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: keyMessage(wp, lp, msg == WM_KEYDOWN); return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // With Alt held keys come as system keys; Windows' own use of them (the window
        // menu on Alt, Alt+Space or F10) would take the keyboard from the game. Alt+F4
        // still closes the window.
        keyMessage(wp, lp, msg == WM_SYSKEYDOWN);
        if (msg == WM_SYSKEYDOWN && wp == VK_F4) PostMessageW(w, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSCHAR:
    case WM_CHAR: return 0;
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    case WM_MOUSEMOVE: pointerMoved(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: buttonMessage(1, msg == WM_LBUTTONDOWN, lp); return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: buttonMessage(2, msg == WM_RBUTTONDOWN, lp); return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: buttonMessage(4, msg == WM_MBUTTONDOWN, lp); return 0;
    case WM_SETCURSOR:
        // The program draws its own arrow: over the picture, the system's pointer hides.
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_SETFOCUS:
        hadFocus = true;
        setPause(false, pausedByFocus);
        return 0;
    case WM_KILLFOCUS:
        releaseEverything();
        if (hadFocus) setPause(true, pausedByFocus);
        return 0;
    case WM_ENTERSIZEMOVE: setPause(true, pausedByMove); return 0;
    case WM_EXITSIZEMOVE: setPause(false, pausedByMove); return 0;
    case WM_SIZE: presentWhole(); break;
    case WM_DPICHANGED: dpiChanged(*reinterpret_cast<const RECT*>(lp)); return 0;
    case WM_GETMINMAXINFO: {
        RECT r{0, 0, 320, 240};
        AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(w, GWL_STYLE)), FALSE, 0);
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = r.right - r.left;
        info->ptMinTrackSize.y = r.bottom - r.top;
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // the picture and its bars are drawn whole
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        presentPaint();
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

uint64_t win32Now() { return pauseClockNow(pauseClock, wallNow()); }

void win32WaitUntil(uint64_t deadline) {
    // Paused, the machine's clock stands: the wait lasts until the pause ends.
    while (paused() && win32Window() != nullptr) {
        // A termination signal must end the program within its second: the pause ends.
        if (machineSignalPending()) {
            endPause();
            return;
        }
        sleepFor(padConnected() ? kPadSliceNs : kWaitSliceNs);
        pollPad();
        expireNote();
    }
    for (;;) {
        if (machineSignalPending()) return;  // the machine ends the program now
        const uint64_t now = win32Now();
        if (now >= deadline) break;
        const uint64_t slice = padConnected() ? kPadSliceNs : kWaitSliceNs;
        if (sleepFor(std::min(deadline - now, slice)) || pollPad()) break;
    }
}

void win32PumpInput() {
    expireNote();
    if (win32Window() == nullptr) return;
    const uint64_t now = win32Now();
    if (pumpedOnce && now - lastPump < kPumpIntervalNs) return;
    pollPad();
    if (GetQueueStatus(QS_ALLINPUT) != 0) {
        drainMessages();
    } else {
        lastPump = now;
        pumpedOnce = true;
    }
}

void win32MouseHooked() {
    // Motion from before the hook is measured from elsewhere: it is dropped.
    MSG m;
    while (win32Window() != nullptr &&
           PeekMessageW(&m, win32Window(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {}
    pointerHooked(pointer, screenHeight());
    warpPointer(pointer.x, pointer.y);
}

void win32InputEnds() {
    machineLetGoOfEsc();
    // A window that closes ends its pause; the next one starts unpaused and unfocused.
    if (paused()) endPause();
    hadFocus = false;
    if (win32Window() != nullptr) releaseEverything();
}

void win32LedsChanged(uint8_t leds) {
    showLeds(leds);
    // The keyboard mouse's light decides what the pad's buttons are.
    if (padDrives && !paused())
        tellKeyboard(padMoved(sourcesHold, pad, pad.state, (leds & 1) != 0).changes);
}

void win32TimerEnds() {
    if (timer != nullptr) CloseHandle(timer);
    timer = nullptr;
    if (coarseTimer) timeEndPeriod(1);
    coarseTimer = false;
}
