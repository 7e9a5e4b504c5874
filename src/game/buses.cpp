// Buses: moving platforms that drive while the hero rides them, turn at the level's side
// bounds and at obstacles, and stop once he has left and they are back in their start
// column. A running bus is a ride in the bus-ride table.
#include "game/buses.h"

#include "game/collision.h"
#include "game/level.h"
#include "game/sprites.h"
#include "game/world.h"

namespace {

constexpr int16_t kBusStep = 5;
constexpr int16_t kColumn = 50;

uint16_t busImage(uint8_t direction) {
    return direction == 0 ? debImages[kBusLeftImage] : debImages[kBusRightImage];
}

// The turn test: a side bound ahead, or an obstacle under the probe at the bus's front
// (its left end running left, 100 pixels further right running right).
bool busMustTurn(uint16_t busIndex, uint8_t direction) {
    const PlacedObject& bus = currentLevel.objects[busIndex];
    const int32_t front = int32_t(direction) * 100 + bus.x;
    if (front + 90 > currentLevel.boundRight) return true;
    if (front + 5 < currentLevel.boundLeft) return true;
    const uint16_t count = liveObjectCount();
    for (uint16_t i = 0; i < count; ++i) {
        if (i == busIndex) continue;
        const PlacedObject& o = currentLevel.objects[i];
        if (probeTouches(front, bus.y, front + 10, bus.y + 40, o.x, o.y, o.image)) return true;
    }
    return false;
}

}  // namespace

void startBusRide(uint16_t object) {
    if (busRideCount >= kMaxBusRides || object >= liveObjectCount()) return;
    PlacedObject& bus = currentLevel.objects[object];
    const uint8_t direction = bus.kind == kBusRight ? 1 : 0;
    appendEntry(busRides, busRideCount, BusRide{bus.x, object, direction});
    bus.image = busImage(direction);
}

bool isBusIdle(uint16_t object) {
    for (uint16_t i = 0; i < busRideCount; ++i)
        if (busRides[i].object == object) return false;
    return true;
}

void endBusRide(uint16_t index) { removeEntry(busRides, busRideCount, index); }

void updateBuses() {
    const uint16_t count = busRideCount;
    // An ended ride's place is taken by the next one, which waits for the next update.
    for (uint16_t i = 0; i < count && i < busRideCount; ++i) {
        BusRide& ride = busRides[i];
        if (ride.object >= liveObjectCount()) {
            // A ride whose bus is no longer in the list has nothing to drive.
            endBusRide(i);
            continue;
        }
        PlacedObject& bus = currentLevel.objects[ride.object];
        if (busMustTurn(ride.object, ride.direction)) {
            ride.direction = uint8_t(1 - ride.direction);
            bus.image = busImage(ride.direction);
        }
        const int16_t step = ride.direction == 0 ? int16_t(-kBusStep) : kBusStep;
        bus.x = int16_t(bus.x + step);
        if (standingOn == int16_t(ride.object)) {
            heroX = int16_t(heroX + step);
        } else if (ride.rideStartX / kColumn == bus.x / kColumn) {
            endBusRide(i);
        }
    }
    if (standingOn >= 0 && standingOn < int16_t(liveObjectCount()) &&
        isBusIdle(uint16_t(standingOn))) {
        if (kindCarriesHero(currentLevel.objects[standingOn].kind))
            startBusRide(uint16_t(standingOn));
    }
}
