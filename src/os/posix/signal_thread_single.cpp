// The program's thread on a system without threads (the browser's): every signal is taken
// on it, and nothing needs passing on.
#include "os/posix/internal.h"

void takeProgramThread() {}

bool onProgramThread(int) { return true; }
