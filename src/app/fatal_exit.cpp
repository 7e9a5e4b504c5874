// The exit procedure that gives the machine back on every end but the normal one.
#include "app/fatal_exit.h"

#include "background/background.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/timer.h"

ExitProcedure rememberedExitProc = nullptr;

namespace {

// Gives the machine back without a word. A console write that fails while the handler
// prints (standard output closed, the terminal or the reader of a pipe gone) starts a new
// termination, which finds this procedure at the head of the chain: the handlers and the
// extended memory are still given back, and the program still ends with code 1.
void restoreQuietly() {
    setExitProc(rememberedExitProc);
    doneMouse();
    removeKeyboard();
    removeTimer();
    freeBackground();
    dosExit(1);
}

}  // namespace

void fatalExitHandler() {
    // Put the predecessor back first: the handler runs at most once, and a failure inside
    // it ends through the procedures installed before it.
    setExitProc(rememberedExitProc);
    graphicsShutdown();  // text mode and the saved text screen, so the block can be read
    unloadImages();
    setExitProc(restoreQuietly);  // only while the block is written
    consoleWriteLine("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
    consoleWriteLine("Error while running this program.");
    consoleWriteLine("Trying to terminate this program...");
    consoleWrite("Mouse..");
    doneMouse();
    consoleWrite("Keyboard..");
    removeKeyboard();
    consoleWrite("Timer..");
    removeTimer();
    consoleWrite("Himem..");
    freeBackground();
    consoleWriteLine("");
    consoleWriteLine("Use GAME /H for bug fix help.");
    setExitProc(rememberedExitProc);
    dosExit(1);
}
