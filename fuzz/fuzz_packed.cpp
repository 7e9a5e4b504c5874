// The packed-stream decoder on streams from outside, into a buffer of fixed size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/packed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> out(65536);
    unpackChecked(data, uint32_t(size), out.data(), uint32_t(out.size()));
    unpackChecked(data, uint32_t(size), out.data(), 100);
    return 0;
}
