// Water flies and enemies: step 4 of the world update, one scan over the placed objects.
#include "game/creatures.h"

#include <cstdlib>

#include "game/collision.h"
#include "game/effects.h"
#include "game/level.h"
#include "game/missiles.h"
#include "game/sprites.h"
#include "game/world.h"

namespace {

constexpr uint8_t kAiming = 0x08;    // bit 3 of an enemy's phase
constexpr uint8_t kWalkBits = 0x03;  // bits 0-1: its walk frame

// 16-bit signed quotient of a 16-bit value, rounding toward zero.
int16_t div16(int32_t value, int16_t divisor) { return int16_t(int16_t(value) / divisor); }

// One water fly's step; true when the hero took it (it is removed).
bool flyStep(uint16_t index, int16_t hx, int16_t hy, int16_t& follower) {
    PlacedObject& o = currentLevel.objects[index];
    if (probeTouches(o.x, o.y, o.x + 15, o.y, hx, hy, heroImage)) {
        addEffect(int16_t(o.x + 5), int16_t(o.y + 5), kFlame);
        removeObject(index);
        score += 200;
        return true;
    }
    // Offsets from the point 150 pixels above the hero's top, in 30- and 70-pixel units.
    const int16_t dy = div16(hy - o.y - 150, 30);
    const int16_t dx = div16(hx - o.x, 70);
    if (dx / 640 == 0 && dy / 400 == 0) {
        // The n-th fly in range follows only while the hero is n * 70 pixels away or more.
        const int16_t steps = int16_t(dx / follower);
        if (steps > 0) o.x = int16_t(o.x + 5);
        if (steps < 0) o.x = int16_t(o.x - 5);
        follower = int16_t(follower + 1);
        if (dy > 0) o.y = int16_t(o.y + 5);
        if (dy < 0) o.y = int16_t(o.y - 5);
    }
    if (o.phase > 0) --o.phase;
    if (dx == 0 && dy / 200 == 0 && missileCount < kMaxMissiles && o.phase == 0) {
        o.phase = 50;
        addMissile(o.x, o.y, debImages[kBombImage], 500, kFallingBomb, 0);
    }
    return false;
}

// Whether the enemy's support rectangle, at its new x, rests on the floor or on a placed
// object other than itself and other enemies. Both are taken on the screen.
bool enemySupported(uint16_t index) {
    const PlacedObject& e = currentLevel.objects[index];
    if (e.y + 60 >= currentLevel.boundBottom) return true;
    const int32_t left = int16_t(e.x - scrollX) + 15, top = int16_t(e.y - scrollY) + 40;
    const uint16_t count = liveObjectCount();
    for (uint16_t i = 0; i < count; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        if (i == index || o.kind == kEnemy) continue;
        if (outlineCrossings(left, top, left + 20, top + 25, int16_t(o.x - scrollX),
                             int16_t(o.y - scrollY), o.image) != 0)
            return true;
    }
    return false;
}

void enemyStep(uint16_t index, int16_t hx, int16_t hy) {
    PlacedObject& o = currentLevel.objects[index];
    if (div16(o.x - hx, 400) != 0 || div16(o.y - hy, 200) != 0) return;
    // Run toward a hero 150 pixels away or more, back away from a nearer one.
    const int16_t oldX = o.x;
    const int16_t d = int16_t(hx - o.x);
    const int16_t q = int16_t(d / 150);
    if (q > 0)
        o.x = int16_t(o.x + 10);
    else if (q < 0)
        o.x = int16_t(o.x - 10);
    else if (d < 0)
        o.x = int16_t(o.x + 7);
    else if (d > 0)
        o.x = int16_t(o.x - 7);
    const int distance = std::abs(int(int16_t(oldX - hx)));
    const bool inRange = 130 < distance && distance < 170;
    const bool supported = !inRange && enemySupported(index);
    if (inRange || !supported) o.x = oldX;
    if (!inRange) {
        o.phase = uint8_t(o.phase + 1);
        if ((o.phase & kWalkBits) == 3) o.phase &= uint8_t(~kWalkBits);
        const uint8_t f = o.phase & kWalkBits;
        if (oldX < o.x)
            o.image = debImages[kEnemyWalkRight + f];
        else if (oldX > o.x)
            o.image = debImages[kEnemyWalkLeft + f];
    } else {
        o.phase &= uint8_t(~kWalkBits);
    }
    if (o.phase & kAiming) {
        // The shooting pose is the image after the aiming pose.
        o.image = uint16_t(o.image + 1);
        o.phase &= uint8_t(~kAiming);
        if (hx > o.x)
            addEffect(int16_t(o.x + 42), int16_t(o.y + 35), kShotRight);
        else if (hx < o.x)
            addEffect(int16_t(o.x - 11), int16_t(o.y + 35), kShotLeft);
        o.counter = 20;
    }
    if (o.counter == 0 && !(o.phase & kAiming) && (inRange || !supported)) {
        o.image = hx < o.x ? debImages[kEnemyAimLeft] : debImages[kEnemyAimRight];
        o.phase &= uint8_t(~kWalkBits);
        o.phase |= kAiming;
    }
    if (o.counter > 0) --o.counter;
}

}  // namespace

void creaturesStep() {
    const int16_t hx = heroWorldX(), hy = heroWorldY();
    int16_t follower = 1;
    const uint16_t count = liveObjectCount();
    // A fly that is taken is removed; the object that moves into its place waits for the
    // next update, and a visit to a free slot (kind 0) does nothing.
    for (uint16_t i = 0; i < count; ++i) {
        switch (currentLevel.objects[i].kind) {
        case kWaterFly: flyStep(i, hx, hy, follower); break;
        case kEnemy: enemyStep(i, hx, hy); break;
        default: break;
        }
    }
}
