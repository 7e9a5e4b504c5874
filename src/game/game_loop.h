// The game loop: frame composition, page flipping and pacing. The program's top runs it;
// nothing else in the program includes it.
#pragma once

#include <cstdint>

extern uint8_t backPage;
extern int32_t frameCount;
extern int32_t fpsStartTick;

void runGame();
// Composes one frame on page backPage from the world state (steps 4 to 17 of a frame).
void composeFrame();
void waitRetrace();
// Called at the start of every frame: once the world has set levelDone, reads the next
// level and puts the view and the hero at its start.
void advanceLevel();
