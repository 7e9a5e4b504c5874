// The game loop: frame composition, page flipping and pacing.
#pragma once

#include <cstdint>

extern uint8_t backPage;
extern int32_t frameCount;
extern int32_t fpsStartTick;

void runGame();
// Composes one frame on page backPage from the world state (steps 4 to 17 of a frame).
void composeFrame();
void waitRetrace();

// Draws an image at a screen position as every sprite of the game is drawn: its bitmap, or
// its outline with -z. An image number that names no loaded image draws nothing.
void drawSprite(int16_t x, int16_t y, uint16_t image);
