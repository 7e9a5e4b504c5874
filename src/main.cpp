// The product: the program on the SDL2 window host.
#include "app/program.h"
#include "platform/host_sdl.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    MachineConfig cfg;
    return machineRun(sdlHost, cfg, argc, argv, programMain);
}
