// Time from a key event reaching the window to the first shown frame that reflects it, as
// a person at the screen would see it: presses a key through the X server's test extension
// at random moments, then reads a rectangle of the window back from the server every
// quarter millisecond until it differs from what it showed before the press. Between
// presses it waits until the rectangle has been still for a while.
//   key_latency WINDOW-ID PRESSES KEY1 KEY2 X0 Y0 X1 Y1
// KEY1 and KEY2 (X key names) are pressed in turn, each held until the picture answers;
// the rectangle is in screen pixels of the 320x240 picture, placed in the window as the
// host places it (the largest whole multiple of 320x240, centred).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

// From the X test extension (libXtst), whose header the probe does without.
extern "C" int XTestFakeKeyEvent(Display*, unsigned int keycode, int isPress, unsigned long delay);

namespace {

using Clock = std::chrono::steady_clock;

std::vector<unsigned long> grab(Display* d, Window w, int x, int y, int width, int height) {
    std::vector<unsigned long> px;
    XImage* im = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (im == nullptr) return px;
    px.reserve(size_t(width) * height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) px.push_back(XGetPixel(im, i, j));
    XDestroyImage(im);
    return px;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: key_latency WINDOW-ID PRESSES KEY1 KEY2 X0 Y0 X1 Y1\n");
        return 2;
    }
    const Window w = Window(std::strtoul(argv[1], nullptr, 0));
    const int presses = std::atoi(argv[2]);
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 2;
    const unsigned keys[2] = {XKeysymToKeycode(d, XStringToKeysym(argv[3])),
                              XKeysymToKeycode(d, XStringToKeysym(argv[4]))};
    XWindowAttributes attr;
    XGetWindowAttributes(d, w, &attr);
    const int k = std::max(1, std::min(attr.width / 320, attr.height / 240));
    const int ox = (attr.width - 320 * k) / 2, oy = (attr.height - 240 * k) / 2;
    const int x = ox + std::atoi(argv[5]) * k, y = oy + std::atoi(argv[6]) * k;
    const int width = (std::atoi(argv[7]) - std::atoi(argv[5])) * k;
    const int height = (std::atoi(argv[8]) - std::atoi(argv[6])) * k;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pause(0, 300);  // ms: a random phase of tick and retrace
    std::vector<double> got;
    for (int n = 0; n < presses; ++n) {
        // Still for 300 ms: the picture answers nothing else any more.
        std::vector<unsigned long> before = grab(d, w, x, y, width, height);
        for (auto still = Clock::now(); ms(Clock::now() - still) < 300;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::vector<unsigned long> now = grab(d, w, x, y, width, height);
            if (now != before) before = now, still = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        before = grab(d, w, x, y, width, height);
        const unsigned key = keys[n % 2];
        const auto t0 = Clock::now();
        XTestFakeKeyEvent(d, key, True, 0);
        XSync(d, False);
        double latency = -1;
        while (ms(Clock::now() - t0) < 1000) {
            if (grab(d, w, x, y, width, height) != before) {
                latency = ms(Clock::now() - t0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        XTestFakeKeyEvent(d, key, False, 0);
        XSync(d, False);
        if (latency < 0) {
            std::printf("press %d: no change within 1 s\n", n + 1);
            continue;
        }
        got.push_back(latency);
        std::printf("press %d: %.2f ms\n", n + 1, latency);
    }
    XCloseDisplay(d);
    if (got.empty()) return 1;
    std::sort(got.begin(), got.end());
    const auto at = [&](double q) { return got[std::min(got.size() - 1, size_t(q * got.size()))]; };
    std::printf(
        "%zu presses answered: median %.1f ms, 95th percentile %.1f ms, min %.1f, max %.1f\n",
        got.size(), at(0.5), at(0.95), got.front(), got.back());
    return 0;
}
