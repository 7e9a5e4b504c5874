// The background loader, then drawBackground at scroll positions taken from the input.
#include <cstring>

#include "background/background.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzEnterScratchDir();
    // The first 8 bytes choose four scroll positions; the rest is the file.
    int16_t pos[4] = {0, 0, 0, 0};
    size_t head = size < sizeof pos ? size : sizeof pos;
    std::memcpy(pos, data, head);
    if (!fuzzWriteFile("b.ibg", data + head, size - head)) return 0;
    freeBackground();
    fuzzStartLibrary();
    if (loadBackground("b.ibg") == 0) {
        setBackgroundPalette();
        for (uint8_t page = 0; page < 2; page++) {
            selectDrawPage(page);
            drawBackground(pos[0], pos[1]);
            drawBackground(pos[2], pos[3]);
            setClip(319, 239);
            drawBackground(int16_t(pos[0] ^ pos[3]), int16_t(pos[1] - pos[2]));
            setClip(319, 190);
        }
    }
    freeBackground();
    return 0;
}
