// The product: the program on the SDL2 window host.
#include "platform/host_sdl.h"
#include "platform/machine.h"
#include "app/program.h"

int main(int argc, char** argv) {
    MachineConfig cfg;
    return machineRun(sdlHost, cfg, argc, argv, programMain);
}
