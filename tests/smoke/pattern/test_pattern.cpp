// A test pattern for the window host: sets the unchained 320x240 mode (or, with -f, keeps
// the 200 lines of mode 0x13), loads all 256 colours, draws a picture that shows the
// aspect (a circle), the sharpness (one-pixel checks and lines) and the DAC (every colour),
// and follows the mouse with a cross and the keyboard with a row of lit bits. Esc ends it.
// On the way out it reports what it saw, so a script can check the keys and the pointer:
//   "pointer X Y" and "keys XX XX ..." (every scan-code byte but the 0xFA answers).
// With -w PATH it writes the displayed frame to PATH (binary PPM) after each change has
// been shown, so that a script can compare the window with it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/sdl/host_sdl.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "os/posix/posix_os.h"

namespace {

constexpr int kWidth = 320;
int lines = 240;

// Keyboard, from the program's own vector-9 handler.
InterruptHandler oldKeyboard = nullptr;
bool escDown = false, escSeen = false;
uint8_t leds = 0;
uint8_t keyLog[64];
int keyLogCount = 0;
uint32_t lastBytes = 0;  // the last three bytes, newest lowest
bool keysChanged = true;

// Mouse, from the driver's event handler, with the counters read as the program's mouse
// service reads them: no move while the previous counter of an axis is 0.
uint16_t oldMouseMask = 0;
MouseEventHandler oldMouse = nullptr;
uint16_t lastSi = 0, lastDi = 0;
int pointerX = 0, pointerY = 0;
uint8_t buttons = 0;
bool pointerChanged = true;

void keyboardHandler() {
    const uint8_t b = inp(0x60);
    if (b != 0xFA) {
        if (keyLogCount < int(sizeof keyLog)) keyLog[keyLogCount++] = b;
        lastBytes = ((lastBytes << 8) | b) & 0xFFFFFF;
        keysChanged = true;
    }
    if (b == 0x01) escDown = escSeen = true;
    if (b == 0x81) escDown = false;
    // Lock keys switch on release, and the keyboard is told its LEDs.
    const uint8_t before = leds;
    if (b == 0xC6) leds ^= 1;  // Scroll Lock
    if (b == 0xC5) leds ^= 2;  // Num Lock
    if (b == 0xBA) leds ^= 4;  // Caps Lock
    if (leds != before) {
        outp(0x60, 0xED);
        outp(0x60, leds);
    }
    outp(0x20, 0x20);
}

void mouseHandler(const MouseEventRegs& r) {
    const int dx = lastSi == 0 ? 0 : int16_t(r.si - lastSi);
    const int dy = lastDi == 0 ? 0 : int16_t(r.di - lastDi);
    lastSi = r.si;
    lastDi = r.di;
    if (dx != 0 || dy != 0) {
        pointerX = std::min(std::max(pointerX + dx, 0), kWidth - 1);
        pointerY = std::min(std::max(pointerY + dy, 0), lines - 1);
        pointerChanged = true;
    }
    if (uint8_t(r.bx) != buttons) {
        buttons = uint8_t(r.bx);
        pointerChanged = true;
    }
}

// The picture, pixel by pixel.
uint8_t patternPixel(int x, int y) {
    if (x == 0 || y == 0 || x == kWidth - 1 || y == lines - 1) return 15;     // frame
    if (x >= 8 && x < 72 && y >= 8 && y < 72) return ((x + y) & 1) ? 15 : 0;  // checks
    if (x >= 248 && x < 312 && y >= 8 && y < 72) return (y & 1) ? 0 : 12;     // lines
    if (x >= 96 && x < 224 && y >= 8 && y < 72) return uint8_t((y - 8) / 4 * 16 + (x - 96) / 8);
    // A circle of radius 55 below the colours: round only when the picture is 4:3.
    const int cx = 160, cy = lines == 240 ? 150 : 132, radius = 55;
    if (std::fabs(std::hypot(x - cx, y - cy) - radius) < 0.75) return 14;
    if (x == cx && std::abs(y - cy) < radius) return 7;  // cross hairs
    if (y == cy && std::abs(x - cx) < radius) return 7;
    return 1;
}

void putPixel(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= kWidth || y >= lines) return;
    outpw(0x3C4, uint16_t(((1 << (x & 3)) << 8) | 0x02));  // map mask: the pixel's plane
    vgaWrite(uint16_t(y * 80 + x / 4), colour);
}

void drawPattern() {
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < kWidth; ++x) putPixel(x, y, patternPixel(x, y));
}

// A cross over the pointer, red with a white centre, yellow while a button is held.
int markX = -100, markY = -100;
void drawMark(bool show) {
    for (int i = -3; i <= 3; ++i) {
        const uint8_t c = i == 0 ? 15 : (buttons != 0 ? 14 : 12);
        if (show) {
            putPixel(markX + i, markY, c);
            putPixel(markX, markY + i, c);
        } else {
            putPixel(markX + i, markY, patternPixel(markX + i, markY));
            putPixel(markX, markY + i, patternPixel(markX, markY + i));
        }
    }
}

// The last three key bytes as 24 lit or dark boxes along the bottom, newest on the right;
// the three lock states to the right of them.
void drawKeys() {
    const int y0 = lines - 14;
    for (int i = 0; i < 27; ++i) {
        const bool lit =
            i < 24 ? ((lastBytes >> (23 - i)) & 1) != 0 : ((leds >> (i - 24)) & 1) != 0;
        const int x0 = 8 + i * 10 + (i / 8) * 6;
        for (int y = y0; y < y0 + 8; ++y)
            for (int x = x0; x < x0 + 8; ++x) putPixel(x, y, lit ? (i < 24 ? 10 : 13) : 8);
    }
}

void loadColours() {
    uint8_t* dac = dataSegmentAlloc(768);
    static const uint8_t kFirst16[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {32, 32, 32},
                                            {12, 12, 12}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int c = 0; c < 256; ++c) {
        uint8_t* e = dac + 3 * c;
        if (c < 16) {
            e[0] = kFirst16[c][0];
            e[1] = kFirst16[c][1];
            e[2] = kFirst16[c][2];
        } else {
            // Four ramps of 60 steps: red, green, blue and grey.
            const int k = (c - 16) % 60, ramp = (c - 16) / 60;
            const uint8_t v = uint8_t(3 + k);
            e[0] = (ramp == 0 || ramp == 3) ? v : 0;
            e[1] = (ramp == 1 || ramp == 3) ? v : 0;
            e[2] = (ramp == 2 || ramp == 3) ? v : 0;
        }
    }
    biosSetDacBlock(0, 256, farAddrOf(dac));
}

// Mode 0x13 unchained; with 240 lines the CRTC gets the 480-line timing.
void enterMode() {
    biosSetMode(0x13);
    outpw(0x3C4, 0x0604);  // memory mode: chain-4 and odd/even off
    outpw(0x3D4, 0xE317);  // byte mode
    outpw(0x3D4, 0x0014);  // doubleword mode off
    if (lines == 240) {
        outpw(0x3C4, 0x0100);  // synchronous reset
        outp(0x3C2, 0xE3);     // 25 MHz dot clock, sync polarity of 480 lines
        outpw(0x3C4, 0x0300);  // run
        outp(0x3D4, 0x11);
        outp(0x3D5, inp(0x3D5) & 0x7F);  // unprotect CRTC 0-7
        static const uint16_t kTiming[10] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11,
                                             0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
        for (uint16_t w : kTiming) outpw(0x3D4, w);
    }
    outpw(0x3C4, 0x0F02);  // map mask: all planes
}

void setTimerDivisor(uint16_t divisor) {
    outp(0x43, 0x36);
    outp(0x40, uint8_t(divisor));
    outp(0x40, uint8_t(divisor >> 8));
}

// The displayed frame as a binary PPM, written to a new file that then replaces the old,
// so a reader never sees half of one.
void writeFrame(const std::string& path) {
    std::vector<uint32_t> px(size_t(displayWidth()) * displayHeight());
    displayRender(px.data());
    const std::string part = path + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) return;
    std::fprintf(out, "P6 %d %d 255\n", displayWidth(), displayHeight());
    for (uint32_t p : px) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
    std::rename(part.c_str(), path.c_str());
}

// Waits until the frame drawn so far is the displayed one: the next retrace has shown it.
void waitShown() {
    waitRetraceBit(false);
    waitRetraceBit(true);
}

std::string hex2(uint8_t v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

int patternMain() {
    std::string framePath;
    for (int i = 1; i <= paramCount(); ++i) {
        if (paramStr(i) == "-f") lines = 200;
        if (paramStr(i) == "-w" && i < paramCount()) framePath = paramStr(++i);
    }
    consoleWriteLine("Test pattern of the window: Esc ends it.");
    enterMode();
    loadColours();
    drawPattern();
    setTimerDivisor(4096);  // the game's sixteenfold timer, for a true idle load

    disableInterrupts();
    oldKeyboard = getVector(9);
    setVector(9, keyboardHandler);
    enableInterrupts();
    pointerX = kWidth / 2 - 1;
    pointerY = lines / 2 - 1;
    const bool haveMouse = getVector(0x33) != nullptr;
    if (haveMouse) mouseSwapEventHandler(0x7F, mouseHandler, &oldMouseMask, &oldMouse);

    bool unwritten = !framePath.empty();
    while (!escSeen || escDown) {
        pollPoint();
        if (unwritten && !pointerChanged && !keysChanged) {
            waitShown();
            writeFrame(framePath);
            unwritten = false;
        }
        if (pointerChanged || keysChanged) unwritten = !framePath.empty();
        if (pointerChanged) {
            drawMark(false);
            markX = pointerX;
            markY = pointerY;
            drawMark(true);
            pointerChanged = false;
        }
        if (keysChanged) {
            drawKeys();
            keysChanged = false;
        }
    }

    if (haveMouse) mouseSetEventHandler(oldMouseMask, oldMouse);
    disableInterrupts();
    setVector(9, oldKeyboard);
    enableInterrupts();
    setTimerDivisor(0);
    biosSetMode(3);

    consoleWriteLine("pointer " + std::to_string(pointerX) + " " + std::to_string(pointerY));
    std::string keys = "keys";
    for (int i = 0; i < keyLogCount; ++i) keys += " " + hex2(keyLog[i]);
    consoleWriteLine(keys);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    MachineConfig cfg;
    return machineRun(sdlHost, posixOs, cfg, argc, argv, patternMain);
}
