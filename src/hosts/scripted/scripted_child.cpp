// The scripted runs of the program in a child process on a POSIX system: the program's
// state is global, so each run gets a copy of the test's process of its own (fork), whose
// standard output comes back through a pipe.
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "hosts/scripted/scripted.h"

RunResult runScripted(const ScriptedRun& run, ProgramEntry entry) {
    RunResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 1);
        close(out[1]);
        int code = runScriptedInProcess(run, entry);
        std::fflush(nullptr);
        _exit(code < 0 ? 127 : code & 0xFF);
    }
    close(out[1]);
    // Drain the pipe while the child runs, so a big output cannot block it.
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const long limitMs = 120000;
    bool open = true, killed = false;
    while (open) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= limitMs) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        int r = poll(&p, 1, int(std::min(limitMs - elapsed, 1000L)));
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        char buf[65536];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0)
            result.output.append(buf, size_t(n));
        else if (n == 0 || errno != EINTR)
            open = false;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.crashed = true;
        result.signal = WTERMSIG(status);
    }
    if (killed) result.crashed = true;
    return result;
}
