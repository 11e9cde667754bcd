// The upgrade planner's two searches on a fit of 20 distinct module types, each
// with 8 other versions (prices, one unpriced, a bonus growing with the
// version), 40 trained skills that bonus the modules: best_single_swaps, then
// plan_upgrades of its swaps under a budget. Each floor is the same number of
// compute_fit_stats calls on trial fits made beforehand, so what is left over
// is the searches' own work: the lookups, the copies, the scoring and the sort.
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/module_versions.hpp"
#include "domain/fitting/upgrades.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel::domain;
using namespace vantrel::test;

constexpr int64_t kHull = 24700;
constexpr int64_t kModuleTypes = 20, kVersions = 8;
constexpr int64_t kFirstModule = 2000, kTypeStride = 100;
constexpr int64_t kFirstSkill = 30000, kSkillCount = 40;
constexpr int64_t kBonusAttr = 9001, kSkillBonusAttr = 9002;
constexpr double kBudget = 1e12;
// The ship attributes the module types bonus in turn: shield, armor, hull,
// velocity, signature (where a lower one is better).
constexpr int64_t kBonused[] = {263, 265, 9, 37, 552};

struct Fixture {
    std::shared_ptr<const FittingData> data;
    EngineFit fit;
    std::unordered_map<int64_t, double> prices;
    UpgradeSearchContext context;
};

Fixture make_fixture() {
    FittingDataBuilder b;
    b.type(kHull, {.name = "Bench hull", .group = 26, .category = kShipCategory,
                   .attrs = {{48, 1000}, {11, 10000}, {1132, 400}, {263, 3000}, {265, 2000}, {9, 1500},
                             {37, 300}, {4, 1e7}, {70, 0.5}, {552, 100}}});
    b.type(kCharacterType, {});
    for (int64_t k = 0; k < kSkillCount; ++k) {
        b.effect(100000 + k, 0, {location_skill_modifier("shipID", kFirstSkill, 50, kSkillBonusAttr, 6)});
        b.type(kFirstSkill + k, {.group = 255, .category = kSkillCategory, .attrs = {{kSkillBonusAttr, -1}},
                                 .effects = {100000 + k}});
    }
    Fixture f;
    f.fit.ship = kHull;
    for (int64_t k = 0; k < kSkillCount; ++k) f.fit.skills[kFirstSkill + k] = 5;
    for (int64_t t = 0; t < kModuleTypes; ++t) {
        const int64_t target = kBonused[t % std::size(kBonused)];
        const int64_t effect = 200000 + t;
        b.effect(effect, 0, {item_modifier("shipID", target, kBonusAttr, 2)});
        const int64_t parent = kFirstModule + t * kTypeStride;
        const double per_version = target == 552 ? -2 : 25;
        for (int64_t v = 0; v <= kVersions; ++v) {
            TypeSpec spec{.group = 60, .category = kModuleCategory,
                          .attrs = {{182, kFirstSkill}, {277, 1}, {50, 20}, {30, 50},
                                    {kBonusAttr, per_version * static_cast<double>(v)}},
                          .effects = {effect}};
            if (v > 0) spec.variant_of = parent;
            b.type(parent + v, std::move(spec));
            if (v > 0 && v < kVersions) f.prices[parent + v] = 1e6 * static_cast<double>(v * (t % 3 + 1));
        }
        f.fit.modules.push_back({parent, 1, std::nullopt});
    }
    f.data = b.build();
    f.context = {.other_versions = [data = f.data](int64_t t) { return other_versions(*data, t); },
                 .pilot_can_use = [](int64_t) { return true; },
                 .price_of = [prices = f.prices](int64_t t) -> std::optional<double> {
                     auto it = prices.find(t);
                     return it == prices.end() ? std::nullopt : std::optional(it->second);
                 },
                 .activity = kPvpActivity};
    return f;
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

// The fits best_single_swaps evaluates: the base, then every version at its
// module's position.
std::vector<EngineFit> single_swap_trials(const Fixture& f) {
    std::vector<EngineFit> out = {f.fit};
    for (size_t i = 0; i < f.fit.modules.size(); ++i)
        for (int64_t v : other_versions(*f.data, f.fit.modules[i].type_id))
            out.push_back(fit_set_module_type(f.fit, i, v));
    return out;
}

void BM_BestSingleSwaps(benchmark::State& state) {
    const Fixture& f = fixture();
    if (best_single_swaps(f.data, f.fit, f.context).swaps.size() != kModuleTypes) {
        state.SkipWithError("every module type should have a better version");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(best_single_swaps(f.data, f.fit, f.context));
}

void BM_SingleSwapTrialsFloor(benchmark::State& state) {
    const std::vector<EngineFit> trials = single_swap_trials(fixture());
    for (auto _ : state)
        for (const EngineFit& t : trials) benchmark::DoNotOptimize(compute_fit_stats(fixture().data, t));
}

void BM_PlanUpgrades(benchmark::State& state) {
    const Fixture& f = fixture();
    const SingleSwapResult single = best_single_swaps(f.data, f.fit, f.context);
    for (auto _ : state)
        benchmark::DoNotOptimize(plan_upgrades(f.data, f.fit, f.context, true, kBudget, single.base, single.swaps));
}

// One module per type and a budget that pays for all: the plan makes one trial
// per swap, each on the fit its accepted predecessors left.
void BM_PlanTrialsFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    const SingleSwapResult single = best_single_swaps(f.data, f.fit, f.context);
    const UpgradePlan plan = plan_upgrades(f.data, f.fit, f.context, true, kBudget, single.base, single.swaps);
    if (plan.entries.size() != single.swaps.size()) {
        state.SkipWithError("every swap should reach the plan: the trials can't be made beforehand");
        return;
    }
    std::vector<EngineFit> trials;
    EngineFit cur = f.fit;
    for (const SingleSwap& e : plan.entries) {
        cur = fit_set_module_type(cur, e.position, e.to);
        trials.push_back(cur);
    }
    for (auto _ : state)
        for (const EngineFit& t : trials) benchmark::DoNotOptimize(compute_fit_stats(f.data, t));
}

BENCHMARK(BM_BestSingleSwaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleSwapTrialsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanUpgrades)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanTrialsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "best single swaps of 20 module types with 8 versions each",
                               "BM_BestSingleSwaps", "BM_SingleSwapTrialsFloor");
    vantrel::test::print_ratio(reporter, "upgrade plan of those swaps under a budget", "BM_PlanUpgrades",
                               "BM_PlanTrialsFloor");
    benchmark::Shutdown();
    return 0;
}
