// The window host's own code, run on SDL's memory-only video driver: the picture the window
// shows for the displayed frame, darkened while paused, the title with the lock lights,
// the pointer's way back to the screen pixel, and the key map by SDL's own key names.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hosts/scripted/scripted.h"
#include "hosts/sdl/host_sdl_keymap.h"
#include "hosts/sdl/host_sdl_present.h"
#include "hosts/sdl/host_sdl_window.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

// A frame of noise on the machine: every plane byte random, a random palette, in the
// 320x240 unchained mode or in mode 0x13's 200 lines.
void noisyFrame(int lines, unsigned seed) {
    machineReset(MachineConfig{});
    biosSetMode(0x13);
    if (lines == 240) {
        outpw(0x3C4, 0x0604);
        outpw(0x3D4, 0x0011);
        for (uint16_t w :
             {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317})
            outpw(0x3D4, w);
    }
    std::mt19937 rng(seed);
    std::vector<uint8_t> fill(0x10000);
    for (int p = 0; p < 4; ++p) {
        for (auto& b : fill) b = uint8_t(rng());
        outpw(0x3C4, uint16_t(0x02 | (1 << p) << 8));
        vgaWriteSpan(0, fill.data(), 0x10000);
    }
    uint8_t* pal = dataSegmentAlloc(768);
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t(rng() & 63);
    biosSetDacBlock(0, 256, farAddrOf(pal));
    while (inp(0x3DA) & 8) {}
    while (!(inp(0x3DA) & 8)) {}
}

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        machineReset(MachineConfig{});
        ASSERT_TRUE(openWindow()) << SDL_GetError();
    }
    void TearDown() override {
        presentForget();
        closeWindow();
        quitVideo();
    }
    void resize(int w, int h) {
        SDL_SetWindowSize(sdlWindow(), w, h);
        windowResized();
        presentWhole();
        SDL_Surface* s = SDL_GetWindowSurface(sdlWindow());
        ASSERT_TRUE(s != nullptr && s->w == w && s->h == h) << w << "x" << h;
    }
    // The window's pixel at (x, y) as 0xRRGGBB.
    uint32_t windowPixel(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(sdlWindow());
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch +
                           size_t(x) * s->format->BytesPerPixel;
        uint32_t v = 0;
        std::memcpy(&v, p, s->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    // Every window pixel: the frame's pixel under its centre inside the picture, black in
    // the frame around it. Returns the number of wrong pixels (the first few reported).
    int wrongPixels(const std::vector<uint32_t>& frame, int lines) {
        SDL_Surface* s = SDL_GetWindowSurface(sdlWindow());
        const SDL_Rect vp = viewport(s->w, s->h);
        int wrong = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                uint32_t want = 0;
                if (x >= vp.x && x < vp.x + vp.w && y >= vp.y && y < vp.y + vp.h) {
                    const int sx = (2 * (x - vp.x) + 1) * 320 / (2 * vp.w);
                    const int sy = (2 * (y - vp.y) + 1) * lines / (2 * vp.h);
                    want = frame[size_t(sy) * 320 + sx];
                }
                if (windowPixel(x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << s->w << "x" << s->h << " pixel " << x << "," << y;
            }
        return wrong;
    }
};

}  // namespace

// In both screen modes and at whole and other sizes of the window, the window shows the
// displayed frame, each window pixel the screen pixel under its centre.
TEST_F(SdlWindow, ShowsTheDisplayedFrameScaledIntoThePicturesPlace) {
    for (int lines : {240, 200}) {
        for (auto [w, h] : {std::pair{640, 480}, {960, 720}, {700, 650}, {1000, 500}}) {
            noisyFrame(lines, unsigned(w + lines));
            resize(w, h);
            presentRetrace();
            std::vector<uint32_t> frame(size_t(320) * lines);
            displayRender(frame.data());
            EXPECT_EQ(wrongPixels(frame, lines), 0) << w << "x" << h << ", " << lines << " lines";
        }
    }
}

// After the first picture only what changed is drawn, and it is drawn; while paused the
// window shows the same frame at half brightness, and after the pause the frame itself.
TEST_F(SdlWindow, FollowsChangesAndDarkensWhilePaused) {
    noisyFrame(240, 7);
    resize(640, 480);
    presentRetrace();
    outpw(0x3C4, 0x0F02);
    vgaFill(uint16_t(80 * 100), 0x05, 80);  // screen line 100, all four planes
    presentRetrace();
    std::vector<uint32_t> frame(320 * 240);
    displayRender(frame.data());
    EXPECT_EQ(wrongPixels(frame, 240), 0);

    presentDimmed(true);
    std::vector<uint32_t> dark = frame;
    for (uint32_t& p : dark) p = (p >> 1) & 0x7F7F7F;
    EXPECT_EQ(wrongPixels(dark, 240), 0) << "paused";
    presentDimmed(false);
    presentRetrace();
    EXPECT_EQ(wrongPixels(frame, 240), 0) << "after the pause";
}

TEST_F(SdlWindow, TheTitleShowsTheLockLightsAndThePause) {
    showLeds(1);
    std::string title = SDL_GetWindowTitle(sdlWindow());
    EXPECT_NE(title.find("[*] Scroll Lock"), std::string::npos) << title;
    EXPECT_NE(title.find("[ ] Num Lock"), std::string::npos) << title;
    EXPECT_NE(title.find("[ ] Caps Lock"), std::string::npos) << title;
    EXPECT_EQ(title.find("PAUSED"), std::string::npos) << title;
    showLeds(6);
    showPaused(true);
    title = SDL_GetWindowTitle(sdlWindow());
    EXPECT_NE(title.find("PAUSED"), std::string::npos) << title;
    EXPECT_NE(title.find("[ ] Scroll Lock"), std::string::npos) << title;
    EXPECT_NE(title.find("[*] Num Lock"), std::string::npos) << title;
    EXPECT_NE(title.find("[*] Caps Lock"), std::string::npos) << title;
}

// A window position at the centre of a screen pixel's picture gives that pixel back.
TEST_F(SdlWindow, APositionInTheWindowIsTheScreenPixelShownThere) {
    for (int lines : {240, 200}) {
        noisyFrame(lines, 3);
        for (auto [w, h] : {std::pair{640, 480}, {1000, 500}}) {
            resize(w, h);
            const SDL_Rect vp = viewport(w, h);
            for (int sy = 0; sy < lines; sy += 7)
                for (int sx = 0; sx < 320; sx += 3) {
                    const int wx = vp.x + (2 * sx + 1) * vp.w / 640;
                    const int wy = vp.y + (2 * sy + 1) * vp.h / (2 * lines);
                    int gx = -1, gy = -1;
                    windowToScreen(wx, wy, gx, gy);
                    ASSERT_EQ(gx, sx) << w << "x" << h;
                    ASSERT_EQ(gy, sy) << w << "x" << h;
                }
        }
    }
}

// SDL's own names for the physical keys, against the PC keys they are: the key map's
// numbers are SDL's, so a slip in them shows here.
TEST(SdlKeys, SdlsKeysAreThePcKeysAtTheirPlace) {
    const std::pair<SDL_Scancode, uint16_t> keys[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_UP, 0xE048},
        {SDL_SCANCODE_LEFT, 0xE04B},
        {SDL_SCANCODE_RIGHT, 0xE04D},
        {SDL_SCANCODE_DOWN, 0xE050},
        {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_RALT, 0xE038},
        {SDL_SCANCODE_SCROLLLOCK, 0x46},
        {SDL_SCANCODE_PAUSE, 0xE11D},
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_KP_ENTER, 0xE01C},
        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_4, 0x4B},
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_PRINTSCREEN, 0xE037},
        {SDL_SCANCODE_BACKSLASH, 0x2B},
        {SDL_SCANCODE_NONUSHASH, 0x2B},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_APPLICATION, 0xE05D},
        {SDL_SCANCODE_LGUI, 0xE05B},
        {SDL_SCANCODE_RCTRL, 0xE01D},
        {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_KP_DIVIDE, 0xE035},
        {SDL_SCANCODE_INTERNATIONAL1, 0x73},
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_F13, 0},
        {SDL_SCANCODE_MUTE, 0},
        {SDL_SCANCODE_AC_BACK, 0},
    };
    for (auto [sc, make] : keys) EXPECT_EQ(pcKeyOf(sc), make) << SDL_GetScancodeName(sc);
}
