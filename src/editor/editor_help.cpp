// The editor's help pages: the keyboard mouse and the mouse buttons on the first page, the
// buttons of both bars on the second, each with a "MORE" or "DONE" button at the bottom.
#include "editor/editor_help.h"

#include <string>

#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "game/level.h"
#include "graphics/library.h"
#include "graphics/lines.h"
#include "graphics/text.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "machine/pc.h"
#include "shell/switches.h"

bool helpFirst = true;

namespace {

constexpr uint8_t kInkHeading = 12, kInkText = 7, kInkKeys = 10, kInkRule = 9, kInkButton = 3;
// The last lines of a page are shown only where the screen reaches below this row.
constexpr int16_t kTallScreenRow = 210;
constexpr int16_t kButtonX = 130, kButtonY = 15;  // y from viewBottom
// A held Esc without a typed character (the window being closed) ends a page after this
// many standard ticks, about half a second: long enough that an Esc tapped on the first
// page still leaves the second one on the screen.
constexpr uint16_t kEscHoldTicks = 10;

struct HelpLine {
    int16_t y, x;
    uint8_t ink;
    const char* text;
};

const HelpLine kFirstPage[] = {
    {1, 120, kInkHeading, "HELP SCREEN"},
    {12, 1, kInkText, "Use Scroll Lock key to switch to keyboard mouse control."},
    {24, 1, kInkText, "Usage next keys when the scroll lock light appears:"},
    {36, 20, kInkKeys, "Arrows - move mouse cursor"},
    {48, 20, kInkKeys, "Spacebar - the same as left mouse button"},
    {60, 20, kInkKeys, "Right alt - the same as right mouse button"},
};
// Below the rules.
const HelpLine kFirstPageLower[] = {
    {84, 30, kInkHeading, "Usage of mouse buttons when cursor in work area:"},
    {96, 15, kInkText, "Left mouse button - put object to the screen."},
    {108, 15, kInkText, "Right mouse button - select object under cursor."},
    {120, 15, kInkText, "Right mouse button on selected object - erase this object."},
    {136, 30, kInkHeading, "Usage of mouse buttons when cursor in buttons area:"},
    {148, 1, kInkText, "Left mouse button - push button under mouse cursor."},
};
const HelpLine kFirstPageTall[] = {
    {165, 1, kInkText, "Push \"MORE\" button to read instructions about buttons."},
    {177, 1, kInkText, "I call all buttons in the bottom \"buttons screen\"."},
    {189, 1, kInkText, "Everything upper is the work area."},
};
const int16_t kFirstPageRules[] = {80, 137, 0, 165};

const HelpLine kSecondPage[] = {
    {1, 110, kInkHeading, "BUTTONS SCREEN"},
    {12, 30, kInkHeading, "Buttons of the main bar:"},
    {24, 15, kInkKeys, "LEVEL - save this level, then edit the next one."},
    {36, 15, kInkKeys, "OBJECT: - choose the kind that the left button puts."},
    {48, 15, kInkKeys, "DELETE - erase the selected object."},
    {60, 15, kInkKeys, "START, FINISH - next left click puts that marker."},
    {72, 15, kInkKeys, "HELP - these two pages.    EXIT - save and leave."},
    {84, 15, kInkKeys, "** - show the corner buttons, and back again."},
};
const HelpLine kSecondPageLower[] = {
    {100, 30, kInkHeading, "Buttons of the corner bar:"},
    {112, 15, kInkText, "UP LEFT - next left click sets the upper left corner"},
    {124, 15, kInkText, "DOWN RIGHT - the same for the lower right corner"},
    {136, 15, kInkText, "of the level's bounds (the frame around the level)."},
    {148, 1, kInkText, "EXIT still works at its place while the corner bar is shown."},
};
const HelpLine kSecondPageTall[] = {
    {165, 1, kInkText, "Hold the right button at an edge to scroll the work area;"},
    {177, 1, kInkText, "a small \"m\" in the buttons screen shows the edge band."},
    {189, 1, kInkText, "LEVEL, EXIT and the Esc key save the level being edited."},
};
const int16_t kSecondPageRules[] = {98, 0, 165};

template <size_t N>
void drawLines(const HelpLine (&lines)[N]) {
    for (const HelpLine& l : lines) {
        setInk(l.ink);
        drawText(l.x, l.y, l.text);
    }
}

template <size_t N>
void drawRules(const int16_t (&rows)[N]) {
    setInk(kInkRule);
    for (int16_t y : rows) drawLine(0, y, 319, y);
}

bool tallScreen() { return screenBottom > kTallScreenRow; }

// Esc held without a character for about half a second.
class EscHold {
public:
    bool over() {
        if (!escHeld()) {
            held_ = false;
            return false;
        }
        if (!held_) {
            held_ = true;
            since_ = standardTicks();
        }
        return uint16_t(standardTicks() - since_) >= kEscHoldTicks;
    }

private:
    bool held_ = false;
    uint16_t since_ = 0;
};

// One page: its text, the title line, and its button until a click on it or a key.
void showHelpPage() {
    hideMouseCursor();
    selectDrawPage(editPage);
    clearPage(editPage, levelBackColour);
    if (helpFirst) {
        drawHelpScreen();
    } else {
        drawHelpPage2();
    }
    const std::string label = helpFirst ? "MORE" : "DONE";
    helpFirst = !helpFirst;
    setInk(kInkButton);
    drawTitleLine(1, int16_t(viewBottom + 27));
    showPage(editPage);
    while (keyCharWaiting()) readKeyChar();

    const int16_t x1 = kButtonX, y1 = int16_t(viewBottom + kButtonY);
    const int16_t x2 = int16_t(textWidth(label) + kButtonX + 7),
                  y2 = int16_t(viewBottom + kButtonY + 15);
    EscHold esc;
    while (!keyCharWaiting() && !esc.over()) {
        bool held = (mouseButtons() & 1) != 0;
        setInk(kInkButton);
        drawButton(x1, y1, 0, 0, label, !(held && mouseInRect(x1, y1, x2, y2)));
        showMouseCursor();
        uint8_t b0 = mouseButtons();
        do {
            pollPoint();
            leftClick = takeLeftRelease();
        } while (!leftClick && !keyCharWaiting() && mouseButtons() == b0 && !esc.over());
        hideMouseCursor();
        if (leftClick && mouseInRect(x1, y1, x2, y2)) break;
    }
    while (keyCharWaiting()) readKeyChar();
    leftClick = false;
    rightClick = false;
    editPage = uint8_t(1 - editPage);
    showMouseCursor();
}

}  // namespace

void drawHelpScreen() {
    drawLines(kFirstPage);
    drawRules(kFirstPageRules);
    drawLines(kFirstPageLower);
    if (tallScreen()) drawLines(kFirstPageTall);
}

void drawHelpPage2() {
    drawLines(kSecondPage);
    drawRules(kSecondPageRules);
    drawLines(kSecondPageLower);
    if (tallScreen()) drawLines(kSecondPageTall);
}

void showHelp() {
    do { showHelpPage(); } while (!helpFirst);
}
