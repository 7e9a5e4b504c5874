// Effects: explosions, flames and the enemies' shots, kept in the effect table.
#include "game/effects.h"

#include "game/collision.h"
#include "game/hero.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"

namespace {

// A shot's probe: the segment from its position 15 pixels to the right.
bool shotTouches(const Effect& e, int32_t ox, int32_t oy, uint16_t image) {
    // Shot and target are both given in world coordinates, so the scroll offsets play no part.
    return probeTouches(e.x, e.y, e.x + 15, e.y, ox, oy, image);
}

// No kind is exempt: a water fly or an enemy stops a shot just as other objects do.
bool shotHitsObject(const Effect& e) {
    const uint16_t count = liveObjectCount();
    for (uint16_t i = 0; i < count; ++i) {
        const PlacedObject& o = currentLevel.objects[i];
        if (shotTouches(e, o.x, o.y, o.image)) return true;
    }
    return false;
}

// An ended shot gives way to an explosion 5 pixels up and left of it.
void endShot(uint16_t index) {
    // The position is copied first, while slot index still holds the shot.
    const int16_t x = int16_t(effects[index].x - 5), y = int16_t(effects[index].y - 5);
    removeEffect(index);
    addEffect(x, y, kExplosion);
}

}  // namespace

void addEffect(int16_t x, int16_t y, EffectKind kind) {
    // The 4 is the timer: drawEffects lowers it before drawing, so the images run through timer
    // values 3, 2, 1, 0.
    appendEntry(effects, effectCount, Effect{x, y, kind, 4});
}

void removeEffect(uint16_t index) { removeEntry(effects, effectCount, index); }

void shotStep() {
    const uint16_t count = effectCount;
    for (uint16_t i = 0; i < count; ++i) {
        Effect& e = effects[i];
        if (e.kind != kShotRight && e.kind != kShotLeft) continue;
        // The hero is tested before the objects, so a shot touching both still starts his hit
        // animation.
        if (shotTouches(e, heroWorldX(), heroWorldY(), heroImage)) {
            endShot(i);
            startHeroHit();
            continue;
        }
        if (e.y >= currentLevel.boundBottom || shotHitsObject(e)) {
            endShot(i);
            continue;
        }
        // Moving 13 pixels with a 15-pixel probe leaves no gap: from x = 100 it covers 100 to 115,
        // then 113 to 128.
        e.x = int16_t(e.kind == kShotRight ? e.x + 13 : e.x - 13);
    }
}

void drawEffects() {
    const uint16_t count = effectCount;
    for (uint16_t i = 0; i < count; ++i) {
        Effect& e = effects[i];
        const int16_t sx = int16_t(e.x - scrollX), sy = int16_t(e.y - scrollY);
        switch (e.kind) {
        case kExplosion:
            --e.timer;
            if (e.timer <= 3) drawSprite(sx, sy, fireImages[kExplosionLastImage - e.timer]);
            // The last image is drawn at timer 0, then the entry goes; a timer above 3 is dropped
            // undrawn.
            if (e.timer == 0 || e.timer > 3) removeEffect(i);
            break;
        case kFlame:
            --e.timer;
            if (e.timer <= 3) drawSprite(sx, sy, fireImages[kFlameLastImage - e.timer]);
            // A flame restarts its four images instead of ending.
            if (e.timer == 0 || e.timer > 3) e.timer = 4;
            break;
        case kShotRight: drawSprite(sx, sy, debImages[kShotRightImage]); break;
        case kShotLeft: drawSprite(sx, sy, debImages[kShotLeftImage]); break;
        default: break;
        }
    }
}
