// World model: view, hero, score, the run-time tables, kindImage and removeObject.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/object_kinds.h"

extern int16_t scrollX, scrollY, heroX, heroY;
extern uint16_t heroImage;
extern bool facingRight, facingLeft;
extern uint16_t walkFrame;
extern uint8_t walkHold;
extern bool onGround, headBlocked;
extern int16_t standingOn;
extern bool jumping;
extern uint16_t jumpStartTick;
extern double jumpSpeed, jumpStep;
extern bool hitActive;
extern uint8_t hitFrame, hitTimer;
extern int16_t cameraStepX, cameraStepY, liftFromY, landedAtY;
extern int32_t score;
extern bool levelDone;

// A free slot of either table holds 0 in these fields.
enum MissileState : uint8_t { kFallingBomb = 1, kRisingBubble = 2 };
enum EffectKind : uint8_t { kExplosion = 1, kFlame = 2, kShotRight = 3, kShotLeft = 4 };

struct Missile {
    int16_t drift, x, y;
    uint16_t image, life;
    MissileState state;
};
struct Effect {
    int16_t x, y;
    EffectKind kind;
    uint16_t timer;
};
struct BusRide {
    int16_t rideStartX;
    uint16_t object;
    uint8_t direction;  // 0 left, 1 right
};
// The live maximum of each run-time table; each has one spare slot beyond it.
constexpr uint16_t kMaxMissiles = 50, kMaxEffects = 50, kMaxBusRides = 10;
extern Missile missiles[kMaxMissiles + 1];
extern uint16_t missileCount;
extern Effect effects[kMaxEffects + 1];
extern uint16_t effectCount;
extern BusRide busRides[kMaxBusRides + 1];
extern uint16_t busRideCount;

// The image that shows an object of a kind in an animation frame (its row's images), or
// -1 for a kind or frame that has none.
int16_t kindImage(uint8_t kind, uint8_t frame);
void removeObject(uint16_t index);
// Empties the three run-time tables (a new level starts clean).
void clearRunTimeTables();

// The hero's world position: the view origin plus his screen position (16-bit).
int16_t heroWorldX();
int16_t heroWorldY();
// The number of live placed objects the world scans (the current record's count).
uint16_t liveObjectCount();

// The run-time tables hold one spare slot beyond their live maximum. Adding to a full table
// does nothing; removing entry i moves every later slot, the first free one included, down
// by one, so the free slots stay zero.
template <typename T, size_t N>
void appendEntry(T (&table)[N], uint16_t& count, const T& entry) {
    if (count >= N - 1) return;
    table[count] = entry;
    ++count;
}
template <typename T, size_t N>
void removeEntry(T (&table)[N], uint16_t& count, uint16_t index) {
    if (index >= count || count > N - 1) return;
    for (size_t i = index; i + 1 < N; ++i) table[i] = table[i + 1];
    table[N - 1] = T{};
    --count;
}
