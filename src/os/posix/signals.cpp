// Termination signals (every catchable signal whose default would end the process) and the
// alarm (SIGALRM from the interval timer) on a POSIX system, taken on the program's thread
// without restarting the system call they cut short, and a self-pipe as the wake a
// sleeping host polls. A broken pipe is no signal: the write fails.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "os/posix/internal.h"
#include "os/posix/posix_os.h"

struct OsWake {
    int pipe[2] = {-1, -1};
};

namespace {

// SIGALRM itself is one of them when a program sends it; the alarm's is the kernel's.
const int kTerminationSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR};

OsWake wake;
void (*terminateHandler)() = nullptr;
void (*alarmHandler)() = nullptr;
volatile sig_atomic_t alarmPassedOn = 0;  // the alarm's expiry, passed on from another thread

void raiseWake() {
    if (wake.pipe[1] < 0) return;
    const int saved = errno;
    const char b = 1;
    ssize_t r = write(wake.pipe[1], &b, 1);
    (void)r;
    errno = saved;
}

void onTerminationSignal(int sig) {
    if (!onProgramThread(sig)) return;
    terminateHandler();
    raiseWake();
}

// The interval timer's expiry comes from the kernel, or from this handler on a thread that
// took it and passed it on; a SIGALRM that a program sent ends the program.
void onAlarmSignal(int sig, siginfo_t* info, void*) {
    const bool expiry =
        info->si_code == SI_KERNEL || (info->si_code == SI_TKILL && alarmPassedOn != 0);
    alarmPassedOn = expiry ? 1 : 0;
    if (!onProgramThread(sig)) return;
    alarmPassedOn = 0;
    if (expiry)
        alarmHandler();
    else
        terminateHandler();
    raiseWake();
}

void openWake() {
    if (wake.pipe[0] >= 0 || pipe(wake.pipe) != 0) return;
    for (int fd : wake.pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

}  // namespace

OsWake* posixTakeSignals(void (*onTerminate)(), void (*onAlarm)()) {
    openWake();
    terminateHandler = onTerminate;
    alarmHandler = onAlarm;
    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a waiting system call is cut short
    for (int sig : kTerminationSignals) sigaction(sig, &sa, nullptr);
    sa.sa_handler = nullptr;
    sa.sa_sigaction = onAlarmSignal;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGALRM, &sa, nullptr);
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, nullptr);
    takeProgramThread();
    return &wake;
}

void posixSetAlarm(uint64_t firstUs, uint64_t thenUs) {
    itimerval t{};
    t.it_value.tv_sec = time_t(firstUs / 1000000);
    t.it_value.tv_usec = suseconds_t(firstUs % 1000000);
    t.it_interval.tv_sec = time_t(thenUs / 1000000);
    t.it_interval.tv_usec = suseconds_t(thenUs % 1000000);
    setitimer(ITIMER_REAL, &t, nullptr);
}

void posixClearWake(OsWake* w) {
    char buf[64];
    if (w && w->pipe[0] >= 0)
        while (read(w->pipe[0], buf, sizeof buf) > 0) {}
}

void posixExitAtOnce(int code) { _exit(code); }

int posixWakeFd(const OsWake* w) { return w ? w->pipe[0] : -1; }
