// What the machine asks of its host: a table of entries that whoever starts the machine
// hands to machineRun (the product's main hands the SDL2 window of host_sdl.h, the tests
// the scripted host of scripted.h). The machine calls the host only through this table.
// Included by the machine's core, its devices and the hosts; program code does not
// include it.
#pragma once

#include <cstdint>

struct Host {
    // The host's clock in nanoseconds since the host started: the wall clock in the
    // product, a virtual clock in the tests. It never runs backwards.
    uint64_t (*now)();
    // Called at a poll point when nothing is due: return at the deadline (on the host's
    // clock) at the latest, or earlier when input arrived. The real host sleeps; the
    // virtual host jumps its clock to the deadline or to its next scripted input.
    void (*waitUntil)(uint64_t deadline);
    // Called at every poll point: hand every input event due by now() to the machine
    // (keyboardKeyEvent, mouseMotion, mouseButtonsChanged).
    void (*pumpInput)();
    // The display entered a graphics mode (true) or returned to text mode (false).
    void (*displayMode)(bool graphics);
    // A vertical retrace began: the displayed frame may have changed.
    void (*retrace)();
    // The keyboard's LEDs changed (bit 0 Scroll, 1 Num, 2 Caps).
    void (*ledsChanged)(uint8_t leds);
    // A mouse event handler was hooked: the host puts its pointer where the program's
    // cursor starts, the centre of the screen.
    void (*mouseHooked)();
    // The machine is about to return from machineRun (window closed, devices released).
    void (*shutdown)();
    // A virtual clock: the machine powers on with a fixed day counter (0x00012345)
    // instead of the time of day, so that runs repeat exactly.
    bool virtualClock;
};
