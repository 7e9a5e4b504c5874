// The program's thread on a system with threads: a signal that another thread took (one
// the window system started) is passed on to it, so that it cuts short what the program
// waits in.
#include <pthread.h>

#include <csignal>

#include "os/posix/internal.h"

namespace {

pthread_t programThread;

}  // namespace

void takeProgramThread() { programThread = pthread_self(); }

bool onProgramThread(int sig) {
    if (pthread_equal(pthread_self(), programThread)) return true;
    pthread_kill(programThread, sig);
    return false;
}
