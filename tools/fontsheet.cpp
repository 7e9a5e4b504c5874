// Draws the whole character set of the built-in font, in ink on paper, into the
// 320x240 mode and writes the displayed frame as PNG, for a person to look at.
//
// Usage: fontsheet OUTPUT.PNG [SCALE]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/internal.h"
#include "graphics/library.h"
#include "graphics/text.h"
#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "machine/pc.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fontsheet OUTPUT.PNG [SCALE]\n");
        return 2;
    }
    const int scale = argc > 2 ? std::atoi(argv[2]) : 1;
    if (scale < 1 || scale > 8) {
        std::fprintf(stderr, "fontsheet: scale 1 to 8\n");
        return 2;
    }
    machineReset(MachineConfig{});
    graphicsInit();
    if (libraryDisabled) return 1;
    enterMode240();
    clearPage(0, 1);
    setColourPair(0x010F);  // paper 1 (blue), ink 15 (white)
    // 16 codes a row, each in a cell of 19 pixels.
    for (int code = 32; code <= 240; ++code) {
        const int i = code - 32;
        drawChar(int16_t(8 + 19 * (i % 16)), int16_t(4 + 15 * (i / 16)), uint8_t(code));
    }
    setColourPair(0x0807);  // the game's status line: paper 8, ink 7
    drawText(8, 204, "SCORE: 012345  LEVEL: 3  Fast & {quiet} $5 @ 100%");
    setColourPair(0x000E);  // transparent paper, ink 14
    const std::string cyrillic =
        "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0! \x9E\xAB\xA8\xEF \x89\xAE\xA3 \x99\xE3\xAA\xA0";
    drawText(8, 220, cyrillic + "  Quick brown fox jumps");
    showPage(0);
    pollPoint();
    showPage(0);

    const int w = displayWidth(), h = displayHeight();
    std::vector<uint32_t> frame(size_t(w) * h);
    displayRender(frame.data());
    std::vector<uint32_t> big(size_t(w) * h * scale * scale);
    for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x)
            big[size_t(y) * w * scale + x] = frame[size_t(y / scale) * w + x / scale];
    if (!writePng(argv[1], big.data(), w * scale, h * scale)) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
