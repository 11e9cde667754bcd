/*
 * Checks how the final value of one attribute on one item comes about: a starting value, the
 * modifiers in operation order with the stacking penalty, then a possible cap. The tests describe
 * game data with a builder, combine it with a fit into a DogmaModel and query item and attribute
 * pairs. Items are addressed by their position in the model, character first, ship second and the
 * fitted items from 2 on, so a change to a fit can shift the literal indices. Models are often
 * queried several times, and in the cycle test the order of the queries matters.
 */
#include "domain/fitting/dogma_eval.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

constexpr int64_t kHull = 587;
constexpr int64_t kTarget = 500;       // the ship attribute the cases change (base 100 unless said)
constexpr int64_t kAmount = 600;       // what each source applies
constexpr int64_t kLoose = 501;        // a stackable attribute
constexpr int64_t kUnlisted = 502;     // in no metadata and on no type

// One source of a modifier on the ship's kTarget: a module whose type is of the
// given category (the category alone decides the stacking penalty).
struct Source {
    int64_t category;
    // The cases below pin the codes: -1 assigns before the rest and 7 after it, 0 and 4 multiply,
    // 1 and 5 divide, 2 adds, 3 subtracts and 6 changes by a percentage.
    int64_t operation;
    double amount;
};

// Builds a one-ship fit with a module slot per source and returns the ship's resulting attribute.
// The hull carries the base for kTarget and kLoose alone, so kUnlisted starts from 0.
double ship_value(const std::vector<Source>& sources, int64_t attr = kTarget, double base = 100) {
    FittingDataBuilder b;
    b.attr(kTarget, {.default_value = 0, .stackable = false}).attr(kLoose, {.stackable = true});
    b.type(kHull, {.category = kShipCategory, .attrs = {{kTarget, base}, {kLoose, base}}});
    EngineFit fit{.ship = kHull};
    for (size_t i = 0; i < sources.size(); ++i) {
        // Each source gets a type and an effect of its own, so equal sources stay separate
        // factors. Their order in the list is the order of the slots, which decides between
        // several assignments.
        int64_t type = 1000 + static_cast<int64_t>(i), effect = 2000 + static_cast<int64_t>(i);
        b.effect(effect, 0, {item_modifier("shipID", attr, kAmount, sources[i].operation)});
        b.type(type, {.category = sources[i].category, .attrs = {{kAmount, sources[i].amount}}, .effects = {effect}});
        fit.modules.push_back({type, 1});
    }
    return dogma_attribute_value(build_dogma_fit(b.build(), fit), kShipItem, attr);
}

TEST(DogmaEvaluation, AppliesOperationsInOrderWithTheStackingPenalty) {
    // Weights of the second and third factor in a penalised group, about 0.8691 and 0.5706. A
    // factor f then counts as 1 + (f - 1) × weight; the first keeps its full strength.
    const double w1 = std::exp(-std::pow(1 / 2.67, 2)), w2 = std::exp(-std::pow(2 / 2.67, 2));
    const int64_t m = kModuleCategory;
    struct Case {
        std::string name;
        std::vector<Source> sources;
        double want;
        int64_t attr = kTarget;
    };
    // Penalised factors are ranked by their distance from 1, separately for raising and lowering
    // and for each operation, so 1.2 and 0.8 both count in full. The exempt case multiplies five
    // doublings to 32, because the single module is first in its own group. The unlisted attribute
    // gives (0 + 5) × 2 × 2 = 20, since addition comes before multiplication.
    const Case cases[] = {
        {"three module bonuses, penalised", {{m, 6, 10}, {m, 6, 10}, {m, 6, 10}}, 100 * 1.1 * (1 + 0.1 * w1) * (1 + 0.1 * w2)},
        {"the same from skills", {{kSkillCategory, 6, 10}, {kSkillCategory, 6, 10}, {kSkillCategory, 6, 10}},
         100 * 1.1 * 1.1 * 1.1},
        {"raising and lowering apart", {{m, 4, 1.2}, {m, 4, 0.8}}, 100 * 1.2 * 0.8},
        {"the strongest first", {{m, 4, 1.1}, {m, 4, 1.3}}, 100 * 1.3 * (1 + 0.1 * w1)},
        {"the weakest lowering first", {{m, 4, 0.9}, {m, 4, 0.5}}, 100 * 0.5 * (1 - 0.1 * w1)},
        {"operations 0 and 4 are groups of their own", {{m, 0, 1.5}, {m, 4, 1.5}}, 100 * 1.5 * 1.5},
        {"a stackable attribute", {{m, 6, 10}, {m, 6, 10}}, 100 * 1.1 * 1.1, kLoose},
        {"an attribute without metadata is stackable", {{m, 2, 5}, {m, 4, 2}, {m, 4, 2}}, 20, kUnlisted},
        {"exempt categories", {{kShipCategory, 4, 2}, {kChargeCategory, 4, 2}, {kImplantCategory, 4, 2},
                               {kSubsystemCategory, 4, 2}, {m, 4, 2}}, 100 * 32},
        {"category 0 is penalised", {{0, 4, 2}, {m, 4, 2}}, 100 * 2 * (1 + w1)},
        {"division", {{m, 1, 4}, {m, 5, 0.5}}, 100 / 4.0 * 2},
        {"division by zero leaves the value", {{m, 5, 0}, {m, 1, 0}}, 100},
        {"adding and subtracting", {{m, 2, 5}, {m, 3, 2}, {m, 2, 1}}, 104},
        {"the last assignment wins", {{m, 7, 3}, {m, 7, 9}}, 9},
        {"pre-assign before the rest", {{m, 2, 5}, {m, -1, 10}, {m, 6, 50}}, (10 + 5) * 1.5},
        {"post-assign after the rest", {{m, 7, 10}, {m, 2, 5}, {m, 6, 50}}, 10},
        {"codes outside -1 to 7 do nothing", {{m, 8, 3}, {m, -2, 3}, {m, 9, 0}}, 100},
    };
    for (const Case& c : cases) EXPECT_NEAR(ship_value(c.sources, c.attr), c.want, 1e-9) << c.name;
    EXPECT_NEAR(ship_value({{m, 6, 10}, {m, 6, 10}, {m, 6, 10}}), 126.38, 0.005);

    // Trained skills carrying the bonus, as a pilot's skills do.
    FittingDataBuilder b;
    // All three skills share this one effect, and the amount is read from whichever item carries
    // it, so they yield three factors. The trained level does not scale the amount: 1.1 × 1.1 ×
    // 1.1 gives 133.1.
    b.attr(kTarget, {.stackable = false})
        .effect(1, 0, {item_modifier("shipID", kTarget, kAmount, 6)})
        .type(kHull, {.category = kShipCategory, .attrs = {{kTarget, 100}}});
    EngineFit fit{.ship = kHull};
    for (int64_t skill : {3300, 3301, 3302}) {
        b.type(skill, {.category = kSkillCategory, .attrs = {{kAmount, 10}}, .effects = {1}});
        fit.skills[skill] = 5;
    }
    EXPECT_NEAR(dogma_attribute_value(build_dogma_fit(b.build(), fit), kShipItem, kTarget), 133.1, 1e-9);
}

// Six equal penalised factors count with the published weights.
TEST(DogmaEvaluation, PenalisesEachFurtherFactorLess) {
    const double weights[] = {1, 0.8691, 0.5706, 0.2830, 0.1060, 0.0300};
    std::vector<Source> sources;
    double want = 100;
    for (double w : weights) {
        sources.push_back({kModuleCategory, 4, 2});
        want *= 1 + w;
    }
    // The listed weights are rounded to four digits, so the results are compared as a ratio with a
    // matching tolerance.
    EXPECT_NEAR(ship_value(sources) / want, 1, 1e-4);
}

TEST(DogmaEvaluation, MarksPenaltiesPerOperation) {
    auto data = FittingDataBuilder()
                    .attr(kTarget, {.stackable = false})
                    .attr(kLoose)
                    .type(3300, {.category = kSkillCategory, .attrs = {{kAmount, 1.05}}})
                    .type(100, {.category = kModuleCategory, .attrs = {{kAmount, 1.3}}})
                    .build();
    const DogmaModel model =
        build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{100, 1}}, .skills = {{3300, 5}}});
    // Character 0, ship 1, module 2, then the skill. The check below stops the test if that order
    // changes, before the references point at the wrong items.
    const size_t skill = 3;
    ASSERT_EQ(model.items[skill].kind, ItemKind::Skill);
    // A reference holds either a fixed number or an item and attribute whose value is looked up
    // when needed.
    const std::vector<ModifierRef> refs = {
        {1.1, 4}, {ItemSource{skill, kAmount}, 4}, {ItemSource{2, kAmount}, 4}, {2.5, 2}, {ItemSource{2, kAmount}, 2},
        {ItemSource{kCharacterItem, kAmount}, 4}};   // the character's type is unknown to the data
    struct Case {
        int64_t op;
        bool stackable;
        ModifierValues want;
    };
    // Results keep the order of the references and pair each value with whether it is penalised.
    // On a non-stackable attribute the skill alone escapes; the character, whose type is unknown,
    // reads 0 and is still marked. Additions are not marked even there.
    const Case cases[] = {
        {4, false, {{1.1, true}, {1.05, false}, {1.3, true}, {0, true}}},
        {4, true, {{1.1, false}, {1.05, false}, {1.3, false}, {0, false}}},
        {2, false, {{2.5, false}, {1.3, false}}},
        {6, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modifier_values_by_op(model, refs, c.op, c.stackable), c.want) << c.op << " " << c.stackable;
}

TEST(DogmaEvaluation, ReadsASkillsLevelUnmodified) {
    // The implant adds 2 to the level attribute of the items located on the character, itself
    // included. It thus reads 0 + 2, while the two skills must keep their trained levels 3 and 0.
    auto data = FittingDataBuilder()
                    .effect(10, 0, {location_modifier("charID", kSkillLevelAttr, kAmount, 2)})
                    .type(300, {.category = kImplantCategory, .attrs = {{kAmount, 2}}, .effects = {10}})
                    .type(3300, {.category = kSkillCategory, .attrs = {{kSkillLevelAttr, 4}, {kAmount, 1}}})
                    .type(3301, {.category = kSkillCategory})
                    .build();
    DogmaModel model =
        build_dogma_fit(data, EngineFit{.ship = kHull, .implants = {300}, .skills = {{3300, 3}, {3301, 0}}});
    ASSERT_EQ(model.items[3].type_id, 3300);
    EXPECT_EQ(dogma_attribute_value(model, 3, kSkillLevelAttr), 3);   // not the type's 4, not 3 + 2
    EXPECT_EQ(dogma_attribute_value(model, 4, kSkillLevelAttr), 0);
    EXPECT_EQ(dogma_attribute_value(model, 2, kSkillLevelAttr), 2);   // only a skill's 280 is its level
}

// Ship attribute 10 takes the module's 20, which takes the ship's 10: the
// evaluation that meets itself again stops there with the base value.
TEST(DogmaEvaluation, EndsACycleAtTheRepeatedPairWithItsBaseValue) {
    auto data = FittingDataBuilder()
                    .effect(1, 0, {item_modifier("shipID", 10, 20, 2)})
                    .effect(2, 0, {location_modifier("shipID", 20, 10, 2), item_modifier("itemID", 30, 30, 2)})
                    .type(kHull, {.category = kShipCategory, .attrs = {{10, 10}, {30, 4}}, .effects = {2}})
                    .type(100, {.category = kModuleCategory, .attrs = {{20, 2}}, .effects = {1}})
                    .build();
    DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{100, 1}}});
    // The order of these two queries matters. The first meets the module's 20 on its way and works
    // it out as 2 + 10 = 12, and the second expects that same 12. By the same rule, a fresh model
    // asked for the module first would give 2 + (10 + 2) = 14.
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 10), 10 + (2 + 10));
    EXPECT_EQ(dogma_attribute_value(model, 2, 20), 12);
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 30), 8);   // depends on itself
    // A pair left in here would look like a repeat to a later query, which would then stop at the
    // base value.
    EXPECT_TRUE(model.in_progress.empty());
}

TEST(DogmaEvaluation, CapsAttributesByTheirCapAttributeOnTheSameItem) {
    struct Case {
        std::string name;
        std::vector<std::pair<int64_t, double>> attrs;
        int64_t attr;
        double want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A cap of 0 counts as no cap, and NaN is replaced by the cap. The cap is itself evaluated
    // with its modifiers: 2769 becomes 1 + 4 = 5, which cuts 110 from 9 to 5.
    const Case cases[] = {
        {"under its cap", {{271, 0.5}, {1528, 0.4}}, 271, 0.4},
        {"cap 0", {{271, 0.5}, {1528, 0}}, 271, 0.5},
        {"no cap attribute", {{272, 0.5}}, 272, 0.5},
        {"below its cap", {{268, 0.3}, {1527, 0.4}}, 268, 0.3},
        {"another row", {{976, 0.9}, {1529, 0.6}}, 976, 0.6},
        {"not a number", {{76, nan}, {797, 250000}}, 76, 250000},
        {"uncapped attribute", {{275, 0.5}, {1528, 0.4}}, 275, 0.5},
        {"a cap on another attribute's row", {{113, 9}, {2769, 1}}, 113, 9},
        {"a cap raised by a modifier", {{110, 9}, {2769, 1}, {kAmount, 4}}, 110, 5},
    };
    for (const Case& c : cases) {
        // Every case carries this effect, but without kAmount on the hull it adds 0 and leaves the
        // cap as listed.
        auto data = FittingDataBuilder()
                        .effect(1, 0, {item_modifier("itemID", 2769, kAmount, 2)})
                        .type(kHull, {.category = kShipCategory, .attrs = c.attrs, .effects = {1}})
                        .build();
        DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull});
        EXPECT_EQ(dogma_attribute_value(model, kShipItem, c.attr), c.want) << c.name;
    }
}

TEST(DogmaEvaluation, StartsFromForcedRolledTypeAndDefaultValues) {
    auto data = FittingDataBuilder()
                    .attr(40, {.default_value = 3})
                    .effect(1, 0, {item_modifier("itemID", 40, 41, 2), item_modifier("itemID", 42, 41, 2)})
                    .type(100, {.category = kModuleCategory, .attrs = {{41, 1}, {42, 5}}, .effects = {1}})
                    .build();
    // The rolled value names its module by ordinal, so 1 is the second module, which is item 3.
    // Both modules share a type, which shows that the value belongs to one module and not to the
    // type.
    EngineFit fit{.ship = kHull, .modules = {{100, 1}, {100, 1}}, .rolled = {{1, 42, 6}}};
    DogmaModel model = build_dogma_fit(data, fit);
    model.forced[ItemAttr{2, 42}] = 50;
    struct Case {
        size_t item;
        int64_t attr;
        double base, value;
    };
    // A forced value replaces the final value but not the base: item 2 still reports 5 as the base
    // of 42 and 50 as its value. For a rolled value the modifier still applies, 6 + 1 = 7.
    const Case cases[] = {
        {2, 40, 3, 4},    // the default, then the modifier
        {2, 42, 5, 50},   // forced: no modifier
        {3, 42, 6, 7},    // the rolled value
        {kShipItem, 42, 0, 0},
        {2, kUnlisted, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base_attribute_value(model, c.item, c.attr), c.base) << c.item << " " << c.attr;
        EXPECT_EQ(dogma_attribute_value(model, c.item, c.attr), c.value) << c.item << " " << c.attr;
    }
}

TEST(DogmaEvaluation, CollectsTheActiveItemsAttribute) {
    auto data = FittingDataBuilder()
                    .type(500, {.category = kDroneCategory, .attrs = {{1272, 25}}})
                    .type(501, {.category = kDroneCategory, .attrs = {{1272, 10}}})
                    .build();
    DogmaModel model =
        build_dogma_fit(data, EngineFit{.ship = kHull, .drones = {{500, true}, {501, false}, {501, true}}});
    // Items 3 and 4 are of the same type, one inactive and one active. The inactive one adds no
    // entry at all, not a 0, so the result is shorter than the list of items.
    const std::vector<size_t> drones = {2, 3, 4};
    EXPECT_EQ(fit_active_attr_collect(model, drones), (std::vector<double>{25, 10}));
}

}  // namespace
}  // namespace vantrel::domain
