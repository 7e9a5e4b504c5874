// The palette loader of image-container files, then the palette applied.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzEnterScratchDir();
    if (!fuzzWriteFile("p.kvt", data, size)) return 0;
    fuzzStartLibrary();
    loadFilePalette("p.kvt");
    buildColourRamp();
    applyFilePalette();
    return 0;
}
