// The program's entry: start-up, the console report, the game or the editor, shutdown.
#include "app/program.h"

#include <string>

#include "app/fatal_exit.h"
#include "background/background.h"
#include "editor/editor.h"
#include "game/game_loop.h"
#include "game/level.h"
#include "game/sprites.h"
#include "graphics/draw.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "machine/pc.h"
#include "shell/switches.h"
#include "shell/texts.h"

const char* const kStartCredits[2] = {
    "A game and level editor made by the project team.",
    "See README.md of this project for contact and bug reports.",
};

const char* const kEndCredits[3] = {
    "Photographs and backgrounds: made by the project team for this game.",
    "Pictures and sprites: drawn by the project team.",
    "Program: written by the project team.",
};

namespace {

constexpr uint32_t kNeededMemory = 233000;  // bytes of DOS memory the image files need
constexpr uint8_t kLakeImage = 4;           // the lake picture in "sky.kvt"

// The result of the latest background or image-file load.
uint8_t loadResult = 0;

void loadScrollingBackground() {
    if (!useBackground) return;
    loadResult = loadBackground("beer.ibg");
    if (loadResult == 0) return;
    std::string message;
    backgroundErrorText(loadResult, message);
    consoleWriteLine("Cannot load scrolling background! (IBG file)");
    consoleWriteLine("ERROR:  " + message);
    consoleWriteLine("");
    useBackground = false;
}

void testMemory() {
    if (paramCount() >= 1 && paramStr(1) == "-m") return;
    uint32_t free = freeDosMemory();
    if (free >= kNeededMemory) return;
    consoleWriteLine("Not enough memory.");
    consoleWrite("This program need ");
    consoleWrite(longToText(int32_t((kNeededMemory - free) / 1024 + 1)));
    consoleWriteLine(" KBs more of memory.");
    dosExit(1);
}

// Page 2 gets the lake picture that the game copies into every frame.
void loadLakePicture() {
    if (useBackground || noBackground) return;
    loadResult = loadImageFile("sky.kvt");
    if (loadResult != 0) return;
    selectDrawPage(2);
    setTransparentKey(0);
    setClip(319, viewBottom);
    // A file with fewer images has no lake picture: page 2 keeps the fill colour.
    if (const uint8_t* bits = imageBits(kLakeImage)) drawImage(0, 0, bits);
    setTransparentKey(255);
    unloadImages();
}

void loadImageFiles() {
    loadResult = 0;
    for (const char* name : kGameImageFiles) {
        loadResult = loadImageFile(name);
        if (loadResult != 0) break;
    }
    if (!useBackground && !noBackground && loadResult == 0) loadResult = loadFilePalette("sky.kvt");
}

[[noreturn]] void closingSequence(uint8_t code = 0) {
    freeWorkBuffer();
    unloadImages();
    freeBackground();
    consoleWriteLine("");
    for (const char* line : kEndCredits) consoleWriteLine(line);
    consoleWriteLine("");
    consoleWriteLine("Thanx for playing this game.");
    consoleWriteLine("***************************** " + paramStr(0) + " terminated.");
    setExitProc(rememberedExitProc);
    dosExit(code);
}

}  // namespace

// DOS cannot hand out 0xFFFF paragraphs (about 1 MB) from conventional memory; the failed
// request reports the largest block it could.
uint32_t freeDosMemory() {
    DosAllocResult r = dosAllocate(0xFFFF);
    if (r.ok) {
        dosFreeBlock(r.segment);
        return uint32_t(0xFFFF) * 16;
    }
    return uint32_t(r.largest) * 16;
}

int programMain() {
    graphicsInit();
    keyboardStartup();
    frameCount = 0;
    readSwitches();

    // One editor per level file: a second one ends here, before it shows or writes anything.
    if (editorMode && !holdLevelFile()) {
        consoleWriteLine("Level file GAME.LVL is being edited by another program.");
        dosExit(1);
    }

    rememberedExitProc = getExitProc();
    setExitProc(fatalExitHandler);

    consoleWriteLine("");
    consoleWriteLine("***************************** " + paramStr(0) + " executed");
    consoleWriteLine("Use -h switch for bug fix help.");
    consoleWriteLine("");
    consoleWriteLine("");
    for (const char* line : kStartCredits) consoleWriteLine(line);
    consoleWriteLine("");
    if (editorMode && levelFileTooLong()) {
        consoleWriteLine(
            "Level file GAME.LVL holds more than 256 levels: levels past 255 are "
            "ignored and kept in GAME.BAK.");
    }

    loadScrollingBackground();

    setWorkBufferSize(65000);
    if (!allocWorkBuffer()) {
        consoleWriteLine("ERROR: not enough memory");
        closingSequence();
    }
    consoleWriteLine("Allocated memory block in heap (28KBs)");

    testMemory();

    consoleWrite("Loading KVT files... ");
    saveTextScreen();
    if (mode200)
        enterMode200();
    else
        enterMode240();
    clearVideoMemory(levelBackColour);

    loadLakePicture();
    loadImageFiles();
    findImagesByName();

    if (loadResult != 0) {
        setBiosMode(3);
        restoreTextScreen();
        consoleWriteLine(" - ERROR (not enough memory)!");
        consoleWriteLine("ERROR: " + imageLoadMessage(loadResult));
        closingSequence();
    }

    buildColourRamp();
    applyFilePalette();
    if (useBackground) setBackgroundPalette();

    installTimer();
    initMouse();
    showMouseCursor();
    installKeyboard();

    // The editor's last save: whether the level on its screen is in the level file.
    bool levelSaved = true;
    if (editorMode) levelSaved = runEditor();

    // Let go of the Esc press that ended the editor before the keyboard handler goes.
    while (escHeld() && mouseButtons() == 0) pollPoint();

    hideMouseCursor();
    doneMouse();

    if (!editorMode) runGame();
    removeTimer();
    removeKeyboard();
    graphicsShutdown();
    restoreTextScreen();
    consoleWriteLine(" - OK");
    if (!levelSaved) {
        consoleWriteLine("ERROR: Cannot save level file GAME.LVL");
        closingSequence(1);
    }
    closingSequence();
}
