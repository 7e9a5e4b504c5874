// The machine's power-on and the program's run on it: the core, the command line, every
// device and the BIOS back to power-on state; then the program entry, its exit chain, the
// run time's last message and the return to text mode before the host shuts down.
#include <string>

#include "machine/core.h"
#include "machine/devices/signals.h"
#include "machine/run/scheduler.h"
#include "machine/services.h"

void machinePowerOn(const Host& host, const Os& os, const MachineConfig& cfg, int argc,
                    char** argv) {
    coreReset(host, os);
    dosSetCommandLine(argc, argv);
    schedulerReset(cfg);
    biosReset(host.virtualClock);
}

int machineRun(const Host& host, const Os& os, const MachineConfig& cfg, int argc, char** argv,
               ProgramEntry entry) {
    machinePowerOn(host, os, cfg, argc, argv);
    runProgram(entry);
    if (uint8_t code = pendingFailure()) {
        std::string msg = "Runtime error " + std::to_string(code) + ".\r\n";
        consoleWriteRaw(msg.data(), msg.size());
    }
    if (displayGraphics()) biosSetMode(3);
    runEnded();
    host.shutdown();
    signalsRunEnded();
    return exitCode();
}
