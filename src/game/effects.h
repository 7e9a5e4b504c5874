// Effects and shots.
#pragma once

#include <cstdint>

void addEffect(int16_t x, int16_t y, uint8_t kind);
void removeEffect(uint16_t index);
void shotStep();
void drawEffects();
