// The factory chain planner on a recipe set the size of the game's (15 raw materials,
// 15 P1, 24 P2, 21 P3, 8 P4): every P3 and P4 planned in three systems for pilots at
// levels 4 and 5 with 4 and 6 colonies. The floor, in the same run, is the expansion
// alone for the same calls: the factory demand and the plain expansion of each P2 it
// takes in, over the same index, without the layout search. Time and allocations are
// reported per call.
#include "domain/planetary/pi_factory.hpp"
#include "tests/support/bench_allocations.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

using vantrel::test::g_allocations;

namespace {

using namespace vantrel::domain;

const char* const kWords[] = {"Barren", "Gas", "Ice", "Lava", "Oceanic", "Plasma", "Storm", "Temperate"};

struct GameData {
    std::vector<PiSchematic> list;
    TypeIdSet raw;
    ResourcesByPlanetType resources;
    std::vector<int64_t> products;   // the P3 and P4
};

// Shaped like the game's: every P1, P2 and P3 runs on every planet type, P4 only where a
// high-tech plant stands; each P2 is made from the P1 of raw materials one planet type
// yields, and three P4 take a P1 as well.
GameData game_data() {
    std::mt19937 rng(4242);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const std::vector<std::string> all(std::begin(kWords), std::end(kWords));
    GameData g;
    std::vector<int64_t> p0, p1, p2, p3;
    for (int64_t i = 0; i < 15; ++i) p0.push_back(2000 + i);
    g.raw.insert(p0.begin(), p0.end());
    for (const char* w : kWords) {
        TypeIdSet& set = g.resources[w];
        while (set.size() < 5) set.insert(p0[pick(p0.size())]);
    }
    int64_t id = 65;
    for (int64_t raw : p0) {
        g.list.push_back({id++, "P1", {{raw, 3000}}, all, 1800, raw + 1000, 20});
        p1.push_back(raw + 1000);
    }
    for (int64_t i = 0; i < 24; ++i) {
        const TypeIdSet& home = g.resources[kWords[i % 8]];
        auto p1_of = [&] { return *std::next(home.begin(), static_cast<ptrdiff_t>(pick(home.size()))) + 1000; };
        g.list.push_back({id++, "P2", {{p1_of(), 40}, {p1_of(), 40}}, all, 3600, 4000 + i, 5});
        p2.push_back(4000 + i);
    }
    for (int64_t i = 0; i < 21; ++i) {
        std::vector<std::pair<int64_t, int64_t>> in;
        for (size_t k = 0, n = 2 + pick(2); k < n; ++k) in.emplace_back(p2[pick(p2.size())], 10);
        g.list.push_back({id++, "P3", in, all, 3600, 5000 + i, 3});
        p3.push_back(5000 + i);
        g.products.push_back(5000 + i);
    }
    for (int64_t i = 0; i < 8; ++i) {
        std::vector<std::pair<int64_t, int64_t>> in = {{p3[pick(p3.size())], 6}, {p3[pick(p3.size())], 6}};
        if (i < 3) in.emplace_back(p1[pick(p1.size())], 40);
        g.list.push_back({id++, "P4", in, {"Barren", "Temperate"}, 3600, 6000 + i, 1});
        g.products.push_back(6000 + i);
    }
    return g;
}

struct Call {
    int64_t product;
    const FactoryInputs* inputs;
    uint32_t colonies;
    uint32_t level;
};

struct Workload {
    GameData data = game_data();
    std::vector<FactoryInputs> systems;
    std::vector<Call> calls;

    Workload() {
        const std::vector<std::vector<std::pair<std::string, uint32_t>>> planets = {
            {{"Barren", 3}, {"Gas", 2}, {"Ice", 1}, {"Lava", 2}, {"Storm", 1}, {"Temperate", 2}},
            {{"Oceanic", 2}, {"Plasma", 3}, {"Gas", 4}, {"Barren", 1}},
            {{"Temperate", 1}, {"Ice", 2}, {"Lava", 1}, {"Plasma", 1}, {"Storm", 2}, {"Oceanic", 1}},
        };
        const SchematicIndex index = schematics_by_output(data.list);
        const TierByType tiers = commodity_tiers(data.raw, index);
        const TierBySchematic schematic_tiers = schematic_output_tiers(data.list, tiers);
        for (const auto& p : planets)
            systems.push_back({index, tiers, schematic_tiers, data.resources, p});
        for (const FactoryInputs& s : systems)
            for (uint32_t level : {4u, 5u})
                for (uint32_t colonies : {4u, 6u})
                    for (int64_t product : data.products) calls.push_back({product, &s, colonies, level});
    }
};

const Workload& workload() {
    static const Workload w;
    return w;
}

constexpr double kPerHead = 1500;

void report_per_call(benchmark::State& state, size_t calls, uint64_t allocations) {
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(calls);
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["allocs/call"] = static_cast<double>(allocations) / n;
    state.counters["ns/call"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanPiFactory(benchmark::State& state) {
    const Workload& w = workload();
    size_t plans = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        for (const Call& c : w.calls) {
            auto plan = plan_pi_factory(c.product, *c.inputs, c.colonies, c.level, kPerHead);
            plans += plan.has_value();
            benchmark::DoNotOptimize(plan);
        }
    }
    report_per_call(state, w.calls.size(), g_allocations.load() - before);
    state.counters["plans"] = static_cast<double>(plans) / static_cast<double>(state.iterations());
}

void BM_ExpansionFloor(benchmark::State& state) {
    const Workload& w = workload();
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        for (const Call& c : w.calls) {
            ChainDemand d = factory_chain_demand(c.product, *c.inputs);
            for (const auto& [p2, need] : d.leaves) {
                ChainDemand feeder;
                expand_chain(p2, 1, c.inputs->index, feeder);
                benchmark::DoNotOptimize(feeder);
            }
            benchmark::DoNotOptimize(d);
        }
    }
    report_per_call(state, w.calls.size(), g_allocations.load() - before);
}

BENCHMARK(BM_ExpansionFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanPiFactory)->Unit(benchmark::kMicrosecond);

// Prints the planner's time against the floor's once both have run.
class FloorRatio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && (r.aggregate_name.empty() || r.aggregate_name == "median"))
                seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto plan = seconds_.find("BM_PlanPiFactory"), floor = seconds_.find("BM_ExpansionFloor");
        if (plan != seconds_.end() && floor != seconds_.end() && floor->second > 0)
            fmt::print("plan_pi_factory: {:.1f}x the expansion floor\n", plan->second / floor->second);
    }

private:
    std::map<std::string, double> seconds_;   // both in the same unit
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FloorRatio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
