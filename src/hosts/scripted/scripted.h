// The scripted host: runs the program entry on a virtual clock with a script of timed
// inputs, and captures standard output, the exit code and frames. Used by the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/common/png_writer.h"
#include "machine/host.h"
#include "machine/machine.h"

// The scripted host's table: its virtual clock, its script and its record.
extern const Host scriptedHost;

// Resets the machine to power-on state on the scripted host (an empty script on its
// virtual clock, from time 0), for tests that call the program's routines directly.
void machineReset(const MachineConfig& cfg, int argc = 0, char** argv = nullptr);

struct ScriptStep {
    enum Kind {
        KeyDown,  // key: set-1 make code, 0xE0xx for extended keys
        KeyUp,
        MouseTo,  // x, y: move the pointer to this screen position (from the centre
                  //       where it starts when the program hooks the driver)
        MouseBy,  // x, y: move the pointer by this many pixels
        Buttons,  // buttons: bit 0 left, bit 1 right
        Capture,  // path: write the displayed frame as PNG (binary PPM for a path ending .ppm)
        Call,     // fn: run a test function at this moment (inspect machine state)
    };
    uint64_t atMs = 0;  // virtual milliseconds since machineRun started
    Kind kind = KeyDown;
    uint16_t key = 0;
    int x = 0, y = 0;
    uint8_t buttons = 0;
    std::string path;
    std::function<void()> fn;
};

struct ScriptedRun {
    MachineConfig config;
    std::vector<std::string> args;               // command-line arguments after the program name
    std::string programPath = "/opt/game/game";  // what paramStr(0) reports
    std::string workDir;                         // current directory of the run ("" = unchanged)
    std::vector<ScriptStep> script;              // in any order; sorted by time before the run
    uint64_t timeLimitMs = 600000;               // virtual time after which Esc is held for good
};

struct RunResult {
    int exitCode = -1;
    std::string output;    // everything written to standard output
    bool crashed = false;  // the child died by a signal
    int signal = 0;
};

// Key names for scripts: "Esc", "Enter", "Space", "Up", "Down", "Left", "Right",
// "GreyUp", "GreyDown", "GreyLeft", "GreyRight", "LShift", "RShift", "Alt", "RAlt",
// "Ctrl", "ScrollLock", "NumLock", "CapsLock", "Pause", "F1".."F12", "A".."Z", "0".."9".
uint16_t keyByName(const std::string& name);

// Runs the program entry in a child process (program state is global) under the scripted
// host and returns what it did. On a POSIX system only (scripted_child.cpp).
RunResult runScripted(const ScriptedRun& run, ProgramEntry entry);

// In the current process (for tests of the platform itself, and for a program that makes
// one run, as on Windows): run a function on the machine with a script, as machineRun
// would run the program entry; its output goes to the process's own.
int runScriptedInProcess(const ScriptedRun& run, ProgramEntry entry);

// What the machine told the scripted host so far in this run (or since the process began,
// for direct tests after machineReset).
struct ScriptedHostRecord {
    uint64_t retraces = 0;     // retrace calls
    int displayModeCalls = 0;  // displayMode calls
    bool graphics = false;     // the last mode reported
    uint8_t leds = 0;          // the last LED byte reported
    int ledChanges = 0;
    int mouseHooks = 0;                 // mouseHooked calls
    int shutdowns = 0;                  // shutdown calls
    int pointerX = 159, pointerY = 99;  // the host's pointer on the screen
};
const ScriptedHostRecord& scriptedHostRecord();
