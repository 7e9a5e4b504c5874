// Time from start to the first frame shown, seen from outside as a person sees it: starts
// the program, then watches the X display for its window and reads the window's pixels
// back from the X server until something other than black shows. Prints the milliseconds
// from the start (just before the program is started) to the window being mapped and to
// its first picture, then ends the program with SIGTERM.
//
//   first_frame PROGRAM [ARGUMENTS...]     (in the directory the program is to run in)
//
// Built and run by bench/first_frame.sh; it reads the display to watch from DISPLAY, as
// every X client does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Requests on a window that goes away in between fail; the probe simply looks again.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// A mapped top-level window of at least 320 x 200 pixels, or 0.
Window findWindow(Display* d) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            a.width >= 320 && a.height >= 200)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Whether the window shows anything but black; a window that is gone is forgotten.
bool showsSomething(Display* d, Window& w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) {
        w = 0;
        return false;
    }
    XImage* im = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!im) return false;
    bool lit = false;
    for (int y = 0; y < im->height && !lit; y += 2)
        for (int x = 0; x < im->width && !lit; x += 2)
            if ((XGetPixel(im, x, y) & 0xFFFFFF) != 0) lit = true;
    XDestroyImage(im);
    return lit;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_frame PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "first_frame: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    // A window of an earlier run may still be closing.
    for (int i = 0; findWindow(d); ++i) {
        if (i == 200) {
            std::fprintf(stderr, "first_frame: the display already shows a window\n");
            return 2;
        }
        usleep(10000);
    }
    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        // The program's console report would mix with the probe's own line.
        if (!freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1, shown = -1;
    Window w = 0;
    while (nowMs() - start < 10000) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "first_frame: the program ended before showing a frame\n");
            return 1;
        }
        if (!w && (w = findWindow(d))) mapped = nowMs() - start;
        if (w && showsSomething(d, w)) {
            shown = nowMs() - start;
            break;
        }
        usleep(500);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(d);
    if (shown < 0) {
        std::fprintf(stderr, "first_frame: no frame within 10 s\n");
        return 1;
    }
    std::printf("window mapped %.1f ms, first picture %.1f ms\n", mapped, shown);
    return 0;
}
