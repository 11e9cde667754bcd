// One edit of the fit editor, the request every click sends: a module's state
// changed on a full armor fit (launchers with missiles, a neut, an afterburner,
// cap batteries, armor repairers and hardeners, rigs, five drones, three
// implants, a booster, armor command bursts, heavy neuts on the ship and a hull
// as the target), evaluated in its scene and answered with the racks and stats
// panels and the fit text, the last fit stored. The floor is one
// compute_fit_stats of the same fit: what any answer with figures can't avoid.
// What is left over is the scene, the panels, the fit text and the store.
#include "app/fit_editor/edit_request.hpp"
#include "app/fit_editor/pilot_skills.hpp"

#include "domain/fitting/engine_input.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>

#include <boost/json/object.hpp>

#include <string>

namespace {

using namespace vantrel;
using namespace vantrel::domain;
using namespace vantrel::test;

// kImplant is the first of three consecutive ids: the data and the document both use 4001, 4002
// and 4003, so another type must not take the next two.
constexpr int64_t kHull = 24690, kTarget = 587, kCommandShip = 22474;
constexpr int64_t kLauncher = 3001, kMissile = 3101, kNeut = 3201, kAfterburner = 3301, kRepairer = 3401;
constexpr int64_t kHardener = 3501, kRig = 3601, kBurst = 3701, kBurstCharge = 3702, kDrone = 3801;
constexpr int64_t kPill = 3901, kImplant = 4001, kEnemyNeut = 4101, kCapBattery = 4201;

// The types that bench_doc puts on the hull have to be registered here under the same ids.
// kCommandShip, kBurst, kBurstCharge and kEnemyNeut are registered as well, though bench_doc
// places none of them: its scene only asks for armor boosts and incoming neuts by key.
std::shared_ptr<const FittingData> bench_data() {
    FittingDataBuilder b;
    b.effect(11, 0).effect(12, 0).effect(13, 0).effect(2663, 0).effect(40, 0).effect(10, 2).effect(27, 1);
    b.attr(265, {.name = "armorHP"}).attr(37, {.name = "maxVelocity"});
    // These two effects read their amount from the item that carries them and apply it to the
    // ship: 2735 takes attribute 1141 for armorHP, 2736 takes 1142 for maxVelocity. kPill
    // therefore has to hold both attributes, here 10 and -8.
    b.effect(2735, 0, {item_modifier("shipID", 265, 1141, 6)});
    b.effect(2736, 0, {item_modifier("shipID", 37, 1142, 6)});
    // Attributes 14, 13, 12 and 1137 give 6, 4, 6 and 3 slots, exactly what bench_doc fills in
    // racks 0 to 3. One more module there, or a more demanding one, can cost the fit the verdict
    // that BM_EditRequest checks before it starts timing.
    b.type(kHull, {.name = "Bench battlecruiser", .group = 419, .category = kShipCategory,
                   .attrs = {{48, 600}, {11, 1600}, {1132, 400}, {14, 6}, {13, 4}, {12, 6}, {1137, 3}, {101, 6},
                             {263, 3000}, {265, 5000}, {9, 4000}, {482, 2000}, {55, 500000}, {37, 160},
                             {4, 1.2e7}, {552, 270}, {70, 0.7}, {283, 75}, {1271, 75}, {162, 250}, {76, 80000},
                             {564, 250}, {192, 7}, {208, 20}, {600, 3}, {1281, 1}, {267, 0.5}, {270, 0.55},
                             {269, 0.75}, {268, 0.9}}});
    b.type(kTarget, {.name = "Rifter", .group = 25, .category = kShipCategory,
                     .attrs = {{552, 35.5}, {37, 365.5}, {162, 31}, {263, 400}, {9, 300}}});
    b.type(kCommandShip, {.name = "Damnation", .group = 540, .category = kShipCategory, .attrs = {{14, 4}}});
    b.type(kCharacterType, {.attrs = {{352, 5}}});
    // The 385 under attribute 604 is the group of kMissile, the charge loaded into this launcher,
    // so the two numbers change together. kBurst and kBurstCharge are paired the same way through
    // 1774.
    b.type(kLauncher, {.name = "Bench launcher", .group = 510, .category = kModuleCategory,
                       .attrs = {{604, 385}, {50, 40}, {30, 120}, {51, 9000}, {38, 1.2}, {6, 4}},
                       .effects = {12, 40, 10}});
    b.type(kMissile, {.name = "Bench missile", .group = 385, .category = kChargeCategory,
                      .attrs = {{161, 0.03}, {114, 150}, {37, 4000}, {281, 10}}});
    b.type(kNeut, {.name = "Bench neut", .group = 71, .category = kModuleCategory,
                   .attrs = {{97, 600}, {73, 12000}, {54, 12500}, {6, 0}, {50, 50}, {30, 200}},
                   .effects = {12, 27}});
    b.type(kAfterburner, {.name = "Bench afterburner", .group = 46, .category = kModuleCategory,
                          .attrs = {{796, 5e6}, {20, 135}, {567, 1.5e7}, {6, 50}, {73, 10000}, {50, 25}, {30, 50}},
                          .effects = {6730, 13}});
    b.type(kRepairer, {.name = "Bench armor repairer", .group = 62, .category = kModuleCategory,
                       .attrs = {{84, 600}, {73, 11250}, {6, 160}, {50, 35}, {30, 180}}, .effects = {27, 11}});
    b.type(kHardener, {.name = "Bench hardener", .group = 328, .category = kModuleCategory,
                       .attrs = {{50, 30}, {30, 1}}, .effects = {11}});
    b.type(kCapBattery, {.name = "Bench cap battery", .group = 1156, .category = kModuleCategory,
                         .attrs = {{50, 20}, {30, 100}}, .effects = {13}});
    b.type(kRig, {.name = "Bench rig", .group = 773, .category = kModuleCategory, .attrs = {{1153, 100}},
                  .effects = {2663}});
    b.type(kBurst, {.name = "Armor Command Burst II", .group = 1770, .category = kModuleCategory,
                    .attrs = {{604, 1774}, {50, 80}, {30, 1}, {73, 60000}}, .effects = {12}});
    b.type(kBurstCharge, {.name = "Armor Reinforcement Charge", .group = 1774, .category = kChargeCategory});
    b.type(kDrone, {.name = "Bench drone", .group = 100, .category = kDroneCategory,
                    .attrs = {{51, 4000}, {64, 1.5}, {118, 24}, {37, 1800}, {54, 1500}, {158, 2000}, {160, 3},
                              {620, 125}, {1272, 10}, {161, 10}}});
    b.type(kPill, {.name = "Bench pill", .group = kBoosterGroupId, .category = kImplantCategory,
                   .attrs = {{1141, 10}, {1142, -8}}, .effects = {2735, 2736}});
    // The slot number is i + 1, so the three implants take slots 1, 2 and 3 and don't compete for
    // one.
    for (int64_t i = 0; i < 3; ++i)
        b.type(kImplant + i, {.name = "Bench implant " + std::to_string(i), .category = kImplantCategory,
                              .attrs = {{kImplantSlotAttr, static_cast<double>(i + 1)}}});
    b.type(kEnemyNeut, {.name = "Heavy Energy Neutralizer II", .group = 71, .category = kModuleCategory,
                        .attrs = {{97, 600}, {73, 12000}}});
    return b.build();
}

Doc bench_doc() {
    Doc doc = new_fit_doc(kHull);
    doc.name = "Bench armor fit";
    for (int i = 0; i < 5; ++i) doc.racks[0].push_back(Fitted{kLauncher, 2, kMissile, {}});
    doc.racks[0].push_back(Fitted{kNeut, 2});
    // The afterburner has to stay first in this rack, because the fixture's request addresses it
    // by rack 1 and position 0, not by its type.
    doc.racks[1] = {Fitted{kAfterburner, 2}, Fitted{kCapBattery, 1}, Fitted{kCapBattery, 1}, Fitted{kCapBattery, 1}};
    for (int i = 0; i < 2; ++i) doc.racks[2].push_back(Fitted{kRepairer, 2});
    for (int i = 0; i < 4; ++i) doc.racks[2].push_back(Fitted{kHardener, 1});
    doc.racks[3] = {Fitted{kRig, 1}, Fitted{kRig, 1}, Fitted{kRig, 1}};
    doc.drones = {{kDrone, 5, true}};
    doc.implants = {kImplant, kImplant + 1, kImplant + 2};
    // Of the pill's two effects only 2735, the armor one, is listed here.
    doc.boosters = {{kPill, {2735}}};
    doc.cargo = {{kMissile, 2000, false}};
    // The aim names its target by type id written as text, "587". The three figures below are
    // kTarget's own attributes in whole numbers: 35.5 becomes 36, 365.5 becomes 366 and 31 stays.
    // They are typed in by hand, so a change to kTarget's numbers has to be repeated here.
    doc.aim.kind = std::to_string(kTarget);
    doc.aim.signature = 36;
    doc.aim.speed = 366;
    doc.aim.radius = 31;
    doc.scene.boosts = "armor";
    doc.scene.on_you = {{"neut_h", 2}};
    return doc;
}

// The order of the members matters, since they are initialised from top to bottom: home is set up
// before anything else and destroyed last, and doc has to exist before request serialises it.
struct Fixture {
    TempHome home;
    std::shared_ptr<const FittingData> data = bench_data();
    Doc doc = bench_doc();
    // The whole document travels inside the request together with the edit. The benchmark sends
    // this one object on each pass and doesn't feed the answer back in, so the edits don't build
    // on each other.
    boost::json::object request{{"doc", serialize_fit_doc(doc)},
                                {"op", {{"do", "state"}, {"rack", 1}, {"pos", 0}}}};
};

// Built on the first call and kept until the program exits, so both benchmarks share one home,
// data set and document. Both call it ahead of their timed loop, which keeps the building out of
// the figures.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_EditRequest(benchmark::State& state) {
    Fixture& f = fixture();
    // One edit is run untimed to prove that the request works; an error ends the benchmark with
    // its own text instead of timing a refusal.
    auto first = app::run_fit_edit(f.data, f.request);
    if (!first) {
        state.SkipWithError(first.error().text.c_str());
        return;
    }
    // A fit that isn't evaluated, or doesn't fit, could be answered with less work and make the
    // edit look cheaper than it is. So the stats panel must hold text and the "fly" text must
    // contain the verdict.
    if (first->at("stats").as_string().empty() ||
        std::string_view(first->at("fly").as_string()).find("It fits.") == std::string_view::npos) {
        state.SkipWithError("the fit should be evaluated and within its resources");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(app::run_fit_edit(f.data, f.request));
}

void BM_FitStatsFloor(benchmark::State& state) {
    Fixture& f = fixture();
    // The engine input is made once, outside the loop, so that only compute_fit_stats is timed. It
    // comes from the document as it stands before the edit. If the "all5" skills can't be had, a
    // default-constructed PilotSkills takes their place and the floor still runs.
    const EngineFit fit = fit_engine_input(f.doc, *f.data, app::cached_pilot_skills("all5").value_or(app::PilotSkills{}).skills);
    for (auto _ : state) benchmark::DoNotOptimize(compute_fit_stats(f.data, fit));
}

BENCHMARK(BM_EditRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitStatsFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter has to go through the run above before it has timings to compare. The two names
    // are plain strings and must match the registered functions, so renaming a benchmark means
    // changing them here too.
    vantrel::test::print_ratio(reporter, "one fit editor edit", "BM_EditRequest", "BM_FitStatsFloor");
    benchmark::Shutdown();
    return 0;
}
