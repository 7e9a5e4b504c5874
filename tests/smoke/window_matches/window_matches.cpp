// Checks that an X11 window shows a frame exactly: the picture is the largest whole
// multiple of the frame that fits, centred, each frame pixel a k x k block, and the rest of
// the window black. Reads the window's pixels back from the X server, as a person at the
// screen would see them.
//   window_matches WINDOW-ID FRAME.ppm     (binary PPM, 320 wide, 240 or 200 lines)
// Exit 0 when every pixel matches; 1 with the first differences printed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Frame {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

bool readPpm(const char* path, Frame& f) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return false;
    int max = 0;
    const bool header = std::fscanf(in, "P6 %d %d %d", &f.w, &f.h, &max) == 3 && max == 255 &&
                        std::fgetc(in) != EOF && f.w > 0 && f.h > 0 && f.w <= 4096 && f.h <= 4096;
    f.rgb.resize(header ? size_t(f.w) * f.h * 3 : 0);
    const bool body = header && std::fread(f.rgb.data(), 1, f.rgb.size(), in) == f.rgb.size();
    std::fclose(in);
    return body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_matches WINDOW-ID FRAME.ppm\n");
        return 2;
    }
    const unsigned long id = std::strtoul(argv[1], nullptr, 0);
    Frame frame;
    if (id == 0 || !readPpm(argv[2], frame)) {
        std::fprintf(stderr, "window_matches: bad window id or frame file\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_matches: cannot open the display\n");
        return 2;
    }
    XWindowAttributes attr;
    if (!XGetWindowAttributes(display, Window(id), &attr)) return 2;
    XImage* image = XGetImage(display, Window(id), 0, 0, unsigned(attr.width),
                              unsigned(attr.height), AllPlanes, ZPixmap);
    if (image == nullptr) return 2;
    // The picture is shown 4:3 whatever its lines: k times 320 x 240.
    const int k = std::min(attr.width / 320, attr.height / 240);
    const int vw = 320 * k, vh = 240 * k;
    const int ox = (attr.width - vw) / 2, oy = (attr.height - vh) / 2;
    long wrong = 0;
    for (int y = 0; y < attr.height; ++y) {
        for (int x = 0; x < attr.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned got = unsigned(p & 0xFFFFFF);
            unsigned want = 0;
            if (k >= 1 && x >= ox && x < ox + vw && y >= oy && y < oy + vh) {
                // The frame line under the window row's centre, as the window host picks it.
                const int fx = (x - ox) / k, fy = (2 * (y - oy) + 1) * frame.h / (2 * vh);
                const unsigned char* c = &frame.rgb[(size_t(fy) * frame.w + fx) * 3];
                want = unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | c[2];
            }
            if (got != want && wrong++ < 5)
                std::printf("window pixel %d,%d is %06X, the frame's %06X\n", x, y, got, want);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    if (k < 1) std::printf("window %dx%d smaller than the frame\n", attr.width, attr.height);
    if (wrong > 0) std::printf("%ld pixels differ\n", wrong);
    return wrong == 0 && k >= 1 ? 0 : 1;
}
