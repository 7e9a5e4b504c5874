// Effects and shots.
#pragma once

#include <cstdint>

#include "game/world.h"

void addEffect(int16_t x, int16_t y, EffectKind kind);
void removeEffect(uint16_t index);
void shotStep();
// Also advances explosion and flame timers, so each call counts.
void drawEffects();
