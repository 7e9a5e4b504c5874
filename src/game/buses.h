// Buses: moving platforms.
#pragma once

#include <cstdint>

// Starts, drives and ends bus rides; updateBuses calls the others.
void startBusRide(uint16_t object);
bool isBusIdle(uint16_t object);
void endBusRide(uint16_t index);
void updateBuses();
