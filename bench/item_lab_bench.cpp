// The item lab's whole run with every faction shown, on a fit of eight high,
// eight mid and eight low modules (two types a rack, each with a Tech II
// version and one version per faction) and three rigs filling the hull's rig
// slots, against the nine factions' Synchronizers. Every variant, swap trial
// and rig placement is a full evaluation of the fit, so the floor is the same
// number of compute_fit_stats calls on the plain fit, counted in this run: what
// is left over is building the candidate fits, the solver's quick tests, the
// rows and the fragment.
#include "app/lab/lab_panel.hpp"

#include "domain/fitting/engine_input.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/module_versions.hpp"
#include "domain/fitting/synchronizer.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::domain;
using namespace vantrel::test;

constexpr int64_t kHull = 100;
// The kFirst constants are bases to which a faction index from 0 to 8 is added. Count effects take
// 910 to 918 and rig effects 930 to 938, so the bases must stay at least nine apart.
constexpr int64_t kAddShield = 900, kRigBonus = 901, kFirstCountEffect = 910, kFirstRigEffect = 930;
constexpr int64_t kShieldBonusAttr = 9001, kRigBonusAttr = 9100;
constexpr int64_t kRigPlain = 400, kFirstSynchronizer = 500;
// Indexed by rack number, in the same order as the first three racks of the fit document; rack 3
// holds the rigs.
constexpr int64_t kSlotEffects[] = {12, 13, 11};   // high, mid, low

struct Fixture {
    std::shared_ptr<const FittingData> data;
    Doc doc;
};

// Defines the types in the builder and fits the document in the same pass, so both use the same
// ids. A marker attribute on a faction module feeds a counter attribute on the matching
// Synchronizer, which feeds that rig's bonus, which feeds the hull's shield capacity.
Fixture make_fixture() {
    FittingDataBuilder b;
    for (int64_t e : {11, 12, 13, 2663}) b.effect(e, 0);
    b.effect(kAddShield, 0, {item_modifier("shipID", 263, kShieldBonusAttr, 2)});
    b.attr(263, {.name = "shieldCapacity"});
    b.type(kHull, {.name = "Bench hull", .group = 25, .category = kShipCategory,
                   .attrs = {{48, 600}, {11, 2000}, {1132, 400}, {1547, 1}, {1154, 3}, {263, 2000}}});

    Fixture f{.doc = new_fit_doc(kHull)};
    for (size_t rack = 0; rack < 3; ++rack) {
        for (int64_t kind = 0; kind < 2; ++kind) {
            // Leaves 100 ids to each kind of module: rack 2 with kind 1 starts at 1500. The base
            // version takes the first id, Tech II the next, and the nine faction versions base +
            // 10 to base + 18, so no ids collide.
            const int64_t base = 1000 + static_cast<int64_t>(rack) * 200 + kind * 100;
            auto module = [&](int64_t id, std::string name, std::optional<int64_t> meta,
                              std::vector<std::pair<int64_t, double>> attrs, std::vector<int64_t> effects) {
                // Puts the rack's slot effect and the shared shield effect in front of the
                // caller's own, so callers pass only what is special to a version.
                effects.insert(effects.begin(), {kSlotEffects[rack], kAddShield});
                b.type(id, {.name = std::move(name), .group = 38 + kind, .category = kModuleCategory,
                            .meta_group = meta, .attrs = std::move(attrs), .effects = std::move(effects),
                            .variant_of = id == base ? std::nullopt : std::optional(base)});
            };
            module(base, fmt::format("Bench module {}-{} I", rack, kind), std::nullopt,
                   {{50, 10}, {30, 20}, {kShieldBonusAttr, 50}}, {});
            module(base + 1, fmt::format("Bench module {}-{} II", rack, kind), 2,
                   {{50, 12}, {30, 24}, {kShieldBonusAttr, 70}}, {});
            for (int64_t i = 0; i < 9; ++i) {
                // Each faction version costs more of attribute 50 and gives more shield than the
                // one before: index 0 has 14 and 80, index 8 has 22 and 96. No two factions tie on
                // these numbers.
                const SynchronizerFaction& faction = kSynchronizerFactions[i];
                module(base + 10 + i, fmt::format("{} bench module {}-{}", faction.name, rack, kind), 4,
                       {{50, 14 + static_cast<double>(i)}, {30, 26}, {kShieldBonusAttr, 80 + 2 * static_cast<double>(i)},
                        {faction.marker_attr, 1}},
                       {kFirstCountEffect + i});
            }
            // Only base versions are fitted, four of each of the two kinds, which gives eight in
            // the rack. The other versions exist only in the data, for the lab to find through
            // variant_of.
            for (int n = 0; n < 4; ++n) f.doc.racks[rack].push_back(Fitted{base, 1});
        }
    }
    for (int64_t i = 0; i < 9; ++i) {
        const SynchronizerFaction& faction = kSynchronizerFactions[i];
        // Effect i must be the one listed by faction i's modules above. It carries their marker
        // attribute into the counter of items in the Synchronizer group.
        b.effect(kFirstCountEffect + i, 0,
                 {location_group_modifier("shipID", kSynchronizerGroupId, faction.counter_attr, faction.marker_attr, 2)});
        // The first modifier carries the counter into the rig's own bonus attribute, and the
        // second applies that bonus to the ship. The counter starts at 0 on the rig type below, so
        // without matching modules only the base bonus of 5 is left.
        b.effect(kFirstRigEffect + i, 0, {item_modifier("itemID", kRigBonusAttr, faction.counter_attr, 2),
                                          item_modifier("shipID", 263, kRigBonusAttr, 6)});
        b.type(kFirstSynchronizer + i,
               {.name = fmt::format("{} Synchronizer", faction.name), .group = kSynchronizerGroupId,
                .category = kModuleCategory,
                .attrs = {{1153, 100}, {1547, 1}, {faction.counter_attr, 0}, {kRigBonusAttr, 5}},
                .effects = {2663, kFirstRigEffect + i}});
    }
    b.type(kRigPlain, {.name = "Bench rig", .group = 774, .category = kModuleCategory,
                       .attrs = {{1153, 100}, {1547, 1}, {kShieldBonusAttr, 30}}, .effects = {2663, kAddShield}});
    for (int n = 0; n < 3; ++n) f.doc.racks[3].push_back(Fitted{kRigPlain, 1});
    // Comes last, since the data has to include every type and effect added above.
    f.data = b.build();
    return f;
}

// Google Benchmark may call a benchmark function several times to settle the iteration count. The
// static keeps the fixture from being rebuilt and gives the lab and the floor the same data.
const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

// Empty, and passed to both the lab and the floor, so the two evaluate with the same skills.
const std::map<int64_t, int32_t> kSkills;

std::unordered_map<int64_t, app::ItemPrice> bench_prices(std::span<const int64_t> types) {
    std::unordered_map<int64_t, app::ItemPrice> out;
    // Derives the price from the id, so every type has its own repeatable price: type 1000 costs
    // 1,001,000.
    for (int64_t t : types) out[t] = {1e6 + static_cast<double>(t), false};
    return out;
}

Result<std::string> run_lab(const Fixture& f) {
    return app::render_lab_variants(f.data, f.doc, kSkills, "Bench pilot", "pvp", "all", bench_prices);
}

// The evaluations one run makes, counted once.
uint64_t evaluations_per_run() {
    static const uint64_t n = [] {
        // Takes the difference of a running counter, so evaluations made before this call do not
        // matter. The lab's result is dropped because only the count is wanted.
        const uint64_t before = fit_stats_runs_on_this_thread();
        (void)run_lab(fixture());
        return fit_stats_runs_on_this_thread() - before;
    }();
    return n;
}

void BM_ItemLabAllFactions(benchmark::State& state) {
    const Fixture& f = fixture();
    // An untimed run that checks the result first. A failed run, or one without this faction,
    // marks the benchmark as skipped with an error, as a shorter page would give a flattering
    // time.
    const auto first = run_lab(f);
    if (!first || first->find("Shadow Serpentis") == std::string::npos) {
        state.SkipWithError("the lab should show all nine factions");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(run_lab(f));
    state.counters["evaluations"] = static_cast<double>(evaluations_per_run());
}

// As many evaluations of the plain fit as the lab's run makes.
void BM_SameNumberOfEvaluationsFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    EngineFit fit = fit_engine_input(f.doc, *f.data, kSkills);
    // Moves each module to its Tech II version once, before timing, for example 1000 to 1001. A
    // type without one, such as the plain rig 400, keeps its id.
    for (EngineModule& m : fit.modules) m.type_id = tech_two_version(*f.data, m.type_id).value_or(m.type_id);
    // Has to be read before the loop: if nothing has asked for the count yet, this call runs the
    // whole lab.
    const uint64_t n = evaluations_per_run();
    for (auto _ : state)
        for (uint64_t i = 0; i < n; ++i) benchmark::DoNotOptimize(compute_fit_stats(f.data, fit));
    state.counters["evaluations"] = static_cast<double>(n);
}

BENCHMARK(BM_ItemLabAllFactions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameNumberOfEvaluationsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fmt::print("the lab's run makes {} evaluations of a fit\n", evaluations_per_run());
    vantrel::test::print_ratio(reporter, "the item lab with every faction", "BM_ItemLabAllFactions",
                               "BM_SameNumberOfEvaluationsFloor");
    benchmark::Shutdown();
    return 0;
}
