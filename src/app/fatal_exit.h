// The program's exit procedure, run on every end other than the normal one. Start-up chains
// it into the exit procedures; only the top of the program and its tests include it.
#pragma once

#include "machine/pc.h"

extern ExitProcedure rememberedExitProc;
void fatalExitHandler();
