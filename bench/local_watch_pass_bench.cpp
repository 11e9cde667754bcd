// One pass of the Local watch with the pilot in front and two lookouts in
// other systems, each read by a scripted pilot read that publishes its pilot's
// status as the real one does; the clocks move 300 ms a pass, so both lookouts
// are due every pass and the settings are read again every eleventh. The floor,
// in the same run: the same three status copies into the shared state, each
// under the state's one lock.
#include "app/localwatch/local_watcher.hpp"
#include "app/localwatch/watch_state.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <cstdlib>
#include <vector>

namespace {

using namespace vantrel;

constexpr uint64_t kAnn = 90000001, kBea = 90000002, kCyd = 90000003;

app::PilotStatus status_of(const app::PilotReadCall& call) {
    app::PilotStatus s;
    s.pilot_name = call.pilot_name;
    s.pilot_id = call.pilot_id;
    s.system_name = "X-7OMU";
    s.security = -0.3;
    s.tally = {12, 1, 1, 0, 0, 0};
    s.read_at = 1'700'000'000;
    return s;
}

// What the pilot read leaves in the shared state.
void publish(const app::PilotReadCall& call) {
    app::PilotStatus s = status_of(call);
    app::LocalWatchGuard state;
    if (call.lookout)
        state->lookout_statuses[call.pilot_id] = std::move(s);
    else
        state->in_front = std::move(s);
}

struct World {
    test::TempHome home;
    double wall = 1'700'000'000, mono = 1'000;
    std::vector<app::PilotReadCall> calls = {{0x100, "Ann Pilot", kAnn, false, false},
                                             {0x200, "Bea Pilot", kBea, false, true},
                                             {0x300, "Cyd Pilot", kCyd, false, true}};

    World() {
        core::CharacterMap pilots;
        pilots[kAnn] = test::pilot_record(kAnn, "Ann Pilot");
        pilots[kBea] = test::pilot_record(kBea, "Bea Pilot");
        pilots[kCyd] = test::pilot_record(kCyd, "Cyd Pilot");
        if (!core::write_character_records(core::config()->characters_file, pilots)) std::abort();
        app::set_watch_desk(app::WatchDesk{
            [] {
                return std::vector<app::GameClient>{{"Ann Pilot", 0x100, 11, false},
                                                    {"Bea Pilot", 0x200, 12, false},
                                                    {"Cyd Pilot", 0x300, 13, false}};
            },
            [] { return std::optional<app::X11Window>(0x100); },
            [](app::X11Window) { return true; },
            [](std::string_view, std::string_view) {},
            [this] { return wall; },
            [this] { return mono; },
            [](double) {},
        });
    }
};

World& world() {
    static World* w = new World;   // kept to the end of the run
    return *w;
}

void BM_WatchPass(benchmark::State& state) {
    World& w = world();
    app::LocalWatcher watcher(app::PilotReader{[](app::LocalWatcher&, const app::PilotReadCall& call) {
                                                   publish(call);
                                                   return true;
                                               },
                                               [](app::LocalWatcher&, uint64_t) {}});
    watcher.config.lookouts = {static_cast<int64_t>(kBea), static_cast<int64_t>(kCyd)};
    size_t lookouts_read = 0;
    for (auto _ : state) {
        w.wall += 0.3;
        w.mono += 0.3;
        // The settings hold no lookouts: put them back after each reload.
        if (watcher.config.lookouts.empty()) watcher.config.lookouts = {static_cast<int64_t>(kBea), static_cast<int64_t>(kCyd)};
        benchmark::DoNotOptimize(watcher.pass());
        lookouts_read += watcher.lookout_watched_at.size();
    }
    if (app::LocalWatchGuard()->lookout_statuses.size() != 2 || lookouts_read == 0)
        state.SkipWithError("the lookouts were not read");
}

void BM_StatusCopies(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        for (const auto& call : w.calls) publish(call);
}

BENCHMARK(BM_StatusCopies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchPass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "Local watch pass, two lookouts", "BM_WatchPass", "BM_StatusCopies");
    benchmark::Shutdown();
    return 0;
}
