// The game loop: composes every frame on the hidden one of video pages 0 and 1, flips the
// pages and waits for the retrace or a fixed delay. The world moves only during that wait,
// in the timer's callback, so drawing and the world update never overlap.
#include "game/game_loop.h"

#include <cstdlib>

#include "background/background.h"
#include "game/effects.h"
#include "game/level.h"
#include "game/missiles.h"
#include "game/sprites.h"
#include "game/world.h"
#include "game/world_tick.h"
#include "graphics/library.h"
#include "graphics/lines.h"
#include "graphics/text.h"
#include "input/keyboard.h"
#include "input/timer.h"
#include "machine/pc.h"
#include "shell/switches.h"
#include "shell/texts.h"

uint8_t backPage = 0;
int32_t frameCount = 0;
int32_t fpsStartTick = 0;

namespace {

// The page of the lake picture, drawn at start-up and copied under every frame.
constexpr uint8_t kLakePage = 2;

void startGame() {
    backPage = 0;
    levelNumber = 0;
    if (!readLevel(0, RunMode::game)) {
        graphicsShutdown();
        consoleWriteLine("Cannot open level file GAME.LVL");
        dosExit(1);
    }
    heroImage = heroImages[kHeroWalkRight];
    standingOn = -1;
    scrollX = int16_t(currentLevel.startX - 160);
    scrollY = int16_t(currentLevel.startY - 100);
    heroX = 160;
    heroY = 100;
    // The bubbles' drift: seeded from the machine's clock, so a run under the same clock
    // replays exactly.
    seedRandom((uint32_t(peekw(kBiosDataSegment, 0x6E)) << 16 | peekw(kBiosDataSegment, 0x6C)) ^
               uint32_t(standardTicks()) * 2654435761u);
    showPage(0);
    selectDrawPage(0);
    setClip(319, viewBottom);
    setTimerCallback(worldTick);
    timerCallbackEnabled = false;
    if (showFps) fpsStartTick = int32_t(standardTicks());
}

void drawLevelFrame() {
    const LevelRecord& l = currentLevel;
    const int16_t left = int16_t(l.boundLeft - scrollX), right = int16_t(l.boundRight - scrollX);
    const int16_t top = int16_t(l.boundTop - scrollY), bottom = int16_t(l.boundBottom - scrollY);
    setInk(10);
    drawLine(left, top, right, top);
    drawLine(left, bottom, right, bottom);
    drawLine(left, top, left, bottom);
    drawLine(right, top, right, bottom);
}

}  // namespace

void composeFrame() {
    if (!useBackground && !noBackground) {
        // Copies the rows above the clip bottom now in force: the play area in the first
        // frame, the score bar too in every later one.
        selectDrawPage(kLakePage);
        copyDrawPageTo(backPage);
    }
    setClip(319, viewBottom);
    selectDrawPage(backPage);
    if (useBackground) drawBackground(scrollX, scrollY);
    if (noBackground && !useBackground) clearPage(backPage, levelBackColour);
    drawLevelFrame();
    setInk(7);
    const uint16_t count = liveObjectCount();
    for (uint16_t i = 0; i < count; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        drawSprite(int16_t(o.x - scrollX), int16_t(o.y - scrollY), o.image);
    }
    drawSprite(heroX, heroY, heroImage);
    drawSprite(int16_t(currentLevel.finishX - scrollX), int16_t(currentLevel.finishY - scrollY),
               heroImages[kFinishMarker]);
    for (uint16_t i = 0; i < missileCount && i < kMaxMissiles; ++i) {
        const Missile& m = missiles[i];
        if (m.state == kFallingBomb || m.state == kRisingBubble)
            drawSprite(int16_t(m.x - scrollX), int16_t(m.y - scrollY), m.image);
    }
    drawEffects();
    setClip(319, screenBottom);
    setTransparentKey(254);
    setPaper(8);
    setInk(7);
    drawText(1, int16_t(viewBottom + 3), "SCORE: " + longToText(score));
    drawText(1, int16_t(viewBottom + 16), "LEVEL: " + longToText(levelNumber));
    if (showFps) {
        const int32_t t = int32_t(standardTicks());
        if (t != fpsStartTick) {
            const double rate = double(frameCount) * 18.0 / double(std::abs(t - fpsStartTick));
            drawText(250, int16_t(viewBottom + 16), "FPS: " + realToText(rate) + " ");
        }
    }
    setTransparentKey(255);
}

void advanceLevel() {
    if (!levelDone) return;
    levelNumber = uint8_t(levelNumber + 1);
    readLevel(levelNumber, RunMode::game);
    clearRunTimeTables();
    backPage = 0;
    scrollX = int16_t(currentLevel.startX - 160);
    scrollY = int16_t(currentLevel.startY - 100);
    heroX = 160;
    heroY = 100;
    levelDone = false;
}

void waitRetrace() { waitRetraceStart(); }

void runGame() {
    startGame();
    for (;;) {
        if (showFps) ++frameCount;
        advanceLevel();
        while (keyCharWaiting()) readKeyChar();
        composeFrame();
        showPage(backPage);
        timerCallbackEnabled = true;
        if (frameDelay == 0)
            waitRetrace();
        else
            delayMs(uint16_t(frameDelay * 10), escHeld);
        timerCallbackEnabled = false;
        backPage ^= 1;
        if (KeyStateTable[kKeyEsc] != 0) break;
    }
    clearTimerCallback();
}
