// Missiles, fists, ice men, houses and score bars.
#pragma once

#include <cstdint>

void objectsStep();    // fists, ice men, score bars
void missilesStep();   // bombs and bubbles
void addMissile(int16_t x, int16_t y, uint16_t image, uint16_t life, uint8_t state,
                int16_t drift);
void removeMissile(uint16_t index);
