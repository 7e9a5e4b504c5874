// The product in a web page: the program on the page's host.
#include "app/program.h"
#include "platform/host_web.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    MachineConfig cfg;
    return machineRun(webHost, cfg, argc, argv, programMain);
}
