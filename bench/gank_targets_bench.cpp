// The gank watch's ganker list over 50,000 stored kills of 8 attackers each in
// the 40 systems of a one-jump area, with the own-groups, friends and
// affiliation caches warm, against the floor in the same run: the bare read of
// the same rows from the kill store.
#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_targets.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/gank_world.hpp"

#include <fmt/format.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kKills = 50'000;
constexpr int kAttackers = 8;
constexpr int64_t kPilots = 4'000;

struct World {
    test::GankWorld w;
    domain::Cfg cfg;
    domain::WatchArea area;
    std::string cutoff;

    World() {
        w.add_pilot(2112000001, "Ann");
        cfg = w.watching();
        w.save_cfg(cfg);
        area = app::watch_area(cfg).value();
        const std::vector<int64_t> systems(area.area.begin(), area.area.end());
        std::mt19937_64 rng(71);
        std::uniform_int_distribution<size_t> system(0, systems.size() - 1);
        std::uniform_int_distribution<int64_t> pilot(0, kPilots - 1), second(0, 29 * 86400);
        std::vector<domain::GankKill> kills;
        kills.reserve(kKills);
        for (int i = 0; i < kKills; ++i) {
            domain::GankKill k{i + 1, w.ago(static_cast<double>(second(rng))), systems[system(rng)], 1e7 + i, {}};
            for (int a = 0; a < kAttackers; ++a) {
                const int64_t p = pilot(rng);
                k.attackers.push_back({91'000'000 + p, 98'100'000 + p / 20, 0});
            }
            kills.push_back(std::move(k));
        }
        (void)app::insert_gank_kills(kills);
        cutoff = app::window_start_text(cfg.days);
        // Warms every cache: the clock stands still, so none runs out.
        if (!app::gank_targets(cfg)) std::abort();
    }
};

World& world() {
    static auto* w = new World;   // outlives the benchmarks' threads
    return *w;
}

void BM_GankTargets(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(app::gank_targets(w.cfg));
}

void BM_ReadStoredKills(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(app::gank_kills_since(w.cutoff, w.area.area));
}

BENCHMARK(BM_ReadStoredKills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GankTargets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "gank targets", "BM_GankTargets", "BM_ReadStoredKills");
    benchmark::Shutdown();
    return 0;
}
