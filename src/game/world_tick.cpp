// The world update: one step of everything that moves, run from the timer about 18.2 times
// per second while the game loop waits between frames. It never waits, draws or allocates.
#include "game/world_tick.h"

#include "game/buses.h"
#include "game/creatures.h"
#include "game/effects.h"
#include "game/hero.h"
#include "game/missiles.h"
#include "game/sprites.h"
#include "game/world.h"

void worldTick() {
    objectsStep();
    missilesStep();
    shotStep();
    creaturesStep();
    updateBuses();
    heroImage = heroImages[kHeroWalkRight];
    // A hero who has been hit only plays the animation: he neither moves nor reads keys.
    if (hitActive) {
        heroHitStep();
        return;
    }
    heroStep();
}
