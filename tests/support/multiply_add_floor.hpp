// For the networks' benchmarks: the floor their forward passes are held to, a
// plain loop doing a given number of multiply-adds as one value times a run of
// weights added into as many sums (the shape of the convolutions' inner loop).
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::test {

// The run's length is fixed at compile time, as a layer's channel count would
// let a compiler vectorise the loop.
template <size_t run>
void multiply_add_floor(benchmark::State& state, uint64_t multiply_adds) {
    const uint64_t runs = multiply_adds / run;
    std::vector<float> x(4096), w(64 * run), acc(run);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i % 13) * 0.01f;
    for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>(i % 7) * 0.001f;
    for (auto _ : state) {
        for (uint64_t r = 0; r < runs; ++r) {
            const float v = x[r & 4095];
            const float* wr = w.data() + (r & 63) * run;
            for (size_t j = 0; j < run; ++j) acc[j] += v * wr[j];
        }
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace vantrel::test
