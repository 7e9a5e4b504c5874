// The hero's step: hit animation, walking, jumping, falling, probes and the view.
#pragma once

#include <cstdint>

void heroHitStep();
void heroStep();
void startHeroHit();
// The jump law: whole-pixel displacement D for t updates at speed s (0, 4 or 7).
int16_t jumpDisplacement(uint16_t t, double speed);
// Ten times the jump's displacement for t updates at speed s: 3t² − 10·s·t, saturated to
// 32 bits. Its sign tells falling (> 0) from rising (< 0).
int32_t jumpNumerator(uint16_t t, double speed);
