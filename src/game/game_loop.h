// The game loop: frame composition, page flipping and pacing.
#pragma once

#include <cstdint>

extern uint8_t backPage;
extern int32_t frameCount;
extern int32_t fpsStartTick;

void runGame();
void waitRetrace();
