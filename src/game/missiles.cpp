// Missiles (falling bombs and rising bubbles) and the placed objects that act on their own
// in step 1 of the world update: fists, ice men and score bars. Houses and ice men take
// the bombs' damage.
#include "game/missiles.h"

#include "game/collision.h"
#include "game/effects.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"
#include "input/timer.h"

namespace {

constexpr uint16_t kMissileLife = 500;
constexpr uint8_t kFistHold = 90;

// The random source of the bubbles: a 32-bit xorshift generator, so that a run started
// from the same seed replays exactly.
uint32_t randomState = 0x2545F491u;

// 16-bit signed quotient of a 16-bit difference, rounding toward zero.
int16_t div16(int32_t value, int16_t divisor) { return int16_t(int16_t(value) / divisor); }

// A missile's probe: the segment from its position 10 pixels to the right.
bool missileTouches(const Missile& m, int32_t ox, int32_t oy, uint16_t image) {
    return probeTouches(m.x, m.y, m.x + 10, m.y, ox, oy, image);
}

void iceManStep(PlacedObject& o, int16_t hx, int16_t hy) {
    if (o.phase != 0 || o.counter >= 100) return;
    if (div16(hy - o.y, 150) != 0 || div16(hx - o.x, 200) != 0) return;
    if (standardTicks() % 18 != 0) return;
    ++o.counter;
    if (o.counter % 10 == 0 && missileCount < kMaxMissiles)
        addMissile(o.x, o.y, levelImages[kBubbleImage], kMissileLife, kRisingBubble,
                   int16_t(randomBelow(2) == 0 ? -1 : 0));
}

void fistStep(PlacedObject& o, uint16_t index) {
    const bool heroOnIt = standingOn == int16_t(index);
    const uint16_t retracted = uint16_t(kindImage(kFist, 0));
    const uint16_t extended = uint16_t(kindImage(kFist, 1));
    if (heroOnIt && o.image != extended && o.phase == 0) {
        o.image = extended;
        o.phase = kFistHold;
        jumping = true;
        jumpStartTick = standardTicks();
        jumpSpeed = 7.0;
        jumpStep = 0;
    } else if (!heroOnIt && o.image != retracted && o.phase == 0) {
        o.image = retracted;
    } else if (heroOnIt) {
        o.phase = kFistHold;
    } else if (o.phase > 0) {
        --o.phase;
    }
}

void scoreBarStep(PlacedObject& o) {
    if (o.counter == 1) {
        o.counter = 0;
        o.phase = uint8_t(o.phase >= 3 ? 0 : o.phase + 1);
        o.image = uint16_t(kindImage(kScoreBar, o.phase));
    } else {
        ++o.counter;
    }
}

// A bomb's damage to the placed object it landed on: houses and ice men show the next
// frame, up to their last one.
void damageObject(PlacedObject& o) {
    if (o.kind == kHouse && o.phase < 6) {
        ++o.phase;
        o.image = uint16_t(kindImage(kHouse, o.phase));
    } else if (o.kind == kIceMan && o.phase < 3) {
        ++o.phase;
        o.image = uint16_t(kindImage(kIceMan, o.phase));
    }
}

// One bomb's step; true when the bomb was removed.
bool bombStep(uint16_t index, int16_t hx, int16_t hy) {
    Missile& m = missiles[index];
    if (m.life > 0) --m.life;
    m.y = int16_t(m.y + 4);
    bool exploded = false;
    int hitObject = -1;
    const bool hitHero = missileTouches(m, hx, hy, heroImage);
    if (hitHero) exploded = true;
    if (m.y >= currentLevel.boundBottom) {
        exploded = true;
    } else if (!hitHero) {
        const uint16_t count = liveObjectCount();
        for (uint16_t i = 0; i < count; ++i) {
            const PlacedObject& o = currentLevel.objects[i];
            if (missileTouches(m, o.x, o.y, o.image)) {
                exploded = true;
                hitObject = i;
            }
        }
    }
    if (!exploded && m.life != 0) return false;
    const int16_t x = m.x, y = m.y;
    addEffect(int16_t(x - 10), int16_t(y - 10), kExplosion);
    removeMissile(index);
    if (exploded && hitObject >= 0) damageObject(currentLevel.objects[hitObject]);
    return true;
}

// One bubble's step; true when the bubble was removed.
bool bubbleStep(uint16_t index, int16_t hx, int16_t hy) {
    Missile& m = missiles[index];
    if (missileTouches(m, hx, hy, heroImage)) {
        score += 100;
        removeMissile(index);
        return true;
    }
    if (m.life == 0) {
        removeMissile(index);
        return true;
    }
    const int16_t r = int16_t(int(randomBelow(4)) - 2);
    m.y = int16_t(m.y - 2);
    m.x = int16_t(m.x + m.drift + r);
    if (m.life > 0) --m.life;
    return false;
}

}  // namespace

void seedRandom(uint32_t seed) { randomState = seed != 0 ? seed : 0x2545F491u; }

uint32_t randomBelow(uint32_t n) {
    uint32_t s = randomState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    randomState = s;
    return n != 0 ? s % n : 0;
}

void addMissile(int16_t x, int16_t y, uint16_t image, uint16_t life, MissileState state,
                int16_t drift) {
    appendEntry(missiles, missileCount, Missile{drift, x, y, image, life, state});
}

void removeMissile(uint16_t index) { removeEntry(missiles, missileCount, index); }

void objectsStep() {
    const int16_t hx = heroWorldX(), hy = heroWorldY();
    const uint16_t count = liveObjectCount();
    for (uint16_t i = 0; i < count; ++i) {
        PlacedObject& o = currentLevel.objects[i];
        switch (o.kind) {
        case kIceMan: iceManStep(o, hx, hy); break;
        case kFist: fistStep(o, i); break;
        case kScoreBar: scoreBarStep(o); break;
        default: break;
        }
    }
}

void missilesStep() {
    const int16_t hx = heroWorldX(), hy = heroWorldY();
    const uint16_t count = missileCount;
    // A removed entry's place is taken by the next one, which waits for the next update.
    for (uint16_t i = 0; i < count; ++i) {
        switch (missiles[i].state) {
        case kFallingBomb: bombStep(i, hx, hy); break;
        case kRisingBubble: bubbleStep(i, hx, hy); break;
        default: break;
        }
    }
}
