// The fit editor's two panels, rendered after every edit: the stats panel and
// the racks panel of a full fit within its resources (eight turrets with
// charges, a web, a painter, an afterburner, a shield booster, five drones, a
// booster with two side effects, three implants, cargo), so neither the
// overload help nor ESI is asked. The floor is what the panels can't avoid:
// one attribute model of the evaluated fit (the racks panel reads the ship and
// the drones from it) and the panels' bytes appended tag by tag. What is left
// over is every lookup, number and name written into the markup.
#include "app/fit_editor/racks_panel.hpp"
#include "app/fit_editor/stats_panel.hpp"

#include "domain/fitting/fit_evaluation.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::domain;
using namespace vantrel::test;

constexpr int64_t kHull = 587;
// Implants take three ids in a row from kImplant, 2900 to 2902, so a new constant must stay clear
// of those.
constexpr int64_t kTurret = 2000, kAmmo = 2100, kWeb = 2200, kPainter = 2300, kAfterburner = 2400;
constexpr int64_t kShieldBooster = 2500, kDrone = 2700, kPill = 2800, kImplant = 2900;

// The evaluation is derived from data and doc and is not refreshed by itself, so the three have to
// be made together and left unchanged.
struct Fixture {
    std::shared_ptr<const FittingData> data;
    Doc doc;
    FitEvaluation evaluation;
};

// Defines the types, fills the document, then evaluates it once. Both benchmarks start from that
// result, so evaluation itself is not part of either timing.
Fixture make_fixture() {
    FittingDataBuilder b;
    b.effect(12, 0).effect(13, 0).effect(42, 0).effect(10, 2).effect(4, 1);
    b.attr(263, {.name = "shieldCapacity"}).attr(37, {.name = "maxVelocity"});
    // Each of these two effects changes one ship attribute by a value held on the pill: 2735
    // changes 263 by attribute 1141, and 2736 changes 37 by attribute 1142.
    b.effect(2735, 0, {item_modifier("shipID", 263, 1141, 6)});
    b.effect(2736, 0, {item_modifier("shipID", 37, 1142, 6)});
    b.type(kHull, {.name = "Bench hull", .group = 25, .category = kShipCategory,
                   .attrs = {{48, 400}, {11, 900}, {1132, 400}, {14, 8}, {13, 5}, {12, 4}, {1137, 3}, {102, 8},
                             {263, 1500}, {265, 1200}, {9, 1100}, {482, 900}, {55, 300000}, {37, 320}, {4, 1.4e6},
                             {552, 40}, {70, 3}, {283, 25}, {1271, 25}, {162, 40}, {76, 50000}, {564, 300},
                             {192, 6}, {210, 20}, {600, 3}, {1281, 1}}});
    b.type(kCharacterType, {.attrs = {{352, 5}}});
    b.type(kTurret, {.name = "Bench gun", .group = 74, .category = kModuleCategory,
                     .attrs = {{604, 85}, {64, 3}, {51, 4000}, {54, 4000}, {158, 6000}, {160, 40}, {620, 40000},
                               {50, 20}, {30, 80}, {6, 3}},
                     .effects = {12, 42, 10}});
    b.type(kAmmo, {.name = "Bench ammo", .group = 85, .category = kChargeCategory, .attrs = {{118, 8}, {117, 12}}});
    b.type(kWeb, {.name = "Bench web", .category = kModuleCategory,
                  .attrs = {{20, -60}, {54, 10000}, {6, 5}, {73, 5000}}, .effects = {6426, 13}});
    b.type(kPainter, {.name = "Bench painter", .category = kModuleCategory,
                      .attrs = {{554, 30}, {54, 40000}, {6, 8}, {73, 10000}}, .effects = {6425, 13}});
    b.type(kAfterburner, {.name = "Bench afterburner", .group = 46, .category = kModuleCategory,
                          .attrs = {{796, 5e5}, {20, 135}, {567, 1.5e6}, {6, 9}, {73, 10000}}, .effects = {6730, 13}});
    b.type(kShieldBooster, {.name = "Bench shield booster", .category = kModuleCategory,
                            .attrs = {{68, 60}, {73, 4000}, {6, 30}}, .effects = {4, 13}});
    b.type(kDrone, {.name = "Bench drone", .group = 100, .category = kDroneCategory,
                    .attrs = {{51, 4000}, {64, 1.5}, {118, 14}, {37, 2500}, {54, 1500}, {158, 2000}, {160, 3},
                              {620, 125}, {1272, 5}, {161, 5}}});
    // Carries both effects and the values they read, -10 for the first and 8 for the second, so
    // one worsens the ship and the other improves it.
    b.type(kPill, {.name = "Bench pill", .group = kBoosterGroupId, .category = kImplantCategory,
                   .attrs = {{1141, -10}, {1142, 8}}, .effects = {2735, 2736}});
    // The angle brackets in the names are characters that markup has to escape, so the panels'
    // text handling is exercised too. The implants take slot values 1, 2 and 3.
    for (int64_t i = 0; i < 3; ++i)
        b.type(kImplant + i, {.name = "Bench implant <" + std::to_string(i) + ">", .category = kImplantCategory,
                              .attrs = {{kImplantSlotAttr, static_cast<double>(i + 1)}}});

    Fixture f{.data = b.build(), .doc = new_fit_doc(kHull)};
    for (int i = 0; i < 8; ++i) f.doc.racks[0].push_back(Fitted{kTurret, 2, kAmmo, {}});
    f.doc.racks[1] = {Fitted{kWeb, 2}, Fitted{kPainter, 2}, Fitted{kAfterburner, 2}, Fitted{kShieldBooster, 2}};
    f.doc.drones = {{kDrone, 5, true}};
    f.doc.implants = {kImplant, kImplant + 1, kImplant + 2};
    // Lists just one of the pill's two effects, so the two are not in the same state when the
    // panel shows them.
    f.doc.boosters = {{kPill, {2736}}};
    f.doc.cargo = {{kAmmo, 1000, false}, {kDrone, 2, false}};
    f.doc.aim.distance = 8000;
    f.doc.scene.incoming = "guristas";
    // Has to come after the last change to the document; anything set later would be drawn from
    // doc but be absent from the figures.
    f.evaluation = evaluate_fit_with_boosts(f.data, f.doc, {}, {});
    return f;
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

// Renders both panels in each iteration, as after an edit, from an evaluation that is already
// made.
void BM_RenderBothPanels(benchmark::State& state) {
    const Fixture& f = fixture();
    const FitResources& r = f.evaluation.resources;
    // An empty curve means no damage lands, and going over CPU or grid would bring in the overload
    // help. Either would time a different panel, so the run is skipped with an error.
    if (f.evaluation.curve.empty() || r.cpu_used > r.cpu_output || r.power_used > r.power_output) {
        state.SkipWithError("the fixture should land damage and stay within CPU and grid");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::render_stats_panel(f.doc, f.evaluation));
        benchmark::DoNotOptimize(app::render_racks_panel(f.data, f.doc, f.evaluation, "Bench pilot", {}));
    }
}

// The model, then the two panels' own bytes appended tag by tag.
void BM_ModelAndBytesFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    // Rendered once outside the timing, with the same arguments as the other benchmark, so the
    // floor appends exactly the bytes that the panels produce.
    const std::string text = app::render_stats_panel(f.doc, f.evaluation) +
                             app::render_racks_panel(f.data, f.doc, f.evaluation, "Bench pilot", {});
    // The pieces are views into text, which therefore must stay alive and unchanged until the loop
    // ends.
    std::vector<std::string_view> tags;
    for (size_t start = 0, next; start < text.size(); start = next) {
        // Searching from start + 1 steps over the piece's own bracket. For "<b>12</b>" the first
        // piece is "<b>12", the second search finds nothing, and "</b>" runs to the end. Joined
        // up, the pieces give the whole text again.
        next = text.find('<', start + 1);
        if (next == std::string::npos) next = text.size();
        tags.push_back(std::string_view(text).substr(start, next - start));
    }
    for (auto _ : state) {
        // Builds from the fit stored in the evaluation rather than from the document, so turning
        // the one into the other is not counted.
        benchmark::DoNotOptimize(build_dogma_fit(f.data, f.evaluation.fit));
        // A new string without reserved space in each iteration, so the cost of growing it belongs
        // to the floor.
        std::string out;
        for (std::string_view tag : tags) out += tag;
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_RenderBothPanels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelAndBytesFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Must outlive the run, because the ratio is worked out afterwards from the timings it has
    // gathered.
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The panels come first and the floor second, each by its function name; renaming a benchmark
    // means changing it here as well.
    vantrel::test::print_ratio(reporter, "the stats and racks panels", "BM_RenderBothPanels",
                               "BM_ModelAndBytesFloor");
    benchmark::Shutdown();
    return 0;
}
