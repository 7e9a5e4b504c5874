// The machine's core: the interrupt table and the processor's interrupt flag, the poll
// points where interrupts reach the program, the timer chip and the system's tick
// handler, the interrupt controller's end-of-interrupt, the port decoder, the console,
// the command line, and the run time's termination with its chain of exit procedures.
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/internal.h"

namespace {

constexpr uint64_t kTimerInputHz = 1193182;
constexpr uint32_t kDayLength = 0x1800B0;  // ticks in 24 hours at the standard rate

// What ends the program inside machineRun: thrown by dosExit and runtimeError, caught by
// machineRun (and by the exit chain around each exit procedure).
struct Termination {};

MachineConfig config;
const Host* host = nullptr;  // the host of the current power-on
uint64_t powerOnHostNs = 0;

InterruptHandler vectors[256];
bool interruptFlag = true;
bool handlerRunning = false;
int irqInService = -1;
uint64_t eoiCounts[3];  // IRQ 0, IRQ 1, with nothing in service

// Timer channel 0: its divisor, how the next write to port 0x40 is taken, and the next
// tick in input-clock counts since power-on (the schedule never drifts).
uint32_t timerDivisor = 65536;
uint8_t timerAccess = 3;
bool timerLowWritten = false;
uint8_t timerLow = 0;
uint64_t nextTickCount = 65536;
uint64_t ticksDelivered = 0;

ExitProcedure exitProc = nullptr;
uint8_t exitCodeValue = 0;
uint8_t pendingFailure = 0;  // run-time failure still to be reported, 0 for none
bool runActive = false;

std::vector<std::string> arguments;

volatile sig_atomic_t signalArrived = 0;
int wakePipe[2] = {-1, -1};

// ---------------------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------------------
void onSignal(int) {
    signalArrived = 1;
    if (wakePipe[1] >= 0) {
        int saved = errno;
        char b = 1;
        ssize_t r = write(wakePipe[1], &b, 1);
        (void)r;
        errno = saved;
    }
}

void installSignals() {
    if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
        for (int fd : wakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a sleeping host wakes up
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, nullptr);
}

void drainWakePipe() {
    char buf[64];
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], buf, sizeof buf) > 0) {}
}

void checkSignal() {
    if (signalArrived && !handlerRunning) {
        signalArrived = 0;
        drainWakePipe();
        runtimeError(255);
    }
}

// ---------------------------------------------------------------------------------------
// Timer chip and the system's tick
// ---------------------------------------------------------------------------------------
uint64_t countToNs(uint64_t count) {
    unsigned __int128 ns = (unsigned __int128)count * 1000000000u + (kTimerInputHz - 1);
    return uint64_t(ns / kTimerInputHz);
}

uint64_t nowCount() {
    return uint64_t((unsigned __int128)machineClockNs() * kTimerInputHz / 1000000000u);
}

// A new count starts the channel afresh: the next tick falls one full period from now.
void loadDivisor(uint32_t value) {
    timerDivisor = value == 0 ? 65536 : value;
    nextTickCount = nowCount() + timerDivisor;
}

void timerPortOut(uint16_t port, uint8_t v) {
    if (port == 0x43) {
        if ((v >> 6) != 0) return;  // only channel 0 drives anything here
        uint8_t access = (v >> 4) & 3;
        if (access == 0) return;  // counter latch: nothing to read back
        timerAccess = access;
        timerLowWritten = false;
        return;
    }
    switch (timerAccess) {
    case 1: loadDivisor(v); break;
    case 2: loadDivisor(uint32_t(v) << 8); break;
    default:
        if (!timerLowWritten) {
            timerLow = v;
            timerLowWritten = true;
        } else {
            timerLowWritten = false;
            loadDivisor(uint32_t(timerLow) | uint32_t(v) << 8);
        }
    }
}

void systemTimerHook() {}

// Vector 8's default: the day counter at 0040:006C (which wraps at midnight and sets the
// flag at 0040:0070), then the user hook at vector 0x1C, then the end of interrupt.
void systemTickHandler() {
    uint8_t* bda = conventionalMemory() + 0x400;
    uint32_t day = uint32_t(bda[0x6C]) | uint32_t(bda[0x6D]) << 8 | uint32_t(bda[0x6E]) << 16 |
                   uint32_t(bda[0x6F]) << 24;
    if (++day >= kDayLength) {
        day = 0;
        bda[0x70] = 1;
    }
    for (int i = 0; i < 4; ++i) bda[0x6C + i] = uint8_t(day >> (8 * i));
    if (InterruptHandler hook = vectors[0x1C]) hook();
    outp(0x20, 0x20);
}

void runTick() {
    nextTickCount += timerDivisor;
    ++ticksDelivered;
    if (InterruptHandler h = vectors[8]) deliverInterrupt(h, 0);
}

uint32_t powerOnDayCounter() {
    if (host->virtualClock) return 0x00012345;
    time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    uint64_t seconds =
        uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
    return uint32_t(std::min<uint64_t>(seconds * kTimerInputHz / 65536, kDayLength - 1));
}

// ---------------------------------------------------------------------------------------
// Event delivery
// ---------------------------------------------------------------------------------------
// Runs, in time order, every event that is due by now. True when anything ran.
bool deliverDue() {
    uint64_t now = machineClockNs();
    bool any = false;
    for (;;) {
        uint64_t tTick = countToNs(nextTickCount);
        uint64_t tVga = vgaNextEvent();
        uint64_t tKey = keyboardNextEvent();
        uint64_t tMouse = mouseNextEvent();
        uint64_t t = std::min({tTick, tVga, tKey, tMouse});
        if (t > now) break;
        any = true;
        if (t == tTick)
            runTick();
        else if (t == tVga)
            vgaRunEvent();
        else if (t == tKey)
            keyboardRunEvent();
        else
            mouseRunEvent();
    }
    return any;
}

void resetState(const Host& h, const MachineConfig& cfg, int argc, char** argv) {
    host = &h;
    config = cfg;
    installSignals();
    signalArrived = 0;
    drainWakePipe();
    powerOnHostNs = host->now();
    arguments.clear();
    for (int i = 0; i < argc && argv; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    std::fill(std::begin(vectors), std::end(vectors), nullptr);
    vectors[8] = systemTickHandler;
    vectors[9] = systemKeyboardHandler;
    vectors[0x1C] = systemTimerHook;
    interruptFlag = true;
    handlerRunning = false;
    irqInService = -1;
    std::fill(std::begin(eoiCounts), std::end(eoiCounts), 0);
    exitProc = nullptr;
    exitCodeValue = 0;
    pendingFailure = 0;

    memoryReset(cfg);
    uint32_t day = powerOnDayCounter();
    uint8_t* bda = conventionalMemory() + 0x400;
    for (int i = 0; i < 4; ++i) bda[0x6C + i] = uint8_t(day >> (8 * i));
    bda[0x49] = 3;
    bda[0x4A] = 80;

    timerAccess = 3;
    timerLowWritten = false;
    ticksDelivered = 0;
    timerDivisor = 65536;
    nextTickCount = 65536;

    vgaReset();
    keyboardControllerReset();
    mouseDriverReset(cfg.mouseDriver);
    if (cfg.mouseDriver) vectors[0x33] = mouseDriverVector;
    xmsReset(cfg.xmsDriver, cfg.xmsKB);
    dosFilesReset(cfg.folders);
}

[[noreturn]] void terminate() {
    if (runActive) throw Termination{};
    throw ProgramTermination{exitCodeValue};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Clock, interrupts and poll points
// ---------------------------------------------------------------------------------------
uint64_t machineClockNs() {
    uint64_t h = host->now();
    return h > powerOnHostNs ? h - powerOnHostNs : 0;
}

uint64_t machineNow() { return machineClockNs(); }

uint64_t machineNextEvent() {
    return std::min(
        {countToNs(nextTickCount), vgaNextEvent(), keyboardNextEvent(), mouseNextEvent()});
}

uint64_t machineTimerTicks() { return ticksDelivered; }
uint32_t timerChipDivisor() { return timerDivisor; }
bool machineSignalPending() { return signalArrived != 0; }
int machineSignalWakeFd() { return wakePipe[0]; }

uint64_t machineEoiCount(int irq) {
    if (irq == 0 || irq == 1) return eoiCounts[irq];
    return eoiCounts[2];
}

void deliverInterrupt(InterruptHandler h, int irq) {
    struct Restore {
        ~Restore() {
            handlerRunning = false;
            interruptFlag = true;
        }
    } restore;
    if (irq >= 0) irqInService = irq;
    interruptFlag = false;
    handlerRunning = true;
    h();
}

bool insideInterrupt() { return handlerRunning; }

void interruptStateClear() {
    handlerRunning = false;
    interruptFlag = true;
    irqInService = -1;
}

InterruptHandler getVector(uint8_t n) { return vectors[n]; }
void setVector(uint8_t n, InterruptHandler h) { vectors[n] = h; }
void disableInterrupts() { interruptFlag = false; }
void enableInterrupts() { interruptFlag = true; }
bool interruptsEnabled() { return interruptFlag; }

void pollPoint() {
    if (handlerRunning) return;
    host->pumpInput();
    checkSignal();
    if (!interruptFlag) return;
    if (deliverDue()) return;
    host->waitUntil(machineNextEvent() + powerOnHostNs);
    host->pumpInput();
    checkSignal();
    deliverDue();
}

// ---------------------------------------------------------------------------------------
// Ports
// ---------------------------------------------------------------------------------------
void outp(uint16_t port, uint8_t v) {
    switch (port) {
    case 0x20:
        if (v == 0x20) {
            eoiCounts[irqInService == 0 || irqInService == 1 ? irqInService : 2]++;
            irqInService = -1;
        }
        return;
    case 0x21: return;
    case 0x40:
    case 0x43: timerPortOut(port, v); return;
    case 0x60:
    case 0x64: keyboardPortOut(port, v); return;
    default: vgaPortOut(port, v); return;
    }
}

void outpw(uint16_t port, uint16_t v) {
    outp(port, uint8_t(v));
    outp(uint16_t(port + 1), uint8_t(v >> 8));
}

uint8_t inp(uint16_t port) {
    if (port == 0x3DA || port == 0x64) pollPoint();
    if (port == 0x60 || port == 0x64) return keyboardPortIn(port);
    uint8_t v = 0xFF;
    if (vgaPortIn(port, v)) return v;
    return 0xFF;
}

// ---------------------------------------------------------------------------------------
// Console and command line
// ---------------------------------------------------------------------------------------
namespace {
bool writeAll(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}
}  // namespace

void consoleWriteRaw(const char* text, size_t len) { (void)writeAll(text, len); }

void consoleWrite(const std::string& text) {
    if (!writeAll(text.data(), text.size())) runtimeError(101);
}

void consoleWriteLine(const std::string& text) { consoleWrite(text + "\r\n"); }

int paramCount() { return arguments.empty() ? 0 : int(arguments.size()) - 1; }

std::string paramStr(int i) {
    std::string s;
    if (i == 0) {
        if (!arguments.empty() && !arguments[0].empty() && arguments[0][0] == '/') {
            s = arguments[0];
        } else {
            char buf[4096];
            ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
            if (n > 0)
                s.assign(buf, size_t(n));
            else if (!arguments.empty())
                s = arguments[0];
        }
    } else if (i > 0 && i < int(arguments.size())) {
        s = arguments[size_t(i)];
    }
    if (s.size() > 255) s.resize(255);
    return s;
}

// ---------------------------------------------------------------------------------------
// Termination
// ---------------------------------------------------------------------------------------
ExitProcedure getExitProc() { return exitProc; }
void setExitProc(ExitProcedure p) { exitProc = p; }
uint8_t exitCode() { return exitCodeValue; }

void dosExit(uint8_t code) {
    exitCodeValue = code;
    pendingFailure = 0;
    terminate();
}

void runtimeError(uint8_t code) {
    exitCodeValue = code;
    pendingFailure = code;
    terminate();
}

const Host& machineHost() { return *host; }

void machinePowerOn(const Host& h, const MachineConfig& cfg, int argc, char** argv) {
    runActive = false;
    resetState(h, cfg, argc, argv);
}

int machineRun(const Host& h, const MachineConfig& cfg, int argc, char** argv, ProgramEntry entry) {
    resetState(h, cfg, argc, argv);
    runActive = true;
    try {
        int code = entry();
        exitCodeValue = uint8_t(code);
    } catch (const Termination&) {}
    // The chain: take the head, clear it, call it, until the head stays empty. Each
    // procedure may end with an exit of its own, which only changes the code.
    while (ExitProcedure p = exitProc) {
        exitProc = nullptr;
        interruptStateClear();
        try {
            p();
        } catch (const Termination&) {}
    }
    interruptStateClear();
    if (pendingFailure) {
        std::string msg = "Runtime error " + std::to_string(pendingFailure) + ".\r\n";
        consoleWriteRaw(msg.data(), msg.size());
    }
    if (displayGraphics()) biosSetMode(3);
    runActive = false;
    host->shutdown();
    return exitCodeValue;
}
