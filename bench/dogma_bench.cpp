// A full-fit recompute as every fit edit does it: build the model of a fit of
// 27 modules with charges, 5 drones, 10 implants and 400 skills, then read every
// attribute a modifier reaches and the ship's slot, resource and resonance
// attributes. The floor is the same arithmetic as one flat loop over lists of
// (target, operation, value, penalised) computed beforehand: what is left over
// is the cost of finding targets, hashing and the memo.
#include "domain/fitting/dogma_eval.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

namespace {

using namespace vantrel::domain;
using namespace vantrel::test;

constexpr int64_t kHull = 24698;
constexpr int64_t kFirstAttr = 5000;     // the generated attributes, kAttrCount of them
constexpr int64_t kAttrCount = 40;
constexpr int64_t kFirstSkill = 30000;
constexpr int64_t kSkillCount = 400;
constexpr int64_t kModuleKinds = 9;
constexpr int64_t kModuleGroup = 60;     // the group the implants' group bonus reaches
// An attribute id. The drone type below has the same number, but type ids and attribute ids are
// separate.
constexpr int64_t kSkillBonusAttr = 4000;

// The ship attributes every figure reads: slots, CPU, grid and calibration, resonances.
const std::vector<int64_t> kShipReads = {12,  13,  14,  1137, 1367, 48,  11,  1132, 109, 110, 111, 113,
                                         267, 268, 269, 270,  271,  272, 273, 274};

// Wraps around the generated attributes, so callers may pass any n from 0 up: attr(3) is 5003, and
// attr(42) is 5002 again.
int64_t attr(int64_t n) { return kFirstAttr + n % kAttrCount; }

struct Fixture {
    std::shared_ptr<const FittingData> data;
    EngineFit fit;
};

// Builds the type data first, then a fit that refers to it by id. The id ranges have to agree
// between the two halves: modules from 2000, charges from 3000, the drone 4000, implants from 5000
// and skills from kFirstSkill.
Fixture make_fixture() {
    FittingDataBuilder b;
    // Every third attribute, 14 of the 40, is not stackable, so the engine meets both settings of
    // the flag.
    for (int64_t n = 0; n < kAttrCount; ++n) b.attr(attr(n), {.default_value = 1, .stackable = n % 3 != 0});
    for (int64_t a : kShipReads) b.attr(a, {.default_value = 1, .stackable = a < 200});
    std::vector<std::pair<int64_t, double>> hull;
    // Splits at 200 as the line above does: the stackable ship attributes start at 400, the others
    // at 0.6.
    for (int64_t a : kShipReads) hull.push_back({a, a < 200 ? 400.0 : 0.6});
    for (int64_t n = 0; n < kAttrCount; ++n) hull.push_back({attr(n), 100.0 + static_cast<double>(n)});
    b.type(kHull, {.name = "Bench hull", .group = 26, .category = kShipCategory, .attrs = hull});

    int64_t effect = 100000;
    // Registers the modifiers under the next free effect id and returns that id: the first call
    // gives 100000, the next 100001.
    auto add_effect = [&](int64_t category, std::vector<Modifier> mods) {
        b.effect(effect, category, std::move(mods));
        return effect++;
    };

    // Modules: an online bonus to the ship, an active one, one on their own charge,
    // and resonance bonuses; each needs one of the skills.
    for (int64_t k = 0; k < kModuleKinds; ++k) {
        // Module and charge share k, and the fit below loads each module with the charge of the
        // same k.
        int64_t module = 2000 + k, charge = 3000 + k;
        // Each modifier names the attribute it changes, then the one it reads its value from, then
        // the operation. The module's own attributes below supply those values: for the first,
        // attr(k + 1) is 5 and operation 6 is a percentage, so the ship's attr(k) is multiplied by
        // 1.05.
        std::vector<int64_t> effects = {
            add_effect(4, {item_modifier("shipID", attr(k), attr(k + 1), 6), item_modifier("shipID", 48, 50, 3)}),
            add_effect(1, {item_modifier("shipID", attr(k + 2), attr(k + 3), 4),
                           item_modifier("shipID", 267 + k % 8, attr(k + 4), 0)}),
            add_effect(0, {item_modifier("otherID", attr(k + 5), attr(k + 6), 6)}),
        };
        // Even k lands in group 60, which the implants' group bonus names, and odd k in 61, which
        // it does not. Attribute 182 holds the id of the needed skill.
        b.type(module, {.group = kModuleGroup + k % 2, .category = kModuleCategory,
                        .attrs = {{attr(k + 1), 5}, {attr(k + 3), 1.1}, {attr(k + 4), 0.9}, {attr(k + 6), 10},
                                  {50, 20}, {73, 5000}, {182, static_cast<double>(kFirstSkill + k)}},
                        .effects = effects});
        // attr(k + 5) is what the module's otherID modifier changes: 40 raised by 10 percent gives
        // 44 before other bonuses.
        b.type(charge, {.category = kChargeCategory,
                        .attrs = {{attr(k + 5), 40}, {attr(k + 7), 12}, {182, static_cast<double>(kFirstSkill + 10 + k)}}});
    }
    b.type(4000, {.category = kDroneCategory, .attrs = {{attr(11), 30}, {182, static_cast<double>(kFirstSkill + 20)}}});

    // Skills: the bonus grows with the level, then reaches the ship, the
    // modules, the charges and drones, or the character.
    const int64_t grow = add_effect(0, {item_modifier("itemID", kSkillBonusAttr, kSkillLevelAttr, 0)});
    // All skills share the one grow effect, while each gets a reach effect of its own. Grow
    // multiplies the skill's bonus of 2 by its level, so at level 3 the reach modifier applies 6:
    // a factor of 1.06 under operation 6, or plus 6 under operation 2.
    for (int64_t s = 0; s < kSkillCount; ++s) {
        // 400 skills over 40 attributes put ten skills on each. As 40 is a multiple of 4, all ten
        // are of the same kind: attr(5) is reached only by the s % 4 == 1 form.
        int64_t a = attr(s);
        Modifier reach = s % 4 == 0   ? item_modifier("shipID", a, kSkillBonusAttr, 6)
                         : s % 4 == 1 ? location_skill_modifier("shipID", -1, a, kSkillBonusAttr, 6)
                         : s % 4 == 2 ? owner_skill_modifier(-1, a, kSkillBonusAttr, 6)
                                      : item_modifier("charID", a, kSkillBonusAttr, 2);
        b.type(kFirstSkill + s, {.category = kSkillCategory, .attrs = {{kSkillBonusAttr, 2}},
                                 .effects = {grow, add_effect(0, {std::move(reach)})}});
    }
    // Both modifiers of an implant read the same attr(i + 8), worth 3 percent: one reaches the
    // ship itself, the other the fitted modules of group 60.
    for (int64_t i = 0; i < 10; ++i) {
        b.type(5000 + i, {.category = kImplantCategory, .attrs = {{attr(i + 8), 3}},
                          .effects = {add_effect(0, {item_modifier("shipID", attr(i + 9), attr(i + 8), 6),
                                                     location_group_modifier("shipID", kModuleGroup, attr(i), attr(i + 8), 6)})}});
    }

    EngineFit fit{.ship = kHull};
    // Nine kinds over 27 modules make three of each. 9 is a multiple of 3, so the three copies of
    // a kind also share the same second value.
    for (int64_t m = 0; m < 27; ++m) fit.modules.push_back({2000 + m % kModuleKinds, static_cast<uint8_t>(1 + m % 3), 3000 + m % kModuleKinds});
    for (int i = 0; i < 5; ++i) fit.drones.push_back({4000, true});
    for (int64_t i = 0; i < 10; ++i) fit.implants.push_back(5000 + i);
    for (int64_t s = 0; s < kSkillCount; ++s) fit.skills[kFirstSkill + s] = static_cast<int32_t>(1 + s % 5);
    return {b.build(), std::move(fit)};
}

const Fixture& fixture() {
    static const Fixture f = make_fixture();
    return f;
}

// Builds a new model on each call, so no attribute value is carried over from the call before. The
// sum keeps the reads from being optimised away and is also what the flat loop is checked against.
double recompute(const Fixture& f) {
    DogmaModel model = build_dogma_fit(f.data, f.fit);
    double sum = 0;
    for (const auto& [key, refs] : model.modifiers) sum += dogma_attribute_value(model, key.item, key.attribute_id);
    // A ship attribute that has modifiers was already added by the loop above and is added again
    // here. flat_fit lists its targets by the same two loops, so the sums still agree.
    for (int64_t a : kShipReads) sum += dogma_attribute_value(model, kShipItem, a);
    return sum;
}

void BM_FullFitRecompute(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(recompute(f));
}

// The floor's lists: each target's base value and its modifiers' values and
// penalty marks as the engine finds them, sorted by operation.
struct FlatEntry {
    int64_t op;
    double value;
    bool penalised;
};
// first and count index into FlatFit::entries. Pointers would dangle, as that vector still grows
// while the targets are recorded.
struct FlatTarget {
    double base;
    size_t first, count;
};
struct FlatFit {
    std::vector<FlatTarget> targets;
    std::vector<FlatEntry> entries;
};

// Takes the entries from the engine's own model, once. Their values are final, so the flat loop
// never has to work out another attribute first.
const FlatFit& flat_fit() {
    static const FlatFit flat = [] {
        const Fixture& f = fixture();
        DogmaModel model = build_dogma_fit(f.data, f.fit);
        FlatFit out;
        auto add = [&](size_t item, int64_t attribute) {
            FlatTarget t{base_attribute_value(model, item, attribute), out.entries.size(), 0};
            auto list = model.modifiers.find(ItemAttr{item, attribute});
            if (list != model.modifiers.end()) {
                // An attribute the data does not know counts as stackable.
                bool stackable = !model.data->attrs.contains(attribute) || model.data->attrs.at(attribute).stackable;
                // Going through the operations in rising order is what leaves each target's
                // entries in runs of one operation. flat_value relies on that.
                for (int64_t op = -1; op <= 7; ++op)
                    for (const ModifierValue& v : modifier_values_by_op(model, list->second, op, stackable))
                        out.entries.push_back({op, v.value, v.penalised});
            }
            // A target without modifiers gets a count of 0, and flat_value then returns its base.
            t.count = out.entries.size() - t.first;
            out.targets.push_back(t);
        };
        for (const auto& [key, refs] : model.modifiers) add(key.item, key.attribute_id);
        for (int64_t a : kShipReads) add(kShipItem, a);
        return out;
    }();
    return flat;
}

double chain(std::vector<double>& factors, bool raising) {
    // Strongest means furthest from 1, hence falling order for raising factors and rising order
    // for lowering ones. std::strong_order is a total order even with a NaN, which std::sort needs
    // of its comparison.
    std::sort(factors.begin(), factors.end(), [&](double a, double b) {
        return raising ? std::strong_order(a, b) > 0 : std::strong_order(a, b) < 0;
    });
    double product = 1;
    for (size_t i = 0; i < factors.size(); ++i) {
        double x = static_cast<double>(i) / 2.67;
        product *= 1 + (factors[i] - 1) * std::exp(-(x * x));
    }
    return product;
}

// Applies one run of equal operations after another to the base value. The caller lends the two
// scratch vectors, so their storage is reused from target to target.
double flat_value(const FlatFit& flat, const FlatTarget& t, std::vector<double>& raising, std::vector<double>& lowering) {
    double v = t.base;
    const FlatEntry* e = flat.entries.data() + t.first;
    const FlatEntry* end = e + t.count;
    while (e != end) {
        int64_t op = e->op;
        double sum = 0, plain = 1, last = 0;
        raising.clear();
        lowering.clear();
        for (; e != end && e->op == op; ++e) {
            double x = e->value;
            // Operations 1 and 5 divide, with a zero divisor leaving the value as it is. Operation
            // 6 is a percentage, so -20 becomes 0.8. The factor goes unused where the operation
            // sets, adds or subtracts.
            double f = op == 1 || op == 5 ? (x == 0 ? 1 : 1 / x) : op == 6 ? 1 + x / 100 : x;
            sum += x;
            last = x;
            if (!e->penalised) {
                plain *= f;
            } else {
                (f > 1 ? raising : lowering).push_back(f);
            }
        }
        // These two set the value outright, and the last entry of the run wins. Operation 7 comes
        // last, so it replaces all that was worked out before it.
        if (op == -1 || op == 7) {
            v = last;
        } else if (op == 2) {
            v += sum;
        } else if (op == 3) {
            v -= sum;
        } else {
            // From 100, unpenalised factors 1.1 and 1.2 give 132; the same two penalised give
            // about 130.4.
            v *= plain * chain(raising, true) * chain(lowering, false);
        }
    }
    return v;
}

double flat_sum(const FlatFit& flat, std::vector<double>& raising, std::vector<double>& lowering) {
    double sum = 0;
    for (const FlatTarget& t : flat.targets) sum += flat_value(flat, t, raising, lowering);
    return sum;
}

void BM_FlatModifierLoop(benchmark::State& state) {
    const FlatFit& flat = flat_fit();
    std::vector<double> raising, lowering;
    // The floor must do the engine's arithmetic, or the ratio means nothing.
    if (double want = recompute(fixture()), got = flat_sum(flat, raising, lowering);
        !(std::abs(got - want) <= 1e-9 * std::abs(want))) {
        state.SkipWithError("the flat loop does not compute the engine's values");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(flat_sum(flat, raising, lowering));
    state.counters["targets"] = static_cast<double>(flat.targets.size());
    state.counters["modifiers"] = static_cast<double>(flat.entries.size());
}

BENCHMARK(BM_FullFitRecompute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatModifierLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "full-fit recompute", "BM_FullFitRecompute", "BM_FlatModifierLoop");
    benchmark::Shutdown();
    return 0;
}
