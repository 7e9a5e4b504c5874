// The plain references the benchmarks are measured beside: a memcpy of the same bytes in
// ordinary memory, so that the cost of the machine's path shows as a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

inline void referenceCopy(benchmark::State& state, size_t bytes) {
    std::vector<uint8_t> a(bytes, 3), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
