// One trusted pilot read of a 100-member Local: the pilot in null-sec, its
// settings file found and looked at, the Local box copied from a capture double
// of the client, the divider found (and reused), the rows read, the reading
// judged stable and published, and an offer to the new reader once a second.
// The clocks move 250 ms a read, as at the watch's fast pace. The floor, in the
// same run: today's reader alone on the same Local picture, as the pilot read
// uses it between divider searches (the known divider column tested, the member
// list cut out, its rows, the scrollbar and fit tests).
#include "app/localwatch/pilot_read.hpp"
#include "app/localwatch/watch_state.hpp"
#include "domain/localwatch/local_frame.hpp"
#include "domain/localwatch/pictures.hpp"
#include "tests/app/localwatch/pilot_read_fixture.hpp"
#include "tests/support/bench_ratio.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace vantrel;
namespace lw = domain::localwatch;

constexpr uint32_t kMembers = 100;

struct World {
    test::PilotReadWorld w{1200, 2400};
    synth::DrawnLocal drawn = test::PilotReadWorld::local_window(test::PilotReadWorld::members(kMembers));

    World() { w.put_local(drawn); }
};

World& world() {
    static World* w = new World;   // kept to the end of the run
    return *w;
}

void BM_TrustedPilotRead(benchmark::State& state) {
    World& w = world();
    app::LocalWatcher watcher{app::PilotReader{}};
    const app::PilotReadCall call{test::kAnnWindow, "Ann Pilot", test::kAnn, false, false};
    for (int i = 0; i < 3; ++i) {   // stable from here on
        w.w.world.advance(0.25);
        app::read_pilot_local(watcher, call);
    }
    for (auto _ : state) {
        w.w.world.advance(0.25);
        benchmark::DoNotOptimize(app::read_pilot_local(watcher, call));
    }
    const auto status = app::in_front_status();
    if (!status || status->tally.total != kMembers || !status->reason.empty() ||
        watcher.read_state.stable_tallies.empty())
        state.SkipWithError(("the read was not a trusted reading of every member: " +
                             (status ? std::to_string(status->tally.total) + " " + status->reason : std::string("none")))
                                .c_str());
}

void BM_ListReadingAlone(benchmark::State& state) {
    const Picture& p = world().drawn.picture;
    const lw::ListGeometry g = lw::list_geometry_at_scale(1.0);
    const uint32_t x = lw::find_divider_line(p, g.rows_top, world().drawn.divider_x).value_or(0);
    size_t rows = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lw::divider_line_test(p, g.rows_top, x));
        const Picture list = lw::capture_crop(p, x, 0, p.width - x, p.height);
        const auto found = lw::find_local_rows(list, g);
        benchmark::DoNotOptimize(lw::has_scrollbar(p, g.rows_top, 1.0));
        benchmark::DoNotOptimize(lw::local_rows_fit_scale(found, 1.0));
        rows = found.size();
    }
    if (rows != kMembers) state.SkipWithError("not every row was found");
}

BENCHMARK(BM_ListReadingAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrustedPilotRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "Trusted pilot read of 100 members", "BM_TrustedPilotRead", "BM_ListReadingAlone");
    benchmark::Shutdown();
    std::fflush(nullptr);
    std::_Exit(0);   // the world's threads and fakes end with the process
}
