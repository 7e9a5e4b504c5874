// Missiles, fists, ice men, houses and score bars.
#pragma once

#include <cstdint>

#include "game/world.h"

void objectsStep();   // fists, ice men, score bars
void missilesStep();  // bombs and bubbles
void addMissile(int16_t x, int16_t y, uint16_t image, uint16_t life, MissileState state,
                int16_t drift);
void removeMissile(uint16_t index);

// The world's random source (bubble drift): a small generator of its own, so that runs
// started from the same seed replay exactly.
void seedRandom(uint32_t seed);
uint32_t randomBelow(uint32_t n);  // 0 .. n - 1, uniform
