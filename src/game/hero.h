// The hero's step: hit animation, walking, jumping, falling, probes and the view.
#pragma once

#include <cstdint>

void heroHitStep();
void heroStep();
void startHeroHit();
// The jump law: whole-pixel displacement D for t updates at speed s (0, 4 or 7).
int16_t jumpDisplacement(uint16_t t, double speed);
