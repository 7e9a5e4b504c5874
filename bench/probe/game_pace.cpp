// The real game on the window host, timed from inside: the host's retrace entry is wrapped
// so that at every retrace it notes the host's clock, the timer ticks delivered, the ticks
// the timer service has counted and the world updates it still owes. At the end it prints,
// over the stretch from PACE_FROM to PACE_TO seconds after the start (defaults 1 and 61),
// the retraces, the timer ticks and the world updates per second of real time beside what
// the timer chip and the CRT timing make them.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/program.h"
#include "hosts/sdl/host_sdl.h"
#include "input/timer.h"
#include "machine/machine.h"
#include "os/posix/posix_os.h"

namespace {

struct Sample {
    uint64_t ns, ticks, serviceTicks, owed;
};
std::vector<Sample> samples;
double refreshHz = 0;
uint64_t fromNs = 1000000000, toNs = 61000000000;

void retrace() {
    sdlHost.retrace();
    const uint64_t now = sdlHost.now();
    if (now < fromNs || now > toNs || !timerInstalled) return;
    samples.push_back({now, machineTimerTicks(), fastTicks, pendingCallbacks});
    refreshHz = displayRefreshHz();
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* f = std::getenv("PACE_FROM")) fromNs = uint64_t(std::atof(f) * 1e9);
    if (const char* t = std::getenv("PACE_TO")) toNs = uint64_t(std::atof(t) * 1e9);
    Host host = sdlHost;
    host.retrace = retrace;
    const int code = machineRun(host, posixOs, MachineConfig{}, argc, argv, programMain);
    if (samples.size() < 2) {
        std::fprintf(stderr, "pace: too few retraces sampled\n");
        return code;
    }
    const Sample &a = samples.front(), &b = samples.back();
    const double s = double(b.ns - a.ns) / 1e9;
    // A world update is owed at every sixteenth tick of the service and runs at a tick
    // while the game waits; those run are the owed ones less the ones still owed.
    const double updates =
        double(b.serviceTicks / 16 - a.serviceTicks / 16) - (double(b.owed) - double(a.owed));
    const double tickHz = 1193182.0 / 4096, updateHz = 1193182.0 / 65536;
    std::printf("over %.3f s of real time:\n", s);
    std::printf("  retraces       %8zu  %9.4f /s  (the CRT timing: %.4f /s, %+.3f%%)\n",
                samples.size() - 1, double(samples.size() - 1) / s, refreshHz,
                100 * ((samples.size() - 1) / s / refreshHz - 1));
    std::printf("  timer ticks    %8llu  %9.4f /s  (1,193,182 / 4,096: %.4f /s, %+.3f%%)\n",
                (unsigned long long)(b.ticks - a.ticks), double(b.ticks - a.ticks) / s, tickHz,
                100 * ((b.ticks - a.ticks) / s / tickHz - 1));
    std::printf("  world updates  %8.0f  %9.4f /s  (1,193,182 / 65,536: %.4f /s, %+.3f%%)\n",
                updates, updates / s, updateHz, 100 * (updates / s / updateHz - 1));
    return code;
}
