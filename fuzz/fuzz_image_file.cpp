// Image-container files: load, then draw every image plain and as outline, and test
// probes against each with the outline collision test.
#include "fuzz_common.h"
#include "game/collision.h"
#include "graphics/draw.h"
#include "graphics/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzEnterScratchDir();
    if (!fuzzWriteFile("f.kvt", data, size)) return 0;
    fuzzStartLibrary();
    if (loadImageFile("f.kvt") != 0) return 0;
    static const int16_t spots[][2] = {{0, 0}, {-3, -5}, {300, 180}, {-100, 50}, {160, 230}};
    for (uint16_t n = 0; n < imageCount(); n++) {
        for (auto& s : spots) {
            drawImage(s[0], s[1], imageBits(n));
            drawOutline(s[0], s[1], n);
            outlineCrossings(s[0] + 5, s[1] + 5, s[0] + 40, s[1] + 60, s[0], s[1], n);
            outlineCrossings(s[0], s[1] + 10, s[0] + 15, s[1] + 10, s[0], s[1], n);
        }
        imageHasOutline(n);
    }
    return 0;
}
