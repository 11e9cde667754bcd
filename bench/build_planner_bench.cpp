// The build planner on a generated part tree: 2,000 types in five levels of 400,
// each made type taking three materials of the next level, stock on a third of
// the types, and every first-level type a target. The floor, in the same run, is
// a bare depth-first walk with a visited map over the same adjacency. A second
// pair plans one target over 500 parts whose leaves number 250,000 and then
// 2,250,000: the planner stops at its pop limit and takes about the same time
// for both, while the bare walk of the whole tree grows with it.
#include "domain/industry/industry_project.hpp"
#include "tests/support/bench_allocations.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

using vantrel::test::g_allocations;

namespace {

using namespace vantrel::domain;

constexpr int64_t kLevels = 5;
constexpr int64_t kPerLevel = 400;

struct Tree {
    PlanBlueprintMap blueprints;
    StockMap here, elsewhere;
    Project project;
    MakeRule rule = MakeRule::Owned;
};

Tree layered_tree() {
    std::mt19937 rng(4406);
    std::uniform_int_distribution<int64_t> pick(0, kPerLevel - 1), quantity(1, 40);
    Tree t;
    const auto type_at = [](int64_t level, int64_t i) { return 10'000 + level * kPerLevel + i; };
    for (int64_t level = 0; level + 1 < kLevels; ++level)
        for (int64_t i = 0; i < kPerLevel; ++i) {
            std::vector<MaterialLine> m;
            for (int k = 0; k < 3; ++k) m.push_back({type_at(level + 1, pick(rng)), quantity(rng)});
            t.blueprints[type_at(level, i)] = {std::move(m), 1 + i % 3};
        }
    for (int64_t n = 0; n < kLevels * kPerLevel; n += 3) {
        const int64_t type = type_at(n / kPerLevel, n % kPerLevel);
        (n % 2 ? t.here : t.elsewhere)[type] = 50 + n;
    }
    for (int64_t i = 0; i < kPerLevel; ++i) t.project.targets.push_back({type_at(0, i), 5 + i % 7, Purpose::keep});
    return t;
}

// One target over `parts` parts with `parts` distinct leaves each.
Tree wide_tree(int64_t parts) {
    Tree t;
    std::vector<MaterialLine> top;
    for (int64_t i = 0; i < parts; ++i) {
        top.push_back({100 + i, 1});
        std::vector<MaterialLine> leaves;
        leaves.reserve(static_cast<size_t>(parts));
        for (int64_t j = 0; j < parts; ++j) leaves.push_back({1'000'000 + i * parts + j, 1});
        t.blueprints[100 + i] = {std::move(leaves), 1};
    }
    t.blueprints[1] = {std::move(top), 1};
    t.project.targets.push_back({1, 1, Purpose::keep});
    t.rule = MakeRule::All;
    return t;
}

const Tree& layered() {
    static const Tree t = layered_tree();
    return t;
}
const Tree& wide(int64_t parts) {
    static std::unordered_map<int64_t, Tree> trees;
    auto it = trees.find(parts);
    if (it == trees.end()) it = trees.emplace(parts, wide_tree(parts)).first;
    return it->second;
}

BuildPlan plan(const Tree& t) {
    const MeLookup me = [](int64_t type_id) { return static_cast<int32_t>(type_id % 11); };
    const CanMakeTest can_make = [](int64_t type_id) { return type_id % 4 != 0; };
    const RunSplitter split = [](int64_t, int64_t runs) { return runs_split_batches(runs, 20, {}); };
    const PlanContext context{t.blueprints, t.here, t.elsewhere, me, can_make, split, 0.99, t.rule};
    return plan_project(t.project, context);
}

// Depth first with a visited map, every material of every blueprint, no limits.
size_t bare_walk(const Tree& t) {
    std::vector<int64_t> stack;
    std::unordered_map<int64_t, bool> visited;
    for (const Target& target : t.project.targets) stack.push_back(target.type_id);
    while (!stack.empty()) {
        const int64_t type = stack.back();
        stack.pop_back();
        if (!visited.try_emplace(type, true).second) continue;
        auto bp = t.blueprints.find(type);
        if (bp == t.blueprints.end()) continue;
        for (const MaterialLine& m : bp->second.materials) stack.push_back(m.type_id);
    }
    return visited.size();
}

void count_allocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_PlanLayeredTree(benchmark::State& state) {
    const Tree& t = layered();
    const uint64_t before = g_allocations.load();
    size_t steps = 0;
    for (auto _ : state) {
        BuildPlan p = plan(t);
        steps = p.steps.size();
        benchmark::DoNotOptimize(p);
    }
    count_allocations(state, before);
    state.counters["steps"] = static_cast<double>(steps);
}

void BM_WalkLayeredTree(benchmark::State& state) {
    const Tree& t = layered();
    const uint64_t before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(bare_walk(t));
    count_allocations(state, before);
}

void BM_PlanPastPopLimit(benchmark::State& state) {
    const Tree& t = wide(state.range(0));
    size_t parts = 0;
    for (auto _ : state) {
        BuildPlan p = plan(t);
        parts = p.steps.size() + p.buys.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["parts"] = static_cast<double>(parts);
}

void BM_WalkPastPopLimit(benchmark::State& state) {
    const Tree& t = wide(state.range(0));
    size_t parts = 0;
    for (auto _ : state) benchmark::DoNotOptimize(parts = bare_walk(t));
    state.counters["parts"] = static_cast<double>(parts);
}

BENCHMARK(BM_WalkLayeredTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanLayeredTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkPastPopLimit)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanPastPopLimit)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "plan_project", "BM_PlanLayeredTree", "BM_WalkLayeredTree");
    vantrel::test::print_ratio(reporter, "plan_project past the pop limit, 9x the tree", "BM_PlanPastPopLimit/1500",
                               "BM_PlanPastPopLimit/500");
    vantrel::test::print_ratio(reporter, "the bare walk, 9x the tree", "BM_WalkPastPopLimit/1500",
                               "BM_WalkPastPopLimit/500");
    benchmark::Shutdown();
    return 0;
}
