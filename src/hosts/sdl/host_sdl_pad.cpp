// The SDL host's game controllers, in the order they were plugged in.
#include "hosts/sdl/host_sdl_pad.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// While no controller is open, SDL is asked this often at most whether one was plugged in.
constexpr uint64_t kLookEveryNs = 250000000;
// An open controller with no device to wait on is read this often while the host sleeps.
constexpr uint64_t kReadEveryNs = 8000000;

struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    int fd;  // our own copy of its device (each reader gets every event), or -1
};
std::vector<Pad> pads;  // the first one drives
bool started = false;
uint64_t lastLook = 0;
bool lookedOnce = false;

// SDL's buttons and the place each has on the pad.
constexpr struct {
    SDL_GameControllerButton button;
    uint32_t bit;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, kPadA},
    {SDL_CONTROLLER_BUTTON_B, kPadB},
    {SDL_CONTROLLER_BUTTON_X, kPadX},
    {SDL_CONTROLLER_BUTTON_Y, kPadY},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
    {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
    {SDL_CONTROLLER_BUTTON_START, kPadStart},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightStick},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
    {SDL_CONTROLLER_BUTTON_GUIDE, kPadGuide},
};
// A trigger counts as pulled beyond half its way.
constexpr Sint16 kTriggerPulled = 16384;

// The controller's device, opened a second time for the sleep to wait on; -1 where it
// has none that can be read (a virtual controller, or one SDL reads some other way).
int openCopy(SDL_GameController* c) {
    const char* path = SDL_GameControllerPath(c);
    if (path == nullptr || path[0] != '/') return -1;
    return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

void closePad(Pad& p) {
    if (p.fd >= 0) close(p.fd);
    SDL_GameControllerClose(p.controller);
}

bool isOpen(SDL_JoystickID id) {
    return std::any_of(pads.begin(), pads.end(), [id](const Pad& p) { return p.id == id; });
}

PadNews added(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return PadNews::Quiet;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (c == nullptr) return PadNews::Quiet;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (isOpen(id)) {  // SDL reports the controllers present at its start twice at times
        SDL_GameControllerClose(c);
        return PadNews::Quiet;
    }
    pads.push_back({c, id, openCopy(c)});
    return pads.size() == 1 ? PadNews::Moved : PadNews::Quiet;
}

PadNews removed(SDL_JoystickID id) {
    const auto it =
        std::find_if(pads.begin(), pads.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads.end()) return PadNews::Quiet;
    const bool drove = it == pads.begin();
    closePad(*it);
    pads.erase(it);
    return drove ? PadNews::Gone : PadNews::Quiet;
}

PadNews fromDriver(SDL_JoystickID id) {
    return !pads.empty() && pads.front().id == id ? PadNews::Moved : PadNews::Quiet;
}

}  // namespace

void padsStart() {
    if (started) return;
    // SDL's database of controllers is built in; SDL_GAMECONTROLLERCONFIG adds to it.
    started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    lookedOnce = false;
}

void padsStop() {
    if (!started) return;
    for (Pad& p : pads) closePad(p);
    pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
}

PadNews padEvent(const SDL_Event& e) {
    if (!started) return PadNews::Quiet;
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: return added(e.cdevice.which);
    case SDL_CONTROLLERDEVICEREMOVED: return removed(e.cdevice.which);
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: return fromDriver(e.cbutton.which);
    case SDL_CONTROLLERAXISMOTION: return fromDriver(e.caxis.which);
    case SDL_CONTROLLERDEVICEREMAPPED: return fromDriver(e.cdevice.which);
    default: return PadNews::Quiet;
    }
}

bool padDriving() { return !pads.empty(); }

PadState padRead() {
    PadState s;
    if (pads.empty()) return s;
    SDL_GameController* c = pads.front().controller;
    for (const auto& b : kButtons)
        if (SDL_GameControllerGetButton(c, b.button)) s.buttons |= b.bit;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerPulled)
        s.buttons |= kPadLeftTrigger;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerPulled)
        s.buttons |= kPadRightTrigger;
    s.stickX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.stickY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    return s;
}

bool padsLook(uint64_t nowNs) {
    if (!started) return false;
    if (pads.empty()) {
        if (lookedOnce && nowNs - lastLook < kLookEveryNs) return false;
        lastLook = nowNs;
        lookedOnce = true;
    }
    SDL_JoystickUpdate();
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_CONTROLLERAXISMOTION,
                          SDL_CONTROLLERDEVICEREMAPPED) > 0;
}

int padWaitFds(pollfd* fds, int max) {
    int n = 0;
    for (const Pad& p : pads)
        if (p.fd >= 0 && n < max) fds[n++] = pollfd{p.fd, POLLIN, 0};
    return n;
}

uint64_t padLongestSleepNs() {
    const bool blind = std::any_of(pads.begin(), pads.end(), [](const Pad& p) { return p.fd < 0; });
    return blind ? kReadEveryNs : UINT64_MAX;
}

void padFdsHeard(const pollfd* fds, int count) {
    for (int i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        const auto it =
            std::find_if(pads.begin(), pads.end(), [&](const Pad& p) { return p.fd == fds[i].fd; });
        if (it == pads.end()) continue;
        char buffer[1024];
        while (read(it->fd, buffer, sizeof buffer) > 0) {}
        // A device gone or failing stays readable: it is read by time until SDL lets it go.
        if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            close(it->fd);
            it->fd = -1;
        }
    }
}
