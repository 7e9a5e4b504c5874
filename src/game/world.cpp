// The world: view, hero and game state, the three run-time tables, the image of each
// object kind and frame, and the removal of a placed object.
#include "game/world.h"

#include <cstring>

#include "game/level.h"
#include "game/sprites.h"

int16_t scrollX = 0, scrollY = 0, heroX = 0, heroY = 0;
uint16_t heroImage = 0;
bool facingRight = false, facingLeft = false;
uint16_t walkFrame = 0;
uint8_t walkHold = 0;
bool onGround = false, headBlocked = false;
int16_t standingOn = 0;
bool jumping = false;
uint16_t jumpStartTick = 0;
double jumpSpeed = 0, jumpStep = 0;
bool hitActive = false;
uint8_t hitFrame = 0, hitTimer = 0;
int16_t cameraStepX = 0, cameraStepY = 0, liftFromY = 0, landedAtY = 0;
int32_t score = 0;
bool levelDone = false;

Missile missiles[kMaxMissiles + 1];
uint16_t missileCount = 0;
Effect effects[kMaxEffects + 1];
uint16_t effectCount = 0;
BusRide busRides[kMaxBusRides + 1];
uint16_t busRideCount = 0;

int16_t kindImage(uint8_t kind, uint8_t frame) {
    const ObjectKindRow* row = kindRow(kind);
    if (!row || frame >= row->images.frames) return -1;
    const KindImages& im = row->images;
    return int16_t(listImage(im.list, uint8_t(im.first + (im.sharedImage ? 0 : frame))));
}

void removeObject(uint16_t index) {
    LevelRecord& level = currentLevel;
    if (index >= level.objectCount || level.objectCount > kMaxObjects) return;
    for (uint16_t i = 0; i < busRideCount; ++i)
        if (busRides[i].object > index) --busRides[i].object;
    --level.objectCount;
    // Every later slot moves down, the first free one included, so free slots stay zero.
    std::memmove(&level.objects[index], &level.objects[index + 1],
                 sizeof(PlacedObject) * (kMaxObjects - size_t(index)));
    std::memset(&level.objects[kMaxObjects], 0, sizeof(PlacedObject));
}

void clearRunTimeTables() {
    std::memset(missiles, 0, sizeof missiles);
    missileCount = 0;
    std::memset(effects, 0, sizeof effects);
    effectCount = 0;
    std::memset(busRides, 0, sizeof busRides);
    busRideCount = 0;
}

int16_t heroWorldX() { return int16_t(scrollX + heroX); }
int16_t heroWorldY() { return int16_t(scrollY + heroY); }

uint16_t liveObjectCount() {
    return currentLevel.objectCount <= kMaxObjects ? currentLevel.objectCount : kMaxObjects;
}
