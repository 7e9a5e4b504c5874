// The editor's screen: the work area with the level's objects, markers and bounds, the bar
// of bevelled buttons with the status texts, and the pressed look of a held button.
#include "editor/editor_screen.h"

#include "editor/editor_state.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "graphics/draw.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "graphics/lines.h"
#include "graphics/text.h"
#include "input/mouse.h"
#include "shell/switches.h"
#include "shell/texts.h"

const char* const kEditorTitle = "Level editor of this project's game, made by its team, 2026";

namespace {

// Ink numbers of the bar.
constexpr uint8_t kInkBounds = 12;       // bounds rectangle and status texts
constexpr uint8_t kInkLabel = 9;         // button labels
constexpr uint8_t kInkCorner = 10;       // corner label at rest
constexpr uint8_t kInkCornerArmed = 11;  // corner label while a corner mode is armed
constexpr uint8_t kInkLight = 15;        // bevel, lit side
constexpr uint8_t kInkDark = 7;          // bevel, shaded side
constexpr uint8_t kInkTitle = 3;         // title line and the ink left in force
constexpr uint8_t kInkSaveFailed = 17;   // the title line's failed-save text: bright red

// Six bevel lines; light is the ink of top and left, dark that of bottom and right.
void drawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t light, uint8_t dark) {
    uint16_t saved = getColourPair();
    setInk(light);
    drawLine(x1 + 1, y1 + 1, x2 - 1, y1 + 1);
    drawLine(x1 + 1, y1 + 2, x1 + 1, y2 - 2);
    setInk(dark);
    drawLine(x1 + 1, y2 - 1, x2 - 1, y2 - 1);
    drawLine(x1 + 2, y2 - 2, x2 - 3, y2 - 2);
    drawLine(x2 - 1, y1 + 1, x2 - 1, y2 - 2);
    drawLine(x2 - 2, y1 + 2, x2 - 2, y2 - 1);
    setColourPair(saved);
}

// Draws an image at a work-area position, as its outline with -z. Images that do not exist
// (an object kind a damaged level file names, no image files loaded) are left out.
void drawWorkImage(int16_t x, int16_t y, int32_t image) {
    if (image < 0 || image >= imageCount()) return;
    if (outlineMode) {
        drawOutline(x, y, uint16_t(image));
    } else if (const uint8_t* bits = imageBits(uint16_t(image))) {
        drawImage(x, y, bits);
    }
}

void drawBarButton(const EditorButton& b, bool pressedLook) {
    int16_t vb = viewBottom;
    bool raised = true;
    if (pressedLook) {
        EditorRect r = buttonPressRect(b);
        raised = !mouseInRect(r.x1, r.y1, r.x2, r.y2);
    }
    drawButton(b.x, int16_t(vb + b.y), 0, b.h, b.label, raised);
}

}  // namespace

// The bar's buttons. y offsets are from viewBottom; a rectangle's right edge is the label's
// textWidth plus x2. The click rectangles of LEVEL, OBJECT:, DELETE and UP LEFT end seven
// pixels short of their pressed-look rectangles, and the pressed look of UP LEFT is that
// shorter one too.
const EditorButton kButtonExit = {"EXIT", 10, 16, 15, {10, 16, 17, 31}, {10, 16, 17, 31}};
const EditorButton kButtonFinish = {"FINISH", 265, 16, 15, {265, 16, 272, 31}, {265, 16, 272, 31}};
const EditorButton kButtonStart = {"START", 215, 15, 15, {215, 15, 222, 30}, {215, 15, 222, 30}};
const EditorButton kButtonHelp = {"HELP", 170, 15, 15, {170, 15, 177, 30}, {170, 15, 177, 30}};
const EditorButton kButtonLevel = {"LEVEL", 1, 1, 15, {1, 1, 8, 16}, {1, 1, 1, 16}};
const EditorButton kButtonObject = {"OBJECT:", 80, 1, 15, {80, 1, 87, 16}, {80, 1, 80, 16}};
const EditorButton kButtonDelete = {"DELETE", 260, 1, 15, {260, 1, 267, 16}, {260, 1, 260, 16}};
const EditorButton kButtonUpLeft = {"UP LEFT", 1, 1, 15, {1, 1, 1, 16}, {1, 1, 1, 16}};
const EditorButton kButtonDownRight = {"DOWN RIGHT",     120, 1, 15, {120, 1, 127, 16},
                                       {120, 1, 127, 16}};
const EditorButton kButtonBars = {"**", 240, 1, 13, {240, 1, 247, 13}, {240, 1, 247, 13}};

static EditorRect placeRect(const EditorButton& b, const EditorRectOffsets& o) {
    int16_t tw = int16_t(textWidth(b.label));
    return EditorRect{o.x1, int16_t(viewBottom + o.y1), int16_t(tw + o.x2),
                      int16_t(viewBottom + o.y2)};
}

EditorRect buttonPressRect(const EditorButton& b) { return placeRect(b, b.press); }
EditorRect buttonClickRect(const EditorButton& b) { return placeRect(b, b.click); }

bool mouseOnButton(const EditorButton& b) {
    EditorRect r = buttonClickRect(b);
    return mouseInRect(r.x1, r.y1, r.x2, r.y2);
}

std::string kindName(uint8_t kind) {
    const ObjectKindRow* row = kindRow(kind);
    return row ? row->label : "";
}

std::string cornerLabel() {
    if (selection == -4) return "<corner!!!";
    if (selection == -5) return "!!!corner>";
    return "<corners>";
}

void drawRaisedFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    drawFrame(x1, y1, x2, y2, kInkLight, kInkDark);
}

void drawSunkenFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    drawFrame(x1, y1, x2, y2, kInkDark, kInkLight);
}

void drawButton(int16_t x, int16_t y, int16_t w, int16_t h, const std::string& label, bool raised) {
    uint8_t key = getTransparentKey();
    setTransparentKey(0);
    setPaper(0);  // text on a see-through background; the paper is not put back
    if (w == 0) w = int16_t(textWidth(label));
    drawText(int16_t(x + 2), int16_t(y - 1), label);
    if (h == 0) h = 15;
    int16_t x2 = int16_t(x + w + 8), y2 = int16_t(y + h);
    if (raised) {
        drawRaisedFrame(x, y, x2, y2);
    } else {
        drawSunkenFrame(x, y, x2, y2);
    }
    setTransparentKey(key);
}

void drawTitleLine(int16_t x, int16_t y) {
    if (!saveFailed) {
        drawText(x, y, kEditorTitle);
        return;
    }
    const uint16_t saved = getColourPair();
    setInk(kInkSaveFailed);
    drawText(x, y, "CANNOT SAVE LEVEL FILE GAME.LVL");
    setColourPair(saved);
}

void drawEditorScreen(bool pressedLook) {
    const int16_t vb = viewBottom;
    pressWakes = false;
    hideMouseCursor();

    if (!pressedLook) {
        selectDrawPage(editPage);
        clearPage(editPage, levelBackColour);
        setClip(319, vb);
        const int live = liveObjectCount();
        for (int i = 0; i < live; ++i) {
            const PlacedObject& o = currentLevel.objects[i];
            drawWorkImage(int16_t(o.x - editScrollX), int16_t(o.y - editScrollY),
                          kindImage(o.kind, 0));
        }
        drawWorkImage(int16_t(currentLevel.startX - editScrollX),
                      int16_t(currentLevel.startY - editScrollY), heroImages[kHeroWalkRight]);
        drawWorkImage(int16_t(currentLevel.finishX - editScrollX),
                      int16_t(currentLevel.finishY - editScrollY), heroImages[kFinishMarker]);
    }

    setInk(kInkBounds);
    int16_t l = int16_t(currentLevel.boundLeft - editScrollX);
    int16_t r = int16_t(currentLevel.boundRight - editScrollX);
    int16_t t = int16_t(currentLevel.boundTop - editScrollY);
    int16_t b = int16_t(currentLevel.boundBottom - editScrollY);
    drawLine(l, t, r, t);
    drawLine(l, b, r, b);
    drawLine(l, t, l, b);
    drawLine(r, t, r, b);

    setClip(319, screenBottom);
    setInk(kInkLabel);
    if (mainBar) {
        for (const EditorButton* btn : {&kButtonExit, &kButtonFinish, &kButtonStart, &kButtonHelp,
                                        &kButtonLevel, &kButtonObject, &kButtonDelete}) {
            drawBarButton(*btn, pressedLook);
        }
    } else {
        drawBarButton(kButtonUpLeft, pressedLook);
        drawBarButton(kButtonDownRight, pressedLook);
        setInk(selection == -4 || selection == -5 ? kInkCornerArmed : kInkCorner);
        drawText(65, int16_t(vb + 1), cornerLabel());
        setInk(kInkLabel);
    }
    drawBarButton(kButtonBars, pressedLook);
    marginMarkShown = false;

    setInk(kInkBounds);
    drawText(47, int16_t(vb + 16), "X: " + intToText(editScrollX));
    drawText(100, int16_t(vb + 16), "Y: " + intToText(editScrollY));
    if (mainBar) {
        drawText(int16_t(textWidth("LEVEL") + 10), int16_t(vb + 1), ":" + wordToText(editLevel));
        drawText(int16_t(textWidth("OBJECT:") + 90), int16_t(vb + 1),
                 ":" + wordToText(currentKind) + "  <>  " + kindName(currentKind));
    }
    setInk(kInkTitle);

    if (!pressedLook) {
        drawTitleLine(1, int16_t(vb + 27));
        showPage(editPage);
        editPage = uint8_t(1 - editPage);
    }
    showMouseCursor();
}
