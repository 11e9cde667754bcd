// The fit editor's evaluation of one fit in its scene, run after every edit:
// evaluate_fit_with_boosts of a full fit (six turrets with charges, a web, a
// painter, an afterburner, a burst with its charge, five drones in space, 30
// skills that bonus the turrets) under an incoming web and neutraliser and a
// boosting ship's buff. The floor is the engine work it can't avoid: the
// fit's own model, the scene model and the fit summary (which builds its own).
// What is left over is the scene's effects, the weapons, the second capacitor
// run with the scene's events, the problem list and the 49-point curve.
#include "domain/fitting/fit_evaluation.hpp"

#include "domain/fitting/engine_input.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

using namespace vantrel::domain;
using namespace vantrel::test;

constexpr int64_t kHull = 587;
constexpr int64_t kTurret = 2000, kAmmo = 2100, kWeb = 2200, kPainter = 2300, kAfterburner = 2400;
constexpr int64_t kBurst = 2500, kBurstCharge = 2600, kDrone = 2700;
// The skills take the ids 30000 to 30029, one block that the data and the pilot's skill map both
// walk with the same count.
constexpr int64_t kFirstSkill = 30000, kSkillCount = 30;
constexpr int64_t kSpeedBuff = 10, kSignatureBuff = 11;

// boosts has its value here, and make_fixture leaves it out of its initialiser, so the signature
// buff of -12 is always the one passed in from outside.
struct Fixture {
    std::shared_ptr<const FittingData> data;
    Doc doc;
    std::map<int64_t, int32_t> skills;
    std::vector<BuffValue> boosts = {{kSignatureBuff, -12}};
};

Fixture make_fixture() {
    FittingDataBuilder b;
    // These are the attributes that the modifiers below change: the skills work on 64 and 51, the
    // two buffs on 37 and 552.
    for (int64_t a : {64, 51, 37, 552}) b.attr(a, {.default_value = 0, .stackable = false});
    // The buffs' modifiers name 0 where an effect's modifier names its source attribute: the
    // amount comes with the buff, as the -12 in Fixture::boosts does.
    b.buff(kSpeedBuff, {.name = "speed", .modifiers = {item_modifier("shipID", 37, 0, 6)}});
    b.buff(kSignatureBuff, {.name = "signature", .lowest = true, .modifiers = {item_modifier("shipID", 552, 0, 6)}});
    b.type(kHull, {.name = "Bench hull", .group = 25, .category = kShipCategory,
                   .attrs = {{48, 300}, {11, 900}, {14, 8}, {13, 5}, {12, 4}, {102, 6}, {263, 1500}, {265, 1200},
                             {9, 1100}, {482, 900}, {55, 300000}, {37, 320}, {4, 1.4e6}, {552, 40}, {70, 3},
                             {1271, 25}, {162, 40}, {2115, 1}, {2045, 1}}});
    b.type(kCharacterType, {.attrs = {{212, 1}, {352, 5}}});
    b.type(400, {.name = "Stasis Webifier II", .category = kModuleCategory, .attrs = {{20, -60}, {73, 5000}}});
    b.type(401, {.name = "Heavy Energy Neutralizer II", .category = kModuleCategory, .attrs = {{97, 600}, {73, 12000}}});

    int64_t effect = 100000;
    // The turret carries this pair, and the thirty skill modifiers look for kFirstSkill rather
    // than for their own skill. That is how all of them reach the same turrets; without the pair
    // in kTurret none would have a module to match.
    const std::pair<int64_t, double> needs_skill = {182, static_cast<double>(kFirstSkill)};
    for (int64_t k = 0; k < kSkillCount; ++k) {
        // Even k changes attribute 51 by its skill's -2, odd k changes 64 by 2, which makes
        // fifteen of each. The effect is registered under the current id and the id moves on only
        // when the skill type takes it: k = 0 gets 100000, k = 1 gets 100001.
        b.effect(effect, 0,
                 {location_skill_modifier("shipID", kFirstSkill, k % 2 ? 64 : 51, 4000, 6)});
        b.type(kFirstSkill + k, {.group = 255, .category = kSkillCategory, .attrs = {{4000, k % 2 ? 2 : -2}},
                                 .effects = {effect++}});
    }
    b.type(kTurret, {.name = "Bench gun", .group = 74, .category = kModuleCategory,
                     .attrs = {needs_skill, {64, 3}, {51, 4000}, {54, 4000}, {158, 6000}, {160, 40}, {620, 40000},
                               {50, 20}, {30, 80}, {6, 3}},
                     .effects = {10, 12}});
    b.type(kAmmo, {.name = "Bench ammo", .group = 85, .category = kChargeCategory,
                   .attrs = {{118, 8}, {117, 12}, {161, 0.01}}});
    b.type(kWeb, {.name = "Bench web", .category = kModuleCategory,
                  .attrs = {{20, -60}, {54, 10000}, {2044, 5000}, {6, 5}, {73, 5000}}, .effects = {6426, 13}});
    b.type(kPainter, {.name = "Bench painter", .category = kModuleCategory,
                      .attrs = {{554, 30}, {54, 40000}, {2044, 30000}, {6, 8}, {73, 10000}}, .effects = {6425, 13}});
    b.type(kAfterburner, {.name = "Bench afterburner", .group = 46, .category = kModuleCategory,
                          .attrs = {{796, 5e5}, {20, 135}, {567, 1.5e6}, {6, 9}, {73, 10000}}, .effects = {6730, 13}});
    b.type(kBurst, {.name = "Bench burst", .category = kModuleCategory, .attrs = {{604, 1769}, {6, 20}, {73, 30000}},
                    .effects = {12}});
    // Its group, 1769, is the value kBurst holds under attribute 604. Attribute 2468 names the
    // buff by id, here kSpeedBuff, so the fit's own burst brings the speed buff while the
    // signature buff comes from Fixture::boosts.
    b.type(kBurstCharge, {.name = "Bench burst charge", .group = 1769, .category = kChargeCategory,
                          .attrs = {{2468, kSpeedBuff}, {2469, 20}}});
    b.type(kDrone, {.name = "Bench drone", .group = 100, .category = kDroneCategory,
                    .attrs = {{51, 4000}, {64, 1.5}, {118, 14}, {37, 2500}, {54, 1500}, {158, 2000}, {160, 3},
                              {620, 125}, {1272, 5}}});

    Fixture f{.data = b.build(), .doc = new_fit_doc(kHull)};
    // Six turrets and the burst take seven of the hull's eight high slots.
    for (int i = 0; i < 6; ++i) f.doc.racks[0].push_back(Fitted{kTurret, 2, kAmmo, {}});
    f.doc.racks[0].push_back(Fitted{kBurst, 2, kBurstCharge, {}});
    f.doc.racks[1] = {Fitted{kWeb, 2}, Fitted{kPainter, 2}, Fitted{kAfterburner, 2}};
    f.doc.drones = {{kDrone, 5, true}};
    f.doc.aim.distance = 8000;
    f.doc.scene.on_you = {{"web", 1}, {"neut_h", 1}};
    // The same ids as the skill types above, all at level 5; a skill type left out of this map
    // would add no trained skill to the evaluation.
    for (int64_t k = 0; k < kSkillCount; ++k) f.skills[kFirstSkill + k] = 5;
    return f;
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

void BM_EvaluateFitInScene(benchmark::State& state) {
    const Fixture& f = fixture();
    const FitEvaluation check = evaluate_fit_with_boosts(f.data, f.doc, f.skills, f.boosts);
    // The curve counts both its ends, so 49 points mean a last step of 48. Empty cap_events would
    // mean that the neutraliser never reached the capacitor run. Writing the damage test as !(x >
    // 0) also turns away a NaN, which x <= 0 would let through.
    if (check.curve.size() != kCurveLastStep + 1 || check.scene.cap_events.empty() || !(check.applied_dps > 0) ||
        check.fit.fixed_modifiers.size() < 3) {
        state.SkipWithError("the fixture should boost the fit, have a scene and land damage");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(evaluate_fit_with_boosts(f.data, f.doc, f.skills, f.boosts));
}

// Only two models are built openly here; the third is the one compute_fit_stats builds for itself.
void BM_ThreeModelsFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    // The scene model carries the modifiers the evaluation gives it.
    const EngineFit scene_fit = evaluate_fit_with_boosts(f.data, f.doc, f.skills, f.boosts).fit;
    for (auto _ : state) {
        // The plain input is made again on each pass, as part of the floor, while scene_fit was
        // taken from one untimed evaluation. Its extra modifiers give the scene model and the
        // summary the same load as in the full evaluation.
        const EngineFit fit = fit_engine_input(f.doc, *f.data, f.skills);
        benchmark::DoNotOptimize(build_dogma_fit(f.data, fit));
        benchmark::DoNotOptimize(build_dogma_fit(f.data, scene_fit));
        benchmark::DoNotOptimize(compute_fit_stats(f.data, scene_fit));
    }
}

BENCHMARK(BM_EvaluateFitInScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreeModelsFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The benchmark named first is measured against the second, the floor. Both must have run
    // through this reporter, and the strings have to follow any renaming of the functions.
    vantrel::test::print_ratio(reporter, "a fit evaluated in its scene", "BM_EvaluateFitInScene",
                               "BM_ThreeModelsFloor");
    benchmark::Shutdown();
    return 0;
}
