// The Local mark network's trunk on a 300 × 800 picture of the member list, in
// the baseline and the AVX2 build, against the floor of a plain loop doing as
// many multiply-adds as the trunk's layers hold (one value times a run of 28
// weights into 28 sums, the shape of the trunk's inner loop). The weights are
// seeded until trained ones exist; they have the built-in model's shape.
#include "domain/localnet/local_net.hpp"
#include "domain/localwatch/pictures.hpp"
#include "synth/local_window.hpp"
#include "synth/model_files.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/multiply_add_floor.hpp"

#include <benchmark/benchmark.h>

namespace vantrel {
namespace {

using namespace domain::localnet;

const LocalNet& model() {
    static const LocalNet net = synth::seeded_local_net(synth::builtin_local_shape(), 96);
    return net;
}

const Picture& member_list() {
    static const Picture list = [] {
        synth::LocalWindowSpec spec;
        spec.scale = 1.0;
        spec.list_width = 300;
        spec.height = 800;
        const auto names = synth::pilot_names(50, 96);
        const synth::MarkKind marks[] = {synth::MarkKind::none, synth::MarkKind::blue, synth::MarkKind::red,
                                         synth::MarkKind::grey, synth::MarkKind::orange};
        for (size_t i = 0; i < names.size(); ++i) spec.members.push_back({names[i], marks[i % 5]});
        const auto drawn = synth::draw_local_window(spec);
        return domain::localwatch::capture_crop(drawn.picture, drawn.divider_x, 0, 300, 800);
    }();
    return list;
}

// Multiply-adds of the trunk (every tap, none skipped) on the picture.
uint64_t trunk_multiply_adds(const LocalNet& n, const Picture& p) {
    const uint64_t C = n.stem.out_channels, D = n.down.out_channels;
    const uint64_t fine = (uint64_t{p.width} + 7) / 8 * 2 * ((uint64_t{p.height} + 7) / 8 * 2);
    const uint64_t coarse = fine / 4;
    auto block = [](uint64_t cells, uint64_t w) { return cells * (9 * w + w * w); };
    uint64_t total = fine * 48 * C + block(fine, C) + coarse * 9 * C * D + coarse * D * 4 * C + block(fine, C);
    for (size_t i = 0; i < n.coarse_blocks.size(); ++i) total += block(coarse, D);
    return total;
}

void BM_TrunkFeatures(benchmark::State& state, VectorBuild build) {
    if (build == VectorBuild::avx2 && !avx2_build_available()) {
        state.SkipWithError("no AVX2 and FMA on this processor");
        return;
    }
    const Picture& p = member_list();
    for (auto _ : state) {
        auto f = local_net_features(model(), p, build);
        if (!f) state.SkipWithError(f.error().text.c_str());
        benchmark::DoNotOptimize(f);
    }
}

void BM_MultiplyAddFloor(benchmark::State& state) {
    test::multiply_add_floor<28>(state, trunk_multiply_adds(model(), member_list()));
}

BENCHMARK_CAPTURE(BM_TrunkFeatures, baseline, VectorBuild::baseline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrunkFeatures, avx2, VectorBuild::avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiplyAddFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fmt::print("trunk multiply-adds: {}\n", vantrel::trunk_multiply_adds(vantrel::model(), vantrel::member_list()));
    vantrel::test::print_ratio(reporter, "trunk of a 300 x 800 list, baseline build", "BM_TrunkFeatures/baseline",
                               "BM_MultiplyAddFloor");
    vantrel::test::print_ratio(reporter, "trunk of a 300 x 800 list, AVX2 build", "BM_TrunkFeatures/avx2",
                               "BM_MultiplyAddFloor");
    benchmark::Shutdown();
    return 0;
}
