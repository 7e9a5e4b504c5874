// The world update, run from the timer about 18.2 times per second.
#pragma once

void worldTick();
