// The shell's exit procedure, run on every end other than the normal one.
#pragma once

#include "platform/pc.h"

extern ExitProcedure rememberedExitProc;
void fatalExitHandler();
