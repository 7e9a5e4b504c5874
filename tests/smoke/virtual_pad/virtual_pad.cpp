// The game in its window, as the product runs it, with a game controller that a test
// script works: SDL's virtual controller lives inside the process, so this program plugs
// one in, presses its buttons and moves its stick as lines read from a named pipe say,
// from a thread of its own, while the window host does the rest exactly as in the product.
//
//   virtual_pad PIPE [switches of the game...]
//
// Lines of PIPE: "plug", "unplug", "press NAME", "release NAME" (NAME: a b x y back start
// up down left right), "stick X Y" (-32768 .. 32767, y down).
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "hosts/sdl/host_sdl.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "os/posix/posix_os.h"

namespace {

std::mutex padLock;  // the script's steps and the end of SDL never meet
bool ended = false;
int padIndex = -1;
SDL_Joystick* pad = nullptr;

constexpr struct {
    const char* name;
    SDL_GameControllerButton button;
} kButtons[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

void plug() {
    if (pad != nullptr) return;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Brumlet test pad";
    padIndex = SDL_JoystickAttachVirtualEx(&desc);
    // The controller's state is set through a joystick of its own; the host opens its own.
    if (padIndex >= 0) pad = SDL_JoystickOpen(padIndex);
    if (pad == nullptr) std::fprintf(stderr, "virtual_pad: no pad: %s\n", SDL_GetError());
}

void unplug() {
    if (pad == nullptr) return;
    SDL_JoystickClose(pad);
    pad = nullptr;
    SDL_JoystickDetachVirtual(padIndex);
}

void step(const std::string& line) {
    char word[16] = {}, name[16] = {};
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), "%15s", word) != 1) return;
    if (std::strcmp(word, "plug") == 0) return plug();
    if (std::strcmp(word, "unplug") == 0) return unplug();
    if (pad == nullptr) return;
    if (std::strcmp(word, "stick") == 0 && std::sscanf(line.c_str(), "%*s %d %d", &x, &y) == 2) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, Sint16(x));
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, Sint16(y));
        return;
    }
    const bool press = std::strcmp(word, "press") == 0;
    if ((!press && std::strcmp(word, "release") != 0) ||
        std::sscanf(line.c_str(), "%*s %15s", name) != 1)
        return;
    for (const auto& b : kButtons)
        if (std::strcmp(name, b.name) == 0)
            SDL_JoystickSetVirtualButton(pad, b.button, press ? SDL_PRESSED : SDL_RELEASED);
}

void readScript(std::string path) {
    FILE* in = std::fopen(path.c_str(), "r");
    if (in == nullptr) return;
    char line[128];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::lock_guard<std::mutex> hold(padLock);
        if (ended) break;
        step(line);
    }
    std::fclose(in);
}

// The product's host, but SDL ends only after the script's last step.
Host host;
void shutdown() {
    {
        std::lock_guard<std::mutex> hold(padLock);
        ended = true;
        unplug();
    }
    sdlHost.shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: virtual_pad PIPE [switches...]\n");
        return 2;
    }
    // As the window host does before SDL starts: the machine takes the signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "virtual_pad: %s\n", SDL_GetError());
        return 2;
    }
    std::thread(readScript, std::string(argv[1])).detach();
    host = sdlHost;
    host.shutdown = shutdown;
    std::vector<char*> args = {argv[0]};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    return machineRun(host, posixOs, MachineConfig{}, int(args.size()) - 1, args.data(),
                      programMain);
}
