// Graphics library benchmarks, each beside a plain reference that moves the same bytes
// in ordinary memory (memcpy / memset), so the cost of the planar VGA path shows as a
// ratio: bytes_per_second of the routine against that of its reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/draw.h"
#include "graphics/images.h"
#include "graphics/library.h"
#include "graphics/text.h"
#include "hosts/scripted/scripted.h"
#include "kvt_writer.h"
#include "machine/machine.h"
#include "packer.h"
#include "reference.h"

namespace {

// One sprite is 40 * 50 = 2,000 pixels; the image benchmarks and their memcpy all count this as
// their bytes per pass, so their rates compare directly.
constexpr int kSpriteW = 40, kSpriteH = 50;
const std::string kLine = "SCORE: 0012345   LEVEL: 07 ok";  // 30 characters with the blank below

struct Setup {
    std::vector<uint8_t> plain, packed;
    Setup() {
        // The order matters: the library starts on a freshly reset machine, and the work buffer's
        // size is set before it is allocated.
        machineReset(MachineConfig{});
        graphicsInit();
        enterMode240();
        setWorkBufferSize(65000);
        allocWorkBuffer();
        std::vector<uint8_t> pixels(kSpriteW * kSpriteH);
        for (int y = 0; y < kSpriteH; ++y)
            for (int x = 0; x < kSpriteW; ++x)
                pixels[y * kSpriteW + x] = uint8_t(1 + (x / 5 + y / 7) % 12);
        plain = planarBitmap(kSpriteW, kSpriteH, pixels);
        // The first four bytes stay as they are; only what follows them is packed.
        packed.assign(plain.begin(), plain.begin() + 4);
        const auto s = packStream(std::vector<uint8_t>(plain.begin() + 4, plain.end()), true);
        packed.insert(packed.end(), s.begin(), s.end());
        setTransparentKey(0);
    }
};

// Built on the first call and then shared, so page, clip and colour settings carry over from one
// benchmark to the next.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_DrawImagePlain(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) drawImage(100, 80, s.plain.data());
    state.SetBytesProcessed(int64_t(state.iterations()) * kSpriteW * kSpriteH);
}
BENCHMARK(BM_DrawImagePlain);

void BM_DrawImagePacked(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) drawImage(100, 80, s.packed.data());
    state.SetBytesProcessed(int64_t(state.iterations()) * kSpriteW * kSpriteH);
}
BENCHMARK(BM_DrawImagePacked);

void BM_DrawImageReferenceMemcpy(benchmark::State& state) {
    referenceCopy(state, kSpriteW * kSpriteH);
}
BENCHMARK(BM_DrawImageReferenceMemcpy);

void BM_DrawText30(benchmark::State& state) {
    setup();
    setColourPair(0x0807);
    const std::string line = kLine + " ";
    for (auto _ : state) drawText(4, 200, line);
    // The same product as in the memcpy reference, blank included.
    state.SetBytesProcessed(int64_t(state.iterations()) * 14 * textWidth(line));
    state.counters["chars"] = double(line.size());
}
BENCHMARK(BM_DrawText30);

void BM_DrawTextReferenceMemcpy(benchmark::State& state) {
    // A filter may select this benchmark alone, so it cannot count on another having started the
    // library.
    setup();
    referenceCopy(state, size_t(14) * textWidth(kLine + " "));
}
BENCHMARK(BM_DrawTextReferenceMemcpy);

void BM_CopyDrawPageTo(benchmark::State& state) {
    setup();
    setClip(319, 239);
    selectDrawPage(2);
    for (auto _ : state) copyDrawPageTo(1);
    // Page 0 is selected again because the machine is shared with the other benchmarks.
    selectDrawPage(0);
    state.SetBytesProcessed(int64_t(state.iterations()) * 239 * 320);
}
BENCHMARK(BM_CopyDrawPageTo);

void BM_CopyDrawPageToReferenceMemcpy(benchmark::State& state) { referenceCopy(state, 239 * 320); }
BENCHMARK(BM_CopyDrawPageToReferenceMemcpy);

void BM_ClearPage(benchmark::State& state) {
    setup();
    for (auto _ : state) clearPage(1, 9);
    // Four planes of 19,200 bytes make 76,800, one byte for each pixel of 320x240.
    state.SetBytesProcessed(int64_t(state.iterations()) * 19200 * 4);
}
BENCHMARK(BM_ClearPage);

void BM_ClearPageReferenceMemset(benchmark::State& state) {
    std::vector<uint8_t> page(19200 * 4);
    for (auto _ : state) {
        std::memset(page.data(), 9, page.size());
        // Together with the clobber, this keeps the compiler from dropping a memset whose result
        // is never read.
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_ClearPageReferenceMemset);

}  // namespace
