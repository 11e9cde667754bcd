// Reading one Probe Scanner id ("ABC-123", seven glyphs, at scale 1) with an id
// network of the built-in shape, against the floor of a plain loop doing as
// many multiply-adds as the network's layers hold for that row (one value
// times a run of 64 weights into 64 sums). The weights are seeded until
// trained ones exist.
#include "domain/localnet/id_reader.hpp"
#include "synth/glyphs.hpp"
#include "synth/model_files.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/multiply_add_floor.hpp"
#include "tests/support/picture_paint.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace vantrel {
namespace {

using namespace domain::localnet;

constexpr uint32_t kRowWidth = 72;
constexpr double kScale = 1.0;
constexpr int kGlyphs = 7;

const IdNet& model() {
    static const IdNet net = [] {
        const auto shape = synth::builtin_id_shape();
        return synth::seeded_id_net(shape, 96);
    }();
    return net;
}

const Picture& probe_row() {
    static const Picture row = [] {
        Picture p = test::filled_picture(kRowWidth, 20, {22, 24, 28});
        synth::draw_text(p, synth::Face::dejavu_sans, 12, 3, 14, "ABC-123", {200, 200, 190});
        return p;
    }();
    return row;
}

// Every tap of every layer on the row's grid: 24 rows by (W' + 16) columns.
uint64_t row_multiply_adds(const IdNet& net) {
    uint64_t w = static_cast<uint64_t>(std::lround(kRowWidth * 1.8 / kScale)) + 16, h = 24, total = 0;
    for (const auto& l : net.layers) {
        const uint64_t k = l.conv.kernel, p = l.padding;
        w = (w + 2 * p - k) / l.stride + 1;
        h = (h + 2 * p - k) / l.stride + 1;
        total += w * h * k * k * l.conv.in_channels * l.conv.out_channels;
    }
    return total;
}

void BM_ReadIdRow(benchmark::State& state) {
    size_t read = 0;
    for (auto _ : state) {
        auto r = read_id(model(), probe_row(), 0, kRowWidth, 10.0, kScale);
        read = r.text.size();
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);   // glyphs
    benchmark::DoNotOptimize(read);
}

void BM_MultiplyAddFloor(benchmark::State& state) { test::multiply_add_floor<64>(state, row_multiply_adds(model())); }

BENCHMARK(BM_ReadIdRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultiplyAddFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fmt::print("multiply-adds per row: {}\n", vantrel::row_multiply_adds(vantrel::model()));
    vantrel::test::print_ratio(reporter, "read_id of one Probe row", "BM_ReadIdRow", "BM_MultiplyAddFloor");
    benchmark::Shutdown();
    return 0;
}
