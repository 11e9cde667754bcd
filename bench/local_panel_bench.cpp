// The Local watch's live panel as the gank-watch screen asks for it every 2 s:
// the pilot in front, 5 lookouts (two of them with hostiles in Local), 8
// pilots placed on a small star map and 40 changes in the last hour (30
// shown). The floor, in the same run: the same texts put through the same
// html_escape calls and appended into one string, which is the least any
// panel of these rows must do.
#include "app/localwatch/local_watch_panel.hpp"
#include "app/pagekit/format.hpp"
#include "domain/localwatch/local_tally.hpp"
#include "tests/app/localwatch/panel_world.hpp"
#include "tests/support/bench_ratio.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kLookouts = 5;
constexpr int kEvents = 40;

struct World {
    test::PanelWorld w;

    World() {
        w.install_map();
        const int64_t systems[] = {test::kNullA, test::kNullB, test::kHighSec, test::kWormhole};
        for (int i = 0; i < 8; ++i) w.pilot(90000001 + i, fmt::format("Pilot <{}> & Co", i), systems[i % 4]);
        app::LocalWatchGuard state;
        state->in_front = app::PilotStatus{"Pilot <0> & Co", "X-7OMU", "", 90000001, -0.3, {14, 2, 1, 1, 0, 0}};
        for (int i = 1; i <= kLookouts; ++i) {
            app::PilotStatus s{fmt::format("Lookout \"{}\"", i), "9-VO0Q", "", static_cast<uint64_t>(i), 0.0,
                               {static_cast<uint32_t>(10 + i), i % 2 == 0 ? 3u : 0u, i % 2 == 0 ? 2u : 0u, 0, 0,
                                i % 2 == 0 ? 1u : 0u}};
            state->lookout_statuses[static_cast<uint64_t>(i)] = s;
        }
        const double now = w.world.now();
        for (int i = kEvents - 1; i >= 0; --i)
            app::add_local_event(*state, {"X-7OMU", "+1 neutral, -1 friendly", now - 60.0 * i, 11, 12, i % 3 == 0});
    }
};

World& world() {
    static auto* w = new World;   // outlives the benchmarks' threads
    return *w;
}

void BM_RenderLocalWatch(benchmark::State& state) {
    (void)world();
    const std::string once = app::render_local_watch();
    if (once.find("<table class=\"lw-log\">") == std::string::npos || once.find("LOOKOUT") == std::string::npos)
        state.SkipWithError("the panel shows no lookouts or no log");
    for (auto _ : state) benchmark::DoNotOptimize(app::render_local_watch());
}

// Every text the panel escapes, escaped and appended once.
void BM_EscapesAndAppends(benchmark::State& state) {
    (void)world();
    const auto places = app::pilot_place_rows();
    const auto front = app::in_front_status();
    std::map<uint64_t, app::PilotStatus> lookouts = app::LocalWatchGuard()->lookout_statuses;
    std::deque<app::LocalEvent> events = app::LocalWatchGuard()->events;
    events.resize(app::kChangeLogRows);
    for (auto _ : state) {
        std::string out;
        for (const auto& p : places) {
            out += app::html_escape(p.name);
            out += app::html_escape(p.system);
        }
        const auto row = [&](const app::PilotStatus& s) {
            out += app::html_escape(s.pilot_name);
            out += app::html_escape(s.system_name);
            if (s.tally.hostile > 0) out += app::html_escape(domain::localwatch::tally_summary_text(s.tally));
        };
        if (front) {
            out += app::html_escape(front->pilot_name);
            out += app::html_escape(front->system_name);
            row(*front);
        }
        for (const auto& [id, s] : lookouts) row(s);
        for (const auto& e : events) {
            out += app::html_escape(e.system_name);
            out += app::html_escape(e.change);
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_EscapesAndAppends)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderLocalWatch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "Local watch panel", "BM_RenderLocalWatch", "BM_EscapesAndAppends");
    benchmark::Shutdown();
    return 0;
}
