// The host's conversion of the displayed page to RGB (displayRender of a 320x240 frame)
// beside a plain memcpy of the same output bytes (320 * 240 * 4), in the same run. The
// third benchmark times both in turn and reports their ratio (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "hosts/scripted/scripted.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

constexpr size_t kPixels = 320 * 240;

// The unchained 320x240 mode with a busy picture in all four planes and a full palette.
void setUpFrame() {
    machineReset(MachineConfig{});
    biosSetMode(0x13);
    outpw(0x3C4, 0x0604);
    outpw(0x3D4, 0x0011);  // unprotect, then the 240-line table
    const uint16_t table[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11,
                              0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
    for (uint16_t w : table) outpw(0x3D4, w);
    for (int p = 0; p < 4; ++p) {
        outpw(0x3C4, uint16_t(0x02 | (1 << p) << 8));
        for (uint32_t o = 0; o < 0x10000; ++o) vgaWrite(uint16_t(o), uint8_t(o * 7 + p * 31));
    }
    uint8_t* pal = dataSegmentAlloc(768);
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t(i * 5);
    biosSetDacBlock(0, 256, farAddrOf(pal));
}

struct Buffers {
    std::vector<uint32_t> out = std::vector<uint32_t>(kPixels);
    std::vector<uint32_t> src = std::vector<uint32_t>(kPixels, 0x123456);
    Buffers() { setUpFrame(); }
};

Buffers& buffers() {
    static Buffers b;
    return b;
}

// The argument picks the form of the conversion (VgaPath: 0 plain, 1 SSE2, 2 AVX2, 3
// AVX-512); one the processor lacks is skipped. Without an argument: the one chosen at
// start-up.
bool pickPath(benchmark::State& state, VgaPath& was) {
    was = vgaPathInUse();
    if (state.range(0) < 0) return true;
    const auto p = VgaPath(state.range(0));
    if (!vgaPathSupported(p)) {
        state.SkipWithError("the processor lacks this path");
        return false;
    }
    useVgaPath(p);
    return true;
}

void pathArgs(benchmark::internal::Benchmark* b) {
    for (int p = -1; p <= 3; ++p) b->Arg(p);
}

void BM_DisplayRender(benchmark::State& state) {
    Buffers& b = buffers();
    VgaPath was;
    if (!pickPath(state, was)) return;
    for (auto _ : state) {
        displayRender(b.out.data());
        benchmark::DoNotOptimize(b.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 4));
    useVgaPath(was);
}
BENCHMARK(BM_DisplayRender)->Apply(pathArgs);

void BM_MemcpyFrameBytes(benchmark::State& state) {
    Buffers& b = buffers();
    for (auto _ : state) {
        std::memcpy(b.out.data(), b.src.data(), kPixels * 4);
        benchmark::DoNotOptimize(b.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 4));
}
BENCHMARK(BM_MemcpyFrameBytes);

void BM_RenderToMemcpyRatio(benchmark::State& state) {
    Buffers& b = buffers();
    VgaPath was;
    if (!pickPath(state, was)) return;
    using Clock = std::chrono::steady_clock;
    double renderNs = 0, copyNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        displayRender(b.out.data());
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        std::memcpy(b.out.data(), b.src.data(), kPixels * 4);
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        renderNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    double n = double(state.iterations());
    state.counters["render_us"] = renderNs / n / 1000;
    state.counters["memcpy_us"] = copyNs / n / 1000;
    state.counters["ratio"] = copyNs > 0 ? renderNs / copyNs : 0;
    state.counters["goal_ratio"] = vgaPathInUse() >= VgaPath::Avx2 ? 2 : 3;
    useVgaPath(was);
}
BENCHMARK(BM_RenderToMemcpyRatio)->Apply(pathArgs);

}  // namespace
