// The Windows product: the program in a Win32 window. Unpacked, its data files lie beside
// brumlet.exe; started in a folder that holds none of them, it keeps the levels in
// %APPDATA%\Brumlet, seeded from the shipped level file.
#include "app/program.h"
#include "hosts/win32/win32_host.h"
#include "machine/machine.h"
#include "os/win32/win32_os.h"
#include "product.h"

int main(int argc, char** argv) {
    MachineConfig cfg;
    const std::string program = win32ProgramFolder();
    const std::string appData = win32Os.userDataHome();
    if (!program.empty() && !appData.empty()) {
        cfg.folders.shipped = program;
        cfg.folders.user = appData + "/" + kProductTitle;
        cfg.folders.seeded = {"game.lvl"};
    }
    return machineRun(win32Host, win32Os, cfg, argc, argv, programMain);
}
