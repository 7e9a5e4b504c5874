// The machine's scheduler as its power-on (run.cpp) sees it. Included by run.cpp only.
#pragma once

#include "machine/machine.h"

// Every device back to power-on state, in the table's order, and no signal pending.
void schedulerReset(const MachineConfig& cfg);
