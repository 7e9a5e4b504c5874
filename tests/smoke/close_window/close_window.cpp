// Asks an X11 window to close, as a window manager's close button does: sends it the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS it takes part in. The smoke tests run under
// a bare virtual X server, where no window manager is there to do it. With --destroy it
// destroys the window instead, from outside, as a misbehaving client could.
//   close_window [--destroy] WINDOW-ID   (decimal or 0x hexadecimal, as xdotool prints it)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool destroy = argc == 3 && std::strcmp(argv[1], "--destroy") == 0;
    if (argc != 2 && !destroy) {
        std::fprintf(stderr, "usage: close_window [--destroy] WINDOW-ID\n");
        return 2;
    }
    const char* given = argv[argc - 1];
    char* end = nullptr;
    const unsigned long id = std::strtoul(given, &end, 0);
    if (end == given || *end != '\0' || id == 0) {
        std::fprintf(stderr, "close_window: not a window id: %s\n", given);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "close_window: cannot open the display\n");
        return 1;
    }
    if (destroy) {
        XDestroyWindow(display, Window(id));
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Window(id);
    ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, Window(id), False, NoEventMask, &ev);
    XSync(display, False);
    XCloseDisplay(display);
    if (sent == 0) {
        std::fprintf(stderr, "close_window: the message could not be sent\n");
        return 1;
    }
    return 0;
}
