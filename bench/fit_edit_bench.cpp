// One fit edit as the editor sends it: a module put on an occupied high slot of
// a full fit (8 high, 8 mid, 8 low, 3 rigs and 5 subsystems, every launcher
// loaded, 5 drones, 10 implants, 2 boosters), which reads the rack's slot count
// through one engine pass. The floor is that engine pass alone on the same
// fit: build_dogma_fit of its engine input, made beforehand, and the one
// attribute read. What is left over is the edit's own cost: the document's
// copy, its engine input, the static rules and the tidy step.
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/engine_input.hpp"
#include "domain/fitting/fit_edit.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vantrel::domain;
using namespace vantrel::test;

constexpr int64_t kHull = 29984;
constexpr int64_t kFirstAttr = 5000;   // the generated attributes, kAttrCount of them
constexpr int64_t kAttrCount = 40;
constexpr int64_t kModuleKinds = 9;    // per rack
constexpr int64_t kLauncherA = 2000, kLauncherB = 2001;
constexpr int64_t kCharge = 3000;

int64_t attr(int64_t n) { return kFirstAttr + n % kAttrCount; }

struct Fixture {
    std::shared_ptr<const FittingData> data;
    Doc doc;
};

Fixture make_fixture() {
    FittingDataBuilder b;
    for (int64_t n = 0; n < kAttrCount; ++n) b.attr(attr(n), {.default_value = 1, .stackable = n % 3 != 0});
    std::vector<std::pair<int64_t, double>> hull = {{14, 8}, {13, 8}, {12, 8}, {1137, 3}, {1367, 5}, {101, 8}};
    for (int64_t n = 0; n < kAttrCount; ++n) hull.push_back({attr(n), 100.0 + static_cast<double>(n)});
    b.type(kHull, {.name = "Bench hull", .group = 963, .category = kShipCategory, .attrs = hull});

    int64_t effect = 100000;
    auto add_effect = [&](int64_t category, std::vector<Modifier> mods) {
        b.effect(effect, category, std::move(mods));
        return effect++;
    };
    const int64_t active = add_effect(1, {});
    const int64_t overload = add_effect(5, {});
    // Per rack, module kinds with an online bonus to the ship, an active one and
    // one on their charge.
    const int64_t slot_effects[] = {12, 13, 11, 2663, 3772};
    for (int64_t rack = 0; rack < 5; ++rack) {
        for (int64_t k = 0; k < kModuleKinds; ++k) {
            const int64_t id = 2000 + rack * 100 + k, a = rack * 7 + k;
            std::vector<int64_t> effects = {
                slot_effects[rack],
                add_effect(4, {item_modifier("shipID", attr(a), attr(a + 1), 6)}),
                add_effect(1, {item_modifier("shipID", attr(a + 2), attr(a + 3), 4)}),
                add_effect(0, {item_modifier("otherID", attr(a + 5), attr(a + 6), 6)}),
                active,
                overload,
            };
            b.type(id, {.group = 500 + rack, .category = rack == 4 ? kSubsystemCategory : kModuleCategory,
                        .attrs = {{attr(a + 1), 5}, {attr(a + 3), 1.1}, {attr(a + 6), 10}, {604, 384}, {128, 2},
                                  {38, 1}, {1366, static_cast<double>(k)}},
                        .effects = effects});
        }
    }
    b.type(kCharge, {.group = 384, .category = kChargeCategory, .attrs = {{attr(5), 40}, {128, 2}, {161, 0.05}}});
    b.type(4000, {.category = kDroneCategory, .attrs = {{attr(11), 30}}});
    for (int64_t i = 0; i < 10; ++i)
        b.type(5000 + i, {.group = 300, .category = kImplantCategory,
                          .attrs = {{331, static_cast<double>(i)}, {attr(i + 8), 3}},
                          .effects = {add_effect(0, {item_modifier("shipID", attr(i + 9), attr(i + 8), 6),
                                                     location_group_modifier("shipID", 500, attr(i), attr(i + 8), 6)})}});
    for (int64_t i = 0; i < 2; ++i)
        b.type(6000 + i, {.group = 303, .category = kImplantCategory, .attrs = {{1087, static_cast<double>(i)}},
                          .effects = {2735, 2736}});

    Doc doc = new_fit_doc(kHull);
    const size_t sizes[] = {8, 8, 8, 3, 5};
    for (size_t rack = 0; rack < 5; ++rack)
        for (size_t pos = 0; pos < sizes[rack]; ++pos) {
            const int64_t k = static_cast<int64_t>(rack == 4 ? pos : pos % kModuleKinds);
            doc.racks[rack].push_back(Fitted{2000 + static_cast<int64_t>(rack) * 100 + k, 2,
                                             rack == 0 ? std::optional<int64_t>(kCharge) : std::nullopt, {}});
        }
    doc.drones = {{4000, 5, true}};
    for (int64_t i = 0; i < 10; ++i) doc.implants.push_back(5000 + i);
    doc.boosters = {{6000, {2735}}, {6001, {}}};
    doc.cargo = {{kCharge, 2000, false}};
    return {b.build(), std::move(doc)};
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

void BM_PutModuleOnFullFit(benchmark::State& state) {
    const Fixture& f = fixture();
    Doc doc = f.doc;
    // Two launcher types in turn, so every edit really replaces the module.
    const Op ops[] = {Op{Op::Put{kLauncherB, 0, 0}}, Op{Op::Put{kLauncherA, 0, 0}}};
    size_t n = 0;
    for (auto _ : state) {
        if (!fit_doc_apply_op(doc, f.data, ops[n++ % 2])) {
            state.SkipWithError("the edit was refused");
            return;
        }
        benchmark::DoNotOptimize(doc.racks[0][0]);
    }
}

void BM_EnginePassFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    const EngineFit fit = fit_engine_input(f.doc, *f.data, {});
    for (auto _ : state) {
        const DogmaModel model = build_dogma_fit(f.data, fit);
        benchmark::DoNotOptimize(dogma_attribute_value(model, kShipItem, 14));
    }
}

BENCHMARK(BM_PutModuleOnFullFit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePassFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "module put on a full fit", "BM_PutModuleOnFullFit", "BM_EnginePassFloor");
    benchmark::Shutdown();
    return 0;
}
