// World model: view, hero, score, the run-time tables, kindImage and removeObject.
#pragma once

#include <cstdint>

enum ObjectKind : uint8_t {
    kLampRight = 0, kLampLeft, kFist, kHouse, kIceMan, kDisk, kWaterFly, kSlab, kUpArrow,
    kRightArrow, kStation, kBeer, kDownArrow, kBusLeft, kBusRight, kHorizontalWay,
    kVerticalWay, kFirTree, kLeftArrow, kEnemy, kScoreBar, kInvisible
};
constexpr int kKindCount = 22;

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

struct Missile {
    int16_t drift, x, y;
    uint16_t image, life;
    uint8_t state;   // 1 falling bomb, 2 rising bubble
};
struct Effect {
    int16_t x, y;
    uint8_t kind;    // 1 explosion, 2 flame, 3 shot right, 4 shot left
    uint16_t timer;
};
struct BusRide {
    int16_t rideStartX;
    uint16_t object;
    uint8_t direction;  // 0 left, 1 right
};
extern Missile missiles[51];
extern uint16_t missileCount;
extern Effect effects[51];
extern uint16_t effectCount;
extern BusRide busRides[11];
extern uint16_t busRideCount;

int16_t kindImage(uint8_t kind, uint8_t frame);
void removeObject(uint16_t index);
// Empties the three run-time tables (a new level starts clean).
void clearRunTimeTables();
