// The overload help's skill plan for a fit over both CPU and grid, with every
// skill of the data as a candidate: 300 skills, of which 4 move CPU or grid
// output and the rest bonus the armor, and a pilot with 100 of them trained.
// The floor is what the search would cost without the bisection: 300 one-skill
// resources_with_skill_levels evaluations, trying each candidate alone at V.
#include "domain/fitting/overload_help.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vantrel::domain;
using namespace vantrel::test;

constexpr int64_t kHull = 24700, kModule = 2000;
constexpr int64_t kFirstSkill = 30000, kSkillCount = 300, kTrainedCount = 100;
constexpr int64_t kPerLevelAttr = 9101;
// The four that move resources, with the hull attribute each adds to per level.
constexpr std::pair<int64_t, int64_t> kMovers[] = {{37, 48}, {111, 11}, {190, 48}, {260, 11}};

struct Fixture {
    std::shared_ptr<const FittingData> data;
    EngineFit fit;
    std::vector<int64_t> candidates;
};

Fixture make_fixture() {
    FittingDataBuilder b;
    b.type(kHull, {.name = "Bench hull", .group = 26, .category = kShipCategory,
                   .attrs = {{48, 400}, {11, 1000}, {1132, 400}, {265, 2000}}});
    b.type(kCharacterType, {});
    b.type(kModule, {.group = 60, .category = kModuleCategory, .attrs = {{50, 45}, {30, 110}}});
    Fixture f;
    f.fit.ship = kHull;
    for (int i = 0; i < 10; ++i) f.fit.modules.push_back({kModule, 1, std::nullopt});
    for (int64_t k = 0; k < kSkillCount; ++k) {
        int64_t target = 265;
        double per_level = 10;
        for (auto [mover, hull_attr] : kMovers)
            if (k == mover) target = hull_attr, per_level = hull_attr == 48 ? 6 : 15;
        b.effect(100000 + k, 0,
                 {item_modifier("itemID", kPerLevelAttr, kSkillLevelAttr, 4),
                  item_modifier("shipID", target, kPerLevelAttr, 2)});
        b.type(kFirstSkill + k, {.group = 255, .category = kSkillCategory,
                                 .attrs = {{kPerLevelAttr, per_level}, {275, static_cast<double>(k % 8 + 1)}},
                                 .effects = {100000 + k}});
        f.candidates.push_back(kFirstSkill + k);
    }
    for (int64_t k = 0; k < kTrainedCount; ++k) f.fit.skills[kFirstSkill + 3 * k + 1] = 3;
    f.data = b.build();
    return f;
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

void BM_FitOverloadHelp(benchmark::State& state) {
    const Fixture& f = fixture();
    const OverloadHelp check = fit_overload_help(f.data, f.fit, f.candidates);
    if (check.answer != OverloadHelp::Answer::Plan) {
        state.SkipWithError("the fixture fit should be over and closable");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(fit_overload_help(f.data, f.fit, f.candidates));
}

void BM_EveryCandidateAloneFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        for (int64_t skill : f.candidates) {
            const SkillLevel level[] = {{skill, 5}};
            benchmark::DoNotOptimize(resources_with_skill_levels(f.data, f.fit, level));
        }
    }
}

BENCHMARK(BM_FitOverloadHelp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryCandidateAloneFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "overload help over 300 candidate skills", "BM_FitOverloadHelp",
                               "BM_EveryCandidateAloneFloor");
    benchmark::Shutdown();
    return 0;
}
