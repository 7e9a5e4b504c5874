// The product in a web page: the program on the page's host.
#include "app/program.h"
#include "hosts/web/host_web.h"
#include "machine/machine.h"
#include "os/posix/posix_os.h"

int main(int argc, char** argv) {
    MachineConfig cfg;
    return machineRun(webHost, posixOs, cfg, argc, argv, programMain);
}
