// The fit summary the editor and every fit comparison compute: compute_fit_stats
// of a full fit (eight turrets with charges, two armor repairers, a capacitor
// booster, an afterburner, five drones in space, 40 skills that bonus them).
// The floor is the engine work the summary can't avoid: build_dogma_fit of the
// same fit and one dogma_attribute_value read of each attribute the figures
// read. What is left over is the summary's own walk, the weapon profiles and
// the capacitor simulation.
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/fit_stats.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vantrel::domain;
using namespace vantrel::test;
using Attrs = std::vector<std::pair<int64_t, double>>;

constexpr int64_t kHull = 24700;
constexpr int64_t kTurret = 2000, kAmmo = 2100, kRepairer = 2200, kBooster = 2300, kBoosterCharge = 2400;
constexpr int64_t kAfterburner = 2500, kDrone = 2600;
// Skills take the ids 30000 to 30039. The first one is also the skill that the modules require,
// which decides what half of the bonuses reach.
constexpr int64_t kFirstSkill = 30000, kSkillCount = 40;
constexpr int64_t kSkillBonusAttr = 4000;

// What the figures read, by item.
const std::vector<int64_t> kShipReads = {48,  11,  1132, 263, 271, 274, 273, 272, 265, 267, 270, 269, 268, 9,
                                         113, 110, 109,  111, 482, 55,  37,  4,   552, 70,  479, 1271, 162};
// These lists must follow what compute_fit_stats reads. If it starts to read another attribute,
// the floor is too low until that attribute is added to the list for its kind of item.
const std::vector<int64_t> kCharacterReads = {212, 352};
// One list serves all modules, so a turret is also asked for attributes it doesn't have, such as
// 84.
const std::vector<int64_t> kModuleReads = {1153, 50, 30, 73, 51, 669, 6, 84, 68, 83, 64, 54, 158, 160, 620,
                                           77, 796, 20, 567, 38, 56, 1795, 1886};
const std::vector<int64_t> kChargeReads = {114, 118, 117, 116, 161, 67};
const std::vector<int64_t> kDroneReads = {51, 64, 114, 118, 117, 116, 160, 620, 37, 54, 158, 1272, 73, 77};

struct Fixture {
    std::shared_ptr<const FittingData> data;
    EngineFit fit;
};

// Builds the data and a matching fit together. The fit refers to types by id only, so each id used
// in it must be defined in the builder first.
Fixture make_fixture() {
    FittingDataBuilder b;
    // The same eight attributes that the skills change below; a new skill target should be added
    // in both places.
    for (int64_t a : {64, 51, 84, 263, 265, 37, 552, 6}) b.attr(a, {.default_value = 0, .stackable = false});
    b.type(kHull, {.name = "Bench hull", .group = 26, .category = kShipCategory,
                   .attrs = {{48, 500}, {11, 1500}, {1132, 400}, {263, 3000}, {271, 1}, {274, 0.8}, {273, 0.6},
                             {272, 0.5}, {265, 4000}, {267, 0.5}, {270, 0.55}, {269, 0.75}, {268, 0.9}, {9, 3500},
                             {113, 0.67}, {110, 0.67}, {109, 0.67}, {111, 0.67}, {482, 3000}, {55, 600000}, {37, 180},
                             {4, 1.1e7}, {552, 150}, {70, 0.6}, {479, 1200000}, {1271, 125}, {162, 200}}});
    b.type(kCharacterType, {.attrs = {{212, 1}, {352, 5}}});

    int64_t effect = 100000;
    // Registers an effect under the next free id and returns that id, so skill k gets effect
    // 100000 + k. It runs while the arguments of b.type are evaluated, so the effect exists before
    // the type that names it.
    auto add_effect = [&](int64_t category, std::vector<Modifier> mods) {
        b.effect(effect, category, std::move(mods));
        return effect++;
    };
    // Each skill bonuses one attribute of the items that need the first skill.
    const int64_t skill_targets[] = {64, 51, 84, 263, 265, 37, 552, 6};
    // Forty skills over eight targets put five bonuses on each attribute.
    for (int64_t k = 0; k < kSkillCount; ++k) {
        const int64_t target = skill_targets[k % 8];
        // Four of the targets belong to the ship and are changed directly; the others are changed
        // on items that require the first skill. So k = 3 changes 263 on the ship, while k = 0
        // changes 64 on the turrets.
        Modifier m = (target == 263 || target == 265 || target == 37 || target == 552)
                         ? item_modifier("shipID", target, kSkillBonusAttr, 6)
                         : location_skill_modifier("shipID", kFirstSkill, target, kSkillBonusAttr, 6);
        // The sign follows whether k is odd, and as there are eight targets, all five skills of
        // one target share it: 64 always gets -2 and 51 always gets 2.
        b.type(kFirstSkill + k, {.group = 255, .category = kSkillCategory, .attrs = {{kSkillBonusAttr, k % 2 ? 2 : -2}},
                                 .effects = {add_effect(0, {m})}});
    }
    // Turret, repairer and afterburner carry this requirement, so the skill-bound bonuses reach
    // them. The capacitor booster and the drone don't, and keep their base values.
    const std::pair<int64_t, double> needs_skill = {182, static_cast<double>(kFirstSkill)};
    b.type(kTurret, {.group = 74, .category = kModuleCategory,
                     .attrs = {needs_skill, {64, 3}, {51, 5000}, {54, 8000}, {158, 12000}, {160, 30}, {620, 40000},
                               {50, 30}, {30, 150}, {6, 4}, {38, 0.8}, {1795, 10000}},
                     .effects = {10, 12}});
    b.type(kAmmo, {.group = 85, .category = kChargeCategory,
                   .attrs = {{114, 0}, {118, 8}, {117, 12}, {116, 0}, {161, 0.01}}});
    b.type(kRepairer, {.group = 62, .category = kModuleCategory,
                       .attrs = {needs_skill, {84, 400}, {73, 10000}, {6, 80}, {50, 40}, {30, 500}},
                       .effects = {27, 11}});
    b.type(kBooster, {.group = 76, .category = kModuleCategory,
                      .attrs = {{73, 12000}, {38, 64}, {1795, 10000}, {50, 20}, {30, 100}}, .effects = {48, 13}});
    b.type(kBoosterCharge, {.group = 87, .category = kChargeCategory, .attrs = {{67, 800}, {161, 16}}});
    b.type(kAfterburner, {.group = 46, .category = kModuleCategory,
                          .attrs = {needs_skill, {796, 5e6}, {20, 112.5}, {567, 1.35e7}, {6, 30}, {73, 10000},
                                    {50, 25}, {30, 50}},
                          .effects = {6730, 13}});
    b.type(kDrone, {.group = 100, .category = kDroneCategory,
                    .attrs = {{51, 4000}, {64, 1.7}, {118, 18}, {37, 1500}, {54, 3000}, {158, 4000}, {160, 1.2},
                              {620, 125}, {1272, 10}}});

    EngineFit fit{.ship = kHull};
    // With the four modules that follow, this makes twelve, of which nine hold a charge.
    for (int i = 0; i < 8; ++i) fit.modules.push_back({kTurret, 2, kAmmo});
    fit.modules.push_back({kBooster, 2, kBoosterCharge});
    fit.modules.push_back({kAfterburner, 2});
    fit.modules.push_back({kRepairer, 2});
    fit.modules.push_back({kRepairer, 2});
    // Five separate entries rather than one with a count.
    for (int i = 0; i < 5; ++i) fit.drones.push_back({kDrone, true});
    // Every skill defined above is trained to 5, so none of the forty bonuses drops out.
    for (int64_t k = 0; k < kSkillCount; ++k) fit.skills[kFirstSkill + k] = 5;
    return {b.build(), std::move(fit)};
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

void BM_ComputeFitStats(benchmark::State& state) {
    const Fixture& f = fixture();
    const FitStats check = compute_fit_stats(f.data, f.fit);
    // Written as a negation so that a NaN fails as well as zero. The capacitor must also have a
    // stable level, since a fit that runs dry would time a different simulation.
    if (!(check.dps > 0) || !check.cap_stable_pct) {
        state.SkipWithError("the fixture fit should deal damage and hold its capacitor");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(compute_fit_stats(f.data, f.fit));
}

// Rebuilds the model in each iteration, because building it is part of what the summary can't
// avoid, then makes one read for each listed attribute of each item.
void BM_EngineReadsFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        const DogmaModel model = build_dogma_fit(f.data, f.fit);
        // Adding up the values gives the reads a result that is used, so they can't be optimized
        // away. The total itself means nothing.
        double sum = 0;
        // Walks by index because dogma_attribute_value takes an item's position in the model.
        for (size_t i = 0; i < model.items.size(); ++i) {
            const std::vector<int64_t>* reads = nullptr;
            switch (model.items[i].kind) {
                case ItemKind::Character: reads = &kCharacterReads; break;
                case ItemKind::Ship: reads = &kShipReads; break;
                case ItemKind::Module: reads = &kModuleReads; break;
                case ItemKind::Charge: reads = &kChargeReads; break;
                case ItemKind::Drone: reads = &kDroneReads; break;
                // Items of any other kind have no list, leave reads null and add nothing.
                default: break;
            }
            if (reads)
                for (int64_t a : *reads) sum += dogma_attribute_value(model, i, a);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ComputeFitStats)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineReadsFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Collects the timings while they are printed, so that the two can be divided once the run is
    // over.
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both names must be those of the functions registered above, the measured one first.
    vantrel::test::print_ratio(reporter, "fit summary of a full fit", "BM_ComputeFitStats", "BM_EngineReadsFloor");
    benchmark::Shutdown();
    return 0;
}
