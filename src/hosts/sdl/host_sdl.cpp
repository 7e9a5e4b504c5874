// The product's host as a table: the SDL2 window that shows the VGA's displayed page, and
// the PC's keyboard and mouse made from the window's events. Only the SDL host's files
// (this one, its key map, its window, its presentation and its events) include SDL.
#include "hosts/sdl/host_sdl.h"

#include <SDL.h>

#include <cstdio>

#include "hosts/sdl/host_sdl_events.h"
#include "hosts/sdl/host_sdl_pad.h"
#include "hosts/sdl/host_sdl_present.h"
#include "hosts/sdl/host_sdl_window.h"
#include "machine/pc.h"

namespace {

bool windowFailed = false;  // it could not be opened: the run goes on without a window

void displayMode(bool graphics) {
    if (!graphics) {
        sdlInputEnds();
        presentForget();
        closeWindow();
        return;
    }
    if (sdlWindow() != nullptr) {
        presentWhole();  // a second mode set: the same window shows the new mode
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
    padsStart();
    presentWhole();
}

void shutdown() {
    sdlInputEnds();
    presentForget();
    padsStop();
    quitVideo();
}

}  // namespace

const Host sdlHost = {sdlNow,         sdlWaitUntil,   sdlPumpInput, displayMode, presentRetrace,
                      sdlLedsChanged, sdlMouseHooked, shutdown,     false};
