// XInput pads: the DLL of Windows 8 and later, else the one every Windows since Vista has.
#include "hosts/win32/win32_pad.h"

#include <windows.h>
#include <xinput.h>

#include "hosts/win32/win32_input.h"

namespace {

constexpr uint64_t kReadIntervalNs = 4000000;     // a connected pad, every 4 ms at most
constexpr uint64_t kLookAgainNs = 2000000000ull;  // empty slots, every 2 s
using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

GetState getState = nullptr;
bool loaded = false;
int slot = -1;  // the driving pad's slot, -1 for none
bool everRead = false;
uint64_t lastRead = 0, lastLook = 0;
bool lookedOnce = false;
PadState last;

bool load() {
    if (loaded) return getState != nullptr;
    loaded = true;
    for (const wchar_t* dll : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
        if (HMODULE m = LoadLibraryW(dll)) {
            getState = reinterpret_cast<GetState>(
                reinterpret_cast<void*>(GetProcAddress(m, "XInputGetState")));
            if (getState != nullptr) break;
        }
    }
    return getState != nullptr;
}

bool readSlot(DWORD s) {
    XINPUT_STATE x{};
    if (getState(s, &x) != ERROR_SUCCESS) return false;
    const XINPUT_GAMEPAD& g = x.Gamepad;
    last = padStateOfXInput(g.wButtons, g.bLeftTrigger, g.bRightTrigger, g.sThumbLX, g.sThumbLY);
    return true;
}

}  // namespace

bool readPad(uint64_t now, PadState& state) {
    if (!load()) return false;
    if (everRead && now - lastRead < kReadIntervalNs) {
        state = last;
        return slot >= 0;
    }
    everRead = true;
    lastRead = now;
    if (slot >= 0 && !readSlot(DWORD(slot))) slot = -1;  // unplugged
    if (slot < 0 && (!lookedOnce || now - lastLook >= kLookAgainNs)) {
        lookedOnce = true;
        lastLook = now;
        for (DWORD s = 0; s < XUSER_MAX_COUNT && slot < 0; ++s)
            if (readSlot(s)) slot = int(s);
    }
    state = last;
    return slot >= 0;
}

bool padConnected() { return slot >= 0; }
