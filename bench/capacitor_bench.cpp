// The capacitor time line the editor runs on every change: twelve events (a
// full fit's turrets, repairers, propulsion, a booster, a siphon and a scene's
// neutraliser and transfer) that settle only after several 600 s windows, and
// the same fit without its booster, which runs dry. The floor of each is the
// heap traffic the run can't avoid: as many pushes and pops of (time, flag,
// index) as the run has activations, each with one square root and one
// exponential.
#include "domain/fitting/capacitor.hpp"

#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

namespace {

using namespace vantrel::domain;

constexpr double kCapacity = 2000;
constexpr double kRechargeMs = 900000;
constexpr double kTauS = kRechargeMs / 1000;

CapEvent cost(double need, double cycle_s) { return CapEvent{.need = need, .cycle_s = cycle_s}; }
CapEvent charged(CapEvent e, uint32_t cycles, double reload_s) {
    e.has_charges = true;
    e.cycles = cycles;
    e.reload_s = reload_s;
    return e;
}

std::vector<CapEvent> stable_events() {
    return {
        charged(cost(4, 3), 30, 10), charged(cost(4, 3.1), 30, 10), charged(cost(4, 3.2), 30, 10),
        charged(cost(4, 3.3), 30, 10),
        cost(40, 9), cost(40, 9.5),
        cost(25, 10),
        charged(CapEvent{.need = -250, .cycle_s = 12, .on_demand = true}, 3, 10),
        cost(-10, 6),
        CapEvent{.need = 50, .cycle_s = 12, .forced = true},
        cost(-30, 15),
        cost(2, 1),
    };
}

std::vector<CapEvent> dry_events() {
    std::vector<CapEvent> events = stable_events();
    events.erase(events.begin() + 7);   // the booster
    return events;
}

// Activations the two runs pop, counted once with a counter in the run.
constexpr size_t kStableActivations = 6840;   // stable at the check at 2,400 s
constexpr size_t kDryActivations = 380;       // dry at 133 s

// The floor's activation counts hold only while the outcome stays the same.
void run_time_line(benchmark::State& state, const std::vector<CapEvent>& events, bool runs_dry, double dry_at) {
    const CapRun check = simulate_capacitor(kCapacity, kRechargeMs, events);
    if (check.runs_dry != runs_dry || (runs_dry && check.value != dry_at)) {
        state.SkipWithError("the fixture's outcome changed: count its activations again");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(simulate_capacitor(kCapacity, kRechargeMs, events));
}

void BM_StableTimeLine(benchmark::State& state) { run_time_line(state, stable_events(), false, 0); }
void BM_DryTimeLine(benchmark::State& state) { run_time_line(state, dry_events(), true, 133); }

void heap_floor(benchmark::State& state, const std::vector<CapEvent>& events, size_t activations) {
    using Entry = std::tuple<uint64_t, bool, size_t>;
    for (auto _ : state) {
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (size_t i = 0; i < events.size(); ++i) queue.push({0, events[i].need < 0, i});
        double level = kCapacity;
        uint64_t now = 0;
        for (size_t n = 0; n < activations; ++n) {
            auto [t, gain, i] = queue.top();
            queue.pop();
            const double dt = static_cast<double>(t - now) / 1e6;
            const double f = 1 + (std::sqrt(std::clamp(level / kCapacity, 0.0, 1.0)) - 1) * std::exp(-5 * dt / kTauS);
            level = std::clamp(kCapacity * f * f - events[i].need, 0.0, kCapacity);
            now = t;
            queue.push({t + static_cast<uint64_t>(std::max(events[i].cycle_s, 0.05) * 1e6), gain, i});
        }
        benchmark::DoNotOptimize(level);
    }
}

void BM_StableHeapFloor(benchmark::State& state) { heap_floor(state, stable_events(), kStableActivations); }
void BM_DryHeapFloor(benchmark::State& state) { heap_floor(state, dry_events(), kDryActivations); }

BENCHMARK(BM_StableTimeLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StableHeapFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DryTimeLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DryHeapFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "capacitor to stability", "BM_StableTimeLine", "BM_StableHeapFloor");
    vantrel::test::print_ratio(reporter, "capacitor running dry", "BM_DryTimeLine", "BM_DryHeapFloor");
    benchmark::Shutdown();
    return 0;
}
