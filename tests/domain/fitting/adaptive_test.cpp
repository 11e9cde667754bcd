/*
 * Checks how hardeners that adapt to incoming damage settle, and how their settled values reach
 * the ship. Building a fit already runs the settling: it finds the adaptive effects of running
 * modules, works out their final resonances and stores these as forced attributes on the model.
 * Reading an attribute afterwards goes through the model's memo, so forcing a value has to drop
 * the entries it makes stale. The first two tests share one set of item data; the last builds its
 * own and forces values by hand.
 */
#include "domain/fitting/adaptive.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using Four = std::array<double, 4>;

constexpr int64_t kHull = 587;
// The ids don't ascend in damage order: thermal is 270 and explosive 268. Index k in this array
// ties a resonance to incoming damage k, so the arrays of values must keep the same order.
constexpr std::array<int64_t, 4> kArmor = {267, 270, 269, 268};    // EM, thermal, kinetic, explosive
constexpr std::array<int64_t, 4> kShield = {271, 274, 273, 272};
constexpr int64_t kArmorHardener = 100;    // shifts 3 % a cycle from 0.85 everywhere
constexpr int64_t kDualHardener = 101;     // armor and shield alike
constexpr int64_t kSlowHardener = 102;     // shifts 0.1 % a cycle, starting at 1 / 0 / 0 / 0
constexpr int64_t kStillHardener = 103;    // shift 0
constexpr int64_t kUnsetHardener = 104;    // no shift attribute

std::vector<std::pair<int64_t, double>> resonances(std::array<int64_t, 4> attrs, Four values) {
    return {{attrs[0], values[0]}, {attrs[1], values[1]}, {attrs[2], values[2]}, {attrs[3], values[3]}};
}

std::shared_ptr<const FittingData> hardener_data() {
    FittingDataBuilder b;
    // With stackable false, several hardeners on one ship are penalised, which the second test
    // relies on. The default of 1 means full damage for a resonance that an item doesn't list.
    for (int64_t a : {267, 268, 269, 270, 271, 272, 273, 274}) b.attr(a, {.default_value = 1, .stackable = false});
    b.effect(4928, 1).effect(13096, 1);   // no static modifiers: the built-in rules apply
    // The ship's armor resonances halve what reaches it, so its values show the product.
    b.type(kHull, {.category = kShipCategory, .attrs = resonances(kArmor, {0.5, 0.5, 0.5, 0.5})});
    // Takes its first list by value and returns the extended copy, so armor stays unchanged for
    // the types built after it.
    auto with = [](std::vector<std::pair<int64_t, double>> attrs, std::vector<std::pair<int64_t, double>> more) {
        attrs.insert(attrs.end(), more.begin(), more.end());
        return attrs;
    };
    const auto armor = resonances(kArmor, {0.85, 0.85, 0.85, 0.85});
    b.type(kArmorHardener, {.category = kModuleCategory, .attrs = with(armor, {{1849, 3}}), .effects = {4928}});
    b.type(kDualHardener, {.category = kModuleCategory,
                           .attrs = with(with(armor, resonances(kShield, {0.85, 0.85, 0.85, 0.85})), {{1849, 3}}),
                           .effects = {4928, 13096}});
    b.type(kSlowHardener, {.category = kModuleCategory,
                           .attrs = with(resonances(kArmor, {1, 0, 0, 0}), {{1849, 0.1}}),
                           .effects = {4928}});
    b.type(kStillHardener, {.category = kModuleCategory, .attrs = with(armor, {{1849, 0}}), .effects = {4928}});
    // The shift attribute is absent here, unlike the explicit 0 above; both must leave the module
    // unsettled.
    b.type(kUnsetHardener, {.category = kModuleCategory, .attrs = armor, .effects = {4928}});
    return b.build();
}

// The result follows the order of attrs. Each read also fills the model's memo.
Four values_of(const DogmaModel& model, size_t item, std::array<int64_t, 4> attrs) {
    return {dogma_attribute_value(model, item, attrs[0]), dogma_attribute_value(model, item, attrs[1]),
            dogma_attribute_value(model, item, attrs[2]), dogma_attribute_value(model, item, attrs[3])};
}

void expect_near(const Four& got, const Four& want, const std::string& label) {
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << label << " at " << k;
}

TEST(AdaptiveHardeners, SettleForTheIncomingDamage) {
    struct Case {
        std::string name;
        int64_t type;
        uint8_t state;
        Four incoming;
        Four want;   // the module's settled resonances, EM, thermal, kinetic, explosive
    };
    // A cycle moves resistance between damage types without changing its sum: every result that
    // starts from 0.85 keeps 4 × 0.15 = 0.60. With EM damage only, the other three give 0.03 each
    // for five cycles and reach 1, while EM takes 0.09 a cycle and falls from 0.85 to 0.40. Even
    // damage alternates between 0.85 everywhere and 0.88 / 0.82 / 0.82 / 0.88. The slow one has EM
    // at 1 - 0.003n after n cycles and the others at 0.001n; the mean of states 150 to 200 is
    // state 175.
    const Case cases[] = {
        {"only online: not settled", kArmorHardener, 1, {1, 0, 0, 0}, {0.85, 0.85, 0.85, 0.85}},
        // The three undamaged types give until they are at 1; nothing more moves.
        {"one damage type", kArmorHardener, 2, {1, 0, 0, 0}, {0.40, 1, 1, 1}},
        {"overheated", kArmorHardener, 3, {0.2, 0, 0, 0}, {0.40, 1, 1, 1}},
        // The two least damaged give, the two most damaged take half each.
        {"two damage types", kArmorHardener, 2, {0, 50, 50, 0}, {1, 0.70, 0.70, 1}},
        // Even damage swings back and forth between two states: their mean.
        {"even damage", kArmorHardener, 2, {1, 1, 1, 1}, {0.865, 0.835, 0.835, 0.865}},
        {"no damage counts as even", kArmorHardener, 2, {0, 0, 0, 0}, {0.865, 0.835, 0.835, 0.865}},
        // Still moving after 200 cycles: the mean of states 150 to 200.
        {"never repeating", kSlowHardener, 2, {1, 0, 0, 0}, {0.475, 0.175, 0.175, 0.175}},
        {"shift 0", kStillHardener, 2, {1, 0, 0, 0}, {0.85, 0.85, 0.85, 0.85}},
        {"no shift", kUnsetHardener, 2, {1, 0, 0, 0}, {0.85, 0.85, 0.85, 0.85}},
    };
    auto data = hardener_data();
    for (const Case& c : cases) {
        // No separate call settles the hardeners; the values are final once the fit is built.
        DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{c.type, c.state}}, .incoming = c.incoming});
        expect_near(values_of(model, kFirstModuleItem, kArmor), c.want, c.name);
        // The ship's resonances read the settled values, through the running module's effect.
        const Four ship = c.state >= 2 ? Four{c.want[0] / 2, c.want[1] / 2, c.want[2] / 2, c.want[3] / 2}
                                       : Four{0.5, 0.5, 0.5, 0.5};
        expect_near(values_of(model, kShipItem, kArmor), ship, c.name + ", ship");
        // Settling forces one attribute per damage type. Modules that aren't running or have no
        // shift above 0 get none and show their plain values.
        bool settled = c.state >= 2 && c.type != kStillHardener && c.type != kUnsetHardener;
        EXPECT_EQ(model.forced.size(), settled ? 4u : 0u) << c.name;
    }
}

TEST(AdaptiveHardeners, SettleEachAdaptiveEffectOfARunningItem) {
    auto data = hardener_data();
    DogmaModel model = build_dogma_fit(
        data, EngineFit{.ship = kHull,
                        .modules = {{kArmorHardener, 2}, {kDualHardener, 3}, {kArmorHardener, 1}, {kDualHardener, 0}},
                        .incoming = {1, 0, 0, 0}});
    // Modules are numbered from item 2 on, in fit order. The dual hardener has an entry for each
    // of its two effects; items 4 and 5 aren't running and have none.
    EXPECT_EQ(adaptive_hardener_entries(model),
              (std::vector<AdaptiveEntry>{{2, kArmor}, {3, kArmor}, {3, kShield}}));
    expect_near(values_of(model, 3, kArmor), {0.40, 1, 1, 1}, "armor");
    expect_near(values_of(model, 3, kShield), {0.40, 1, 1, 1}, "shield");
    // Two hardeners on one ship: their settled values are stacking-penalised.
    const double second = std::exp(-std::pow(1 / 2.67, 2));
    // Both hardeners settle at 0.40 for EM. The first counts in full and the second with about
    // 0.869 of its 0.60 reduction, so the ship ends near 0.5 × 0.40 × 0.479 = 0.096. The other
    // types settle at 1 and leave the ship's 0.5 alone.
    expect_near(values_of(model, kShipItem, kArmor), {0.5 * 0.40 * (1 - 0.60 * second), 0.5, 0.5, 0.5}, "ship");
    expect_near(values_of(model, 4, kArmor), {0.85, 0.85, 0.85, 0.85}, "online");
}

TEST(AdaptiveHardeners, ForcingDropsOnlyTheItemsAndTheShipsMemo) {
    // The effect feeds a module's 267 into two ship attributes, 267 itself and 9, so one is forced
    // by name and the other only depends on it. Resonance 267 isn't declared non-stackable here,
    // so the two modules multiply without a penalty: 0.8 × 0.8 = 0.64.
    auto data = FittingDataBuilder()
                    .effect(1, 0, {item_modifier("shipID", 267, 267, 0), item_modifier("shipID", 9, 267, 2)})
                    .type(kHull, {.category = kShipCategory, .attrs = {{267, 1}, {9, 0}}})
                    .type(kArmorHardener, {.category = kModuleCategory, .attrs = resonances(kArmor, {0.8, 0.8, 0.8, 0.8}),
                                           .effects = {1}})
                    .build();
    DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{kArmorHardener, 1}, {kArmorHardener, 1}}});
    // These reads, including the two whose results are dropped, put entries into the memo. Without
    // them the checks for what is missing or kept after forcing would prove nothing.
    const double ship_before = dogma_attribute_value(model, kShipItem, 267);
    const double derived_before = dogma_attribute_value(model, kShipItem, 9);
    (void)dogma_attribute_value(model, 3, 267);
    (void)dogma_attribute_value(model, 2, 1849);
    EXPECT_NEAR(ship_before, 0.64, 1e-12);

    // Forcing drops the memo for the given attributes on this item and on the ship, and nothing
    // else. Values derived from them in other ways keep their old result if they were read before,
    // so such reads belong after the forcing.
    set_forced_attributes(model, 2, kArmor, {0.5, 0.6, 0.7, 0.9});
    EXPECT_FALSE(model.memo.contains(ItemAttr{2, 267}));
    EXPECT_FALSE(model.memo.contains(ItemAttr{kShipItem, 267}));
    EXPECT_TRUE(model.memo.contains(ItemAttr{3, 267}));     // another item's
    EXPECT_TRUE(model.memo.contains(ItemAttr{2, 1849}));    // another attribute's
    // 270 is second in kArmor, so it gets the second value; pairing by ascending id would give 0.9
    // for 268 and 0.6 for 269 elsewhere.
    EXPECT_EQ(dogma_attribute_value(model, 2, 270), 0.6);
    EXPECT_NEAR(dogma_attribute_value(model, kShipItem, 267), 0.5 * 0.8, 1e-12);
    // Computed from the old value and kept: the memo is not traced back.
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 9), derived_before);
}

}  // namespace
}  // namespace vantrel::domain
