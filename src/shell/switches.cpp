// Command-line switches: single letters taken from the second character of each argument.
#include "shell/switches.h"

#include <string>

#include "machine/pc.h"
#include "product.h"

bool editorMode = false;
bool outlineMode = false;
bool mode200 = false;
bool useBackground = true;
bool noBackground = false;
bool showFps = false;
bool helpRequested = false;
uint8_t frameDelay = 0;
int16_t viewBottom = 190;
int16_t screenBottom = 239;

namespace {

// The help text, one entry per printed line.
const char* const kHelpLines[19] = {
    "",
    "",
    "There is no detected bugs, but here few options that can help you.",
    "",
    "-e   Run game editor instead of the game.",
    "-z   Use fast graphic output (lines objects instead of raster images).",
    "-f   Use 320x200x256 graphic mode instead of 320x240x256 mode.",
    "-n   Do not output background.",
    "-l   Use a picture of lake instead of the scrolling background.",
    "-0   Use this if flikers appears (DELAY 0.01 instead of the wait retrace)",
    "-1   Use this if flikers appears (DELAY 0.02 instead of the wait retrace)",
    "-9   Use this if flikers appears (DELAY 0.1 instead of the wait retrace)",
    "-v   Output FPS (frames per second) constant in right down corner of the screen",
    "-h   Output something you read to the screen.",
    "",
    "",
    "This game work good even on 386 computers.",
    "For slow computers:          GAME -Z -F -N",
    "",
};

// Takes the bare character, without its dash. Apart from the digits, a switch only moves its flags
// one way, so repeating or reordering switches changes nothing.
void applySwitch(char c) {
    // Folding to capitals lets one case label serve both forms; digits and '?' pass through
    // unchanged.
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    switch (c) {
    case 'L': useBackground = false; break;
    case 'E': editorMode = true; break;
    case 'Z': outlineMode = true; break;
    case 'H':
    case '?': helpRequested = true; break;
    case 'F': mode200 = true; break;
    case 'N':
        noBackground = true;
        useBackground = false;
        break;
    case 'V': showFps = true; break;
    // Unknown characters are ignored without a message. A mistyped long option such as "--hlep"
    // arrives here as '-' and does nothing.
    default:
        // The added 1 keeps 0 free to mean that no digit was given: '0' stores 1, '9' stores 10.
        if (c >= '0' && c <= '9') frameDelay = uint8_t(c - '0' + 1);
        break;
    }
}

}  // namespace

// Scans the whole command line before acting on it, so the position of a help or version request
// does not matter.
void readSwitches() {
    bool versionRequested = false;
    for (int i = 1; i <= paramCount(); ++i) {
        std::string arg = paramStr(i);
        if (arg.size() > 255) arg.resize(255);
        // The two long options of a Linux command, whole; the first character of any other
        // argument is never looked at, and one of one character selects nothing.
        if (arg == "--help")
            helpRequested = true;
        else if (arg == "--version")
            versionRequested = true;
        else if (arg.size() >= 2)
            applySwitch(arg[1]);
    }
    // Tested before the version request, so help wins when both are given.
    if (helpRequested) {
        for (const char* line : kHelpLines) consoleWriteLine(line);
        dosExit(0);
    }
    if (versionRequested) {
        consoleWriteLine(std::string(kProductName) + " " + kProductVersion);
        dosExit(0);
    }
    // Rows count from 0, so 200 rows end at 199. The area below the view shrinks from 49 rows (191
    // to 239) to 40 (160 to 199).
    if (mode200) {
        viewBottom = 159;
        screenBottom = 199;
    }
}
