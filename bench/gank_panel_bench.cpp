// The gank watch's live panel over a 10-jump alert area with 5,000 stored kills
// in its window, the groups' names and CCP's count already cached, against the
// floor in the same run: alert_system_rows alone on the same data (the rows
// every panel is drawn from).
#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_alerts.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/watch_panel.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/gank_world.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kKills = 5'000;
constexpr int64_t kPilots = 600;

struct World {
    test::GankWorld w;
    domain::Cfg cfg;
    domain::WatchArea area;
    domain::State state;

    World() {
        w.add_pilot(2112000001, "Ann");
        cfg = w.watching();
        cfg.alert_jumps = 10;
        w.save_cfg(cfg);
        area = app::watch_area(cfg).value();
        std::vector<int64_t> systems;
        std::string counts = "[";
        for (const auto& [id, jumps] : area.alert) {
            systems.push_back(id);
            counts += fmt::format("{}{{\"system_id\":{},\"ship_kills\":{}}}", counts.size() > 1 ? "," : "", id, id % 7);
        }
        w.esi.reply("GET", "/universe/system_kills", test::FakeReply::json(200, counts + "]"));
        std::mt19937_64 rng(72);
        std::uniform_int_distribution<size_t> system(0, systems.size() - 1);
        std::uniform_int_distribution<int64_t> pilot(0, kPilots - 1), second(0, 2 * 3600 - 60);
        std::vector<domain::GankKill> kills;
        kills.reserve(kKills);
        for (int i = 0; i < kKills; ++i) {
            domain::GankKill k{i + 1, w.ago(static_cast<double>(second(rng))), systems[system(rng)], 1e7 + i, {}};
            for (int a = 0; a < 5; ++a) {
                const int64_t p = pilot(rng);
                k.attackers.push_back({91'000'000 + p, 98'100'000 + p / 20, p % 3 == 0 ? 99'100'000 + p / 60 : 0});
            }
            kills.push_back(std::move(k));
        }
        (void)app::insert_gank_kills(kills);
        state = app::gank_state_load();
        // Fills the name and count caches: the clock stands still, so none runs out.
        if (app::render_gank_alerts().find("gw-ccp") == std::string::npos) std::abort();
    }
};

World& world() {
    static auto* w = new World;   // outlives the benchmarks' threads
    return *w;
}

void BM_RenderGankAlerts(benchmark::State& state) {
    (void)world();
    for (auto _ : state) benchmark::DoNotOptimize(app::render_gank_alerts());
}

void BM_AlertSystemRows(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(app::alert_system_rows(w.cfg.alert_hours, w.area, w.state, w.w.env.clock.now()));
}

BENCHMARK(BM_AlertSystemRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGankAlerts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "gank panel", "BM_RenderGankAlerts", "BM_AlertSystemRows");
    benchmark::Shutdown();
    return 0;
}
