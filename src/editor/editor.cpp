// The level editor's main loop: placing, picking and erasing objects, the start, finish and
// bound-corner modes, scrolling from the work area's margin, the buttons of both bars and
// the level stepping with its saves.
#include "editor/editor.h"

#include "editor/editor_help.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "game/collision.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "graphics/lines.h"
#include "graphics/text.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "machine/pc.h"
#include "shell/switches.h"
#include "shell/texts.h"

namespace {

constexpr int16_t kScrollStep = 50;  // pixels per pass while the right button is held
// The scroll margin: columns 0-4 and 316-319, the top five rows and the work area's
// bottom five rows.
constexpr uint16_t kMarginLeft = 5, kMarginRight = 315, kMarginTop = 5, kMarginBottom = 5;
constexpr int32_t kRayLength = 400;  // picking ray from the cursor, down and right
constexpr int16_t kCornerGap = 100;  // a corner set past the other one pushes it this far
constexpr uint16_t kLowestMarginMarkRow = 200;  // the margin counts only above this row
constexpr int kLastLevel = 10;
constexpr uint8_t kRasterXor = 24, kRasterReplace = 0;
constexpr uint8_t kInkMarkErase = 8, kInkAfterMark = 3;

uint16_t cursorX() { return uint16_t(mouseX()); }
uint16_t cursorY() { return uint16_t(mouseY()); }

bool inWorkArea() { return cursorY() <= uint16_t(viewBottom); }

bool inScrollMargin() {
    uint16_t x = cursorX(), y = cursorY();
    return x < kMarginLeft || x > kMarginRight || y < kMarginTop ||
           y > uint16_t(viewBottom - kMarginBottom);
}

bool rightHeld() { return (mouseButtons() & 2) != 0; }
bool leftHeld() { return (mouseButtons() & 1) != 0; }

// The image an object is drawn and picked with, or -1 when its kind has none.
int32_t objectImage(const PlacedObject& o) { return kindImage(o.kind, 0); }

bool loadedImage(int32_t image) { return image >= 0 && image < imageCount(); }

// The XOR ghost of trackCursor: the image's outline, or its box when it has none. Drawing
// it a second time removes it.
void drawGhost(int16_t x, int16_t y, int32_t image) {
    setRasterOp(kRasterXor);
    if (loadedImage(image)) {
        uint16_t n = uint16_t(image);
        if (imageHasOutline(n)) {
            drawOutline(x, y, n);
        } else {
            int16_t x2 = int16_t(x + imageWidth(n)), y2 = int16_t(y + imageHeight(n));
            drawLine(x, y, x2, y);
            drawLine(x2, y, x2, y2);
            drawLine(x, y2, x2, y2);
            drawLine(x, y, x, y2);
        }
    }
    setRasterOp(kRasterReplace);
}

bool marginMarkWanted() { return cursorY() < kLowestMarginMarkRow && inScrollMargin(); }

void drawMarginMark() {
    hideMouseCursor();
    drawText(0, int16_t(viewBottom + 16), "m");
    showMouseCursor();
}

void eraseMarginMark() {
    setInk(kInkMarkErase);
    drawMarginMark();
    setInk(kInkAfterMark);
    marginMarkShown = false;
}

void takeClicks() {
    rightClick = takeRightRelease();
    leftClick = takeLeftRelease();
}

// Right click in the work area: select the object under the cursor, or erase it when it
// was already the selected one.
void pickObject() {
    lastSelection = uint16_t(selection);
    selection = -1;
    const int32_t mx = int16_t(cursorX()), my = int16_t(cursorY());
    const int live = liveObjectCount();
    for (int i = 0; i < live; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        int32_t image = objectImage(o);
        if (!loadedImage(image) || !imageHasOutline(uint16_t(image))) continue;
        int16_t ox = int16_t(o.x - editScrollX), oy = int16_t(o.y - editScrollY);
        if (outlineCrossings(mx, my, mx + kRayLength, my + kRayLength, ox, oy, uint16_t(image)) &
            1) {
            selection = int16_t(i);
        }
    }
    for (int i = 0; i < live; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        int32_t image = objectImage(o);
        if (!loadedImage(image) || imageHasOutline(uint16_t(image))) continue;
        int32_t ox = int16_t(o.x - editScrollX), oy = int16_t(o.y - editScrollY);
        if (ox < mx && mx < ox + imageWidth(uint16_t(image)) && oy < my &&
            my < oy + imageHeight(uint16_t(image))) {
            selection = int16_t(i);
        }
    }
    if (uint16_t(selection) == lastSelection) {
        if (selection >= 0) removeObject(uint16_t(selection));
        lastSelection = kNoSelection;
        selection = -1;
    }
    if (selection >= 0) {
        selectedX = currentLevel.objects[selection].x;
        selectedY = currentLevel.objects[selection].y;
    }
}

// Left click in the work area: carry out the armed mode at the cursor's tip.
void clickWorkArea() {
    LevelRecord& lv = currentLevel;
    int16_t wx = int16_t(editScrollX + int16_t(cursorX()));
    int16_t wy = int16_t(editScrollY + int16_t(cursorY()));
    if (selection == -1 && lv.objectCount < kMaxObjects) {
        PlacedObject& o = lv.objects[lv.objectCount];
        o.kind = currentKind;
        o.image = uint16_t(kindImage(currentKind, 0));
        o.x = wx;
        o.y = wy;
        lv.objectCount++;
    }
    if (selection == -2) {
        lv.startX = wx;
        lv.startY = wy;
        selection = -1;
    }
    if (selection == -3) {
        lv.finishX = wx;
        lv.finishY = wy;
        selection = -1;
    }
    if (selection == -4) {
        lv.boundLeft = wx;
        lv.boundTop = wy;
        if (lv.boundLeft > lv.boundRight) lv.boundRight = int16_t(lv.boundLeft + kCornerGap);
        if (lv.boundTop > lv.boundBottom) lv.boundBottom = int16_t(lv.boundTop + kCornerGap);
        selection = -1;
    }
    if (selection == -5) {
        lv.boundRight = wx;
        lv.boundBottom = wy;
        if (lv.boundLeft > lv.boundRight) lv.boundLeft = int16_t(lv.boundRight - kCornerGap);
        if (lv.boundTop > lv.boundBottom) lv.boundTop = int16_t(lv.boundBottom - kCornerGap);
        selection = -1;
    }
}

// Saves the level being edited; a failure is shown in the bar until a save succeeds.
bool saveEditedLevel() {
    saveFailed = !saveLevel(uint8_t(editLevel));
    return !saveFailed;
}

// Left click: the buttons of the bar shown when the click came.
void clickButtons() {
    if (mainBar) {
        if (mouseOnButton(kButtonHelp)) {
            showHelp();
            leftClick = false;
            rightClick = false;
            return;
        }
        // The next level only once this one is saved: after a failed save the work stays on
        // the screen, and the next click tries again.
        if (mouseOnButton(kButtonLevel) && saveEditedLevel()) {
            editLevel = editLevel >= kLastLevel ? 0 : uint16_t(editLevel + 1);
            readLevel(uint8_t(editLevel), RunMode::editor);
            selection = -1;
        }
        if (mouseOnButton(kButtonFinish)) selection = -3;
        if (mouseOnButton(kButtonStart)) selection = -2;
        if (mouseOnButton(kButtonObject)) {
            currentKind = currentKind >= kKindCount - 1 ? 0 : uint8_t(currentKind + 1);
        }
        if (mouseOnButton(kButtonDelete) && selection != -1 && selection != -2 && selection != -3) {
            if (selection >= 0) removeObject(uint16_t(selection));
            selection = -1;
        }
        if (mouseOnButton(kButtonBars)) mainBar = false;
    } else {
        if (mouseOnButton(kButtonBars)) mainBar = true;
        if (mouseOnButton(kButtonUpLeft)) selection = -4;
        if (mouseOnButton(kButtonDownRight)) selection = -5;
    }
}

// The wait of one pass: ghosts follow the cursor until a click, a typed character, Esc, or
// the right button held in the scroll margin.
void waitForEvent() {
    for (;;) {
        // trackCursor waits at its own poll points; only the bar's wait needs one here.
        bool polled = true;
        if (inWorkArea() && selection <= -1 && selection >= -5) {
            int32_t ghost = -1;
            if (selection == -3) ghost = heroImages[kFinishMarker];
            if (selection == -2) ghost = heroImages[kHeroWalkRight];
            if (selection == -1) ghost = kindImage(currentKind, 0);
            trackCursor(mouseX(), mouseY(), ghost);
        } else if (selection <= -1 && selection >= -5) {
            takeClicks();
            polled = false;
        }
        if (selection >= 0) {
            trackCursor(int16_t(selectedX - editScrollX), int16_t(selectedY - editScrollY),
                        objectImage(currentLevel.objects[selection]));
        }
        if (leftHeld() && !pressDrawn) {
            pressDrawn = true;
            drawEditorScreen(true);
        }
        if (rightClick || leftClick || keyCharWaiting() || escHeld()) return;
        if (cursorY() < kLowestMarginMarkRow && rightHeld() && inScrollMargin()) return;
        if (!polled) userWaitPass();
    }
}

}  // namespace

void trackCursor(int16_t x, int16_t y, int32_t image) {
    hideMouseCursor();
    const int16_t x0 = mouseX(), y0 = mouseY();
    drawGhost(x, y, image);
    showMouseCursor();
    marginScrolled = false;
    for (;;) {
        if (marginMarkWanted()) {
            if (!marginMarkShown) {
                drawMarginMark();
                marginMarkShown = true;
            }
        } else if (marginMarkShown) {
            eraseMarginMark();
        }
        takeClicks();
        if (mouseX() != x0 || mouseY() != y0 || leftClick || rightClick || keyCharWaiting() ||
            escHeld()) {
            break;
        }
        if (inWorkArea() && rightHeld() && inScrollMargin()) break;
        if (!inWorkArea() && leftHeld() && pressWakes) break;
        userWaitPass();
    }
    if (marginMarkShown) eraseMarginMark();
    hideMouseCursor();
    drawGhost(x, y, image);
    showMouseCursor();
    marginScrolled = false;
}

bool runEditor() {
    readLevel(0, RunMode::editor);
    // From here on a termination signal ends the editor as closing the window does: the
    // level on the screen is saved, and the program ends in order.
    signalsHoldEsc(true);
    showPage(1);
    editLevel = 0;
    editScrollX = 0;
    editScrollY = 0;
    currentKind = 0;
    selection = -1;
    lastSelection = kNoSelection;
    mainBar = true;
    editPage = 0;
    leftClick = rightClick = false;
    pressWakes = false;
    saveFailed = false;
    helpFirst = true;

    for (;;) {
        pressDrawn = false;
        drawEditorScreen(false);
        if (leftClick || rightClick) pressWakes = true;
        leftClick = rightClick = false;

        waitForEvent();
        while (keyCharWaiting()) readKeyChar();

        marginScrolled = false;
        if ((rightClick || rightHeld()) && inWorkArea()) {
            if (!rightClick) {
                uint16_t x = cursorX(), y = cursorY();
                if (x < kMarginLeft) editScrollX = int16_t(editScrollX - kScrollStep);
                if (x > kMarginRight) editScrollX = int16_t(editScrollX + kScrollStep);
                if (y < kMarginTop) editScrollY = int16_t(editScrollY - kScrollStep);
                if (y > uint16_t(viewBottom - kMarginBottom)) {
                    editScrollY = int16_t(editScrollY + kScrollStep);
                }
            }
            if (inScrollMargin()) marginScrolled = true;
        }

        if (rightClick && inWorkArea() && !marginScrolled) pickObject();
        if (leftClick && inWorkArea()) clickWorkArea();
        if (leftClick) clickButtons();
        if (leftClick && inWorkArea() && selection >= 0) selection = -1;

        if (escHeld() || (leftClick && mouseOnButton(kButtonExit))) break;
    }

    const int live = liveObjectCount();
    for (int i = 0; i < live; ++i) {
        PlacedObject& o = currentLevel.objects[i];
        int32_t image = objectImage(o);
        if (image >= 0) o.image = uint16_t(image);
    }
    return saveEditedLevel();
}
