// The product: the program on the SDL2 window host. Installed, it finds its data in the
// shipped folder beside its command and keeps the levels in the user's data folder,
// unless it is started in a folder that holds its data (how the build runs it).
#include "app/program.h"
#include "hosts/sdl/host_sdl.h"
#include "machine/machine.h"
#include "os/posix/posix_os.h"
#include "os/posix/user_folders.h"
#include "product.h"

int main(int argc, char** argv) {
    MachineConfig cfg;
    const std::string program = programFolder();
    if (!program.empty()) {
        cfg.folders.shipped = program + "/" + kShippedDataFromProgram;
        cfg.folders.user = posixOs.userDataHome() + "/" + kProductName;
        cfg.folders.seeded = {"game.lvl"};
    }
    return machineRun(sdlHost, posixOs, cfg, argc, argv, programMain);
}
