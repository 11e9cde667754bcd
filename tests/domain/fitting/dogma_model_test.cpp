/*
 * Checks how a fit is turned into a DogmaModel: which items it holds, in what order and state,
 * which effects get through, and which items a modifier lands on. Some tests compare the model's
 * items and recorded modifiers directly; others evaluate an attribute and infer from the value
 * what was applied. For that the amounts are often distinct powers of ten, so that each digit of a
 * sum stands for one effect. Indices are positions in the item list, so adding a module or charge
 * to a fixture moves the items behind it.
 */
#include "domain/fitting/dogma.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using Items = std::vector<size_t>;

constexpr int64_t kHull = 587;

TEST(DogmaModel, BuildsTheItemsInTheirOrderWithTheirStates) {
    // The hull is the one type the data knows. The other ids of the fit below are unknown to it
    // and must still become items.
    auto data = FittingDataBuilder().type(kHull, {.name = "Rifter", .category = kShipCategory}).build();
    const EngineFit empty{.ship = kHull};
    // Character and ship exist even in an empty fit, which is what keeps their indices fixed.
    EXPECT_EQ(build_dogma_fit(data, empty).items,
              (std::vector<DogmaItem>{{ItemKind::Character, kCharacterType, 1}, {ItemKind::Ship, kHull, 1}}));

    // Includes the awkward inputs: a module without a charge, a state beyond the highest, skills
    // out of order and a skill at level 0, which still becomes an item.
    EngineFit fit{
        .ship = kHull,
        .stance = 34317,
        .beacon = 30844,
        .modules = {{100, 2, 200}, {101, 0}, {102, 7, 202}},
        .implants = {300},
        .boosters = {{400, {2735}}},
        .drones = {{500, true}, {501, false}},
        .fighters = {{600, 9}},
        .skills = {{3301, 5}, {3300, 0}},
    };
    DogmaModel model = build_dogma_fit(data, fit);
    // The last number of a charge is the index of its module, and its state is the module's after
    // limiting: charge 202 sits in item 4 and gets 3, not the stored 7. An active drone has state
    // 2, an inactive one 1.
    const std::vector<DogmaItem> want = {
        {ItemKind::Character, kCharacterType, 1},
        {ItemKind::Ship, kHull, 1},
        {ItemKind::Module, 100, 2},
        {ItemKind::Module, 101, 0},
        {ItemKind::Module, 102, 3},      // a stored 7 acts as overheated
        {ItemKind::Charge, 200, 2, 2},   // charges after every module, each held by its own
        {ItemKind::Charge, 202, 3, 4},
        {ItemKind::Implant, 300, 1},
        {ItemKind::Skill, 3300, 1},      // ascending by skill id
        {ItemKind::Skill, 3301, 1},
        {ItemKind::Drone, 500, 2},
        {ItemKind::Drone, 501, 1},
        {ItemKind::Booster, 400, 1},
        {ItemKind::Stance, 34317, 1},
        {ItemKind::Beacon, 30844, 1},
        {ItemKind::Fighter, 600, 2},
    };
    EXPECT_EQ(model.items, want);
    // Chosen side effects are kept by item index, here the booster's 12, while trained levels are
    // kept by the skill's type id.
    EXPECT_EQ(model.booster_sides.at(12), std::vector<int64_t>{2735});
    EXPECT_EQ(model.skill_levels.at(3301), 5);
}

// Each effect of a module adds its own amount to the ship's attribute 9: the
// sum tells which effects the item's state let through.
TEST(DogmaModel, LetsEffectsThroughByCategoryAndState) {
    FittingDataBuilder b;
    b.type(kHull, {.category = kShipCategory})
        .attr(9, {.default_value = 0})
        .effect(10, 0, {item_modifier("shipID", 9, 1, 2)})
        .effect(11, 1, {item_modifier("shipID", 9, 2, 2)})
        .effect(12, 4, {item_modifier("shipID", 9, 3, 2)})
        .effect(13, 5, {item_modifier("shipID", 9, 4, 2)})
        .effect(14, 7, {item_modifier("shipID", 9, 5, 2)})
        .effect(15, 2, {item_modifier("shipID", 9, 6, 2)})
        .effect(16, 3, {item_modifier("shipID", 9, 6, 2)})
        .effect(17, 6, {item_modifier("shipID", 9, 6, 2)});
    // One digit per effect: attribute 1 goes with effect category 0, 2 with 1, 3 with 4, 4 with 5
    // and 5 with 7. Attribute 6 serves categories 2, 3 and 6 together, so a sum of 100000 or more
    // would show that one of them got through.
    const std::vector<std::pair<int64_t, double>> amounts = {{1, 1}, {2, 10}, {3, 100}, {4, 1000}, {5, 10000}, {6, 1e5}};
    // Effect 99 is not defined in the data, so it also checks that an unknown effect is passed
    // over.
    b.type(100, {.category = kModuleCategory, .attrs = amounts, .effects = {10, 11, 12, 13, 14, 15, 16, 17, 99}});
    b.type(30844, {.category = 7, .attrs = amounts, .effects = {14}});
    auto data = b.build();

    struct Case {
        uint8_t state;
        double want;
    };
    // Category 0 acts in every state, category 4 from state 1, category 1 from state 2 and
    // category 5 in state 3. State 2 thus gives 1 + 100 + 10 = 111, and the module's category 7
    // effect adds nothing in any of them.
    for (const Case& c : {Case{0, 1}, Case{1, 101}, Case{2, 111}, Case{3, 1111}}) {
        DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{100, c.state}}});
        EXPECT_EQ(dogma_attribute_value(model, kShipItem, 9), c.want) << "state " << int(c.state);
    }
    // A system effect counts only on the beacon.
    DogmaModel scene = build_dogma_fit(data, EngineFit{.ship = kHull, .beacon = 30844, .modules = {{100, 3}}});
    // The overheated module gives 1111 as before and the beacon's effect adds 10000. Had the
    // module's copy counted too, the sum would be 21111.
    EXPECT_EQ(dogma_attribute_value(scene, kShipItem, 9), 11111);
}

TEST(DogmaModel, AppliesABoostersSideEffectOnlyWhenChosen) {
    FittingDataBuilder b;
    b.type(kHull, {.category = kShipCategory})
        .attr(9)
        .effect(2735, 0, {item_modifier("shipID", 9, 1, 2)})
        .effect(2736, 0, {item_modifier("shipID", 9, 2, 2)})
        .effect(900, 0, {item_modifier("shipID", 9, 3, 2)})
        .type(400, {.category = kImplantCategory, .attrs = {{1, 1}, {2, 10}, {3, 100}}, .effects = {2736, 900, 2735}})
        .type(100, {.category = kModuleCategory, .attrs = {{1, 1000}}, .effects = {2735}});
    auto data = b.build();
    // The ids come in the order of the type's effect row, not sorted, and leave out 900, which is
    // no side effect. The lookup goes by the type's effects, so it answers for a module type as
    // well and is empty for an unknown type.
    EXPECT_EQ(booster_side_effect_ids(*data, 400), (std::vector<int64_t>{2736, 2735}));
    EXPECT_EQ(booster_side_effect_ids(*data, 100), std::vector<int64_t>{2735});
    EXPECT_EQ(booster_side_effect_ids(*data, 999), std::vector<int64_t>{});

    struct Case {
        std::vector<int64_t> sides;
        double want;
    };
    // Effect 900 adds its 100 in every row, chosen or not, and naming it as a side effect does not
    // apply it twice. Choosing 2736 adds 10 and 2735 adds 1.
    const Case cases[] = {{{}, 100}, {{2736}, 110}, {{2735, 2736}, 111}, {{900}, 100}};
    for (const Case& c : cases) {
        // The module's copy of the effect never applies: no module chooses side effects.
        EngineFit fit{.ship = kHull, .modules = {{100, 2}}, .boosters = {{400, c.sides}}};
        EXPECT_EQ(dogma_attribute_value(build_dogma_fit(data, fit), kShipItem, 9), c.want) << c.sides.size();
    }
}

// Items of the target fixture: 0 character (a type the data does not know),
// 1 ship, 2 module A (group 55, needs skill 3300 through 182), 3 module B
// (group 56, needs 3301 through 1290), 4 A's charge (needs 3300 through 184),
// 5 implant (group 300), 6 skill 3300, 7 drone (needs 3300 through 1285 as
// 3300.9), 8 booster, 9 fighter (needs 3300 through 183).
DogmaModel target_fixture() {
    // The skill requirements are spread over five different attributes, so a lookup that read just
    // the first would lose targets. The drone's 3300.9 has to be cut to 3300 to match.
    auto data = FittingDataBuilder()
                    .type(kHull, {.group = 25, .category = kShipCategory})
                    .type(100, {.group = 55, .category = kModuleCategory, .attrs = {{182, 3300}}})
                    .type(101, {.group = 56, .category = kModuleCategory, .attrs = {{1290, 3301}}})
                    .type(200, {.group = 83, .category = kChargeCategory, .attrs = {{184, 3300}}})
                    .type(300, {.group = 300, .category = kImplantCategory})
                    .type(3300, {.group = 255, .category = kSkillCategory})
                    .type(500, {.group = 100, .category = kDroneCategory, .attrs = {{1285, 3300.9}}})
                    .type(400, {.group = 303, .category = kImplantCategory})
                    .type(600, {.group = 1652, .category = kFighterCategory, .attrs = {{183, 3300}}})
                    .build();
    return build_dogma_fit(data, EngineFit{.ship = kHull,
                                           .modules = {{100, 1, 200}, {101, 1}},
                                           .implants = {300},
                                           .boosters = {{400, {}}},
                                           .drones = {{500, true}},
                                           .fighters = {{600, 9}},
                                           .skills = {{3300, 5}}});
}

TEST(DogmaModel, ChoosesTargetsByFunctionAndDomain) {
    const DogmaModel model = target_fixture();
    // The three fixed numbers are the same in all rows, so domain, function, group, skill and the
    // source item alone tell the rows apart.
    auto m = [](std::string domain, std::string func, std::optional<int64_t> group = std::nullopt,
                std::optional<int64_t> skill = std::nullopt) {
        return Modifier{std::move(domain), std::move(func), 1, 2, 2, group, skill};
    };
    struct Case {
        size_t source;
        Modifier modifier;
        Items want;
    };
    // The ship's location holds modules and charges (2, 3, 4), the character's holds implant,
    // skill and booster (5, 6, 8). Drone and fighter are in neither and are reached through the
    // owner function, which also takes charges. A skill of -1 stands for the source's type, so
    // from item 6 it means 3300. A group or skill function without its group or skill selects no
    // item, rather than the whole location.
    const Case cases[] = {
        {2, m("itemID", "ItemModifier"), {2}},
        {2, m("shipID", "ItemModifier"), {1}},
        {5, m("charID", "ItemModifier"), {0}},
        {2, m("otherID", "ItemModifier"), {4}},   // the module's own charge
        {3, m("otherID", "ItemModifier"), {}},    // no charge loaded
        {4, m("otherID", "ItemModifier"), {2}},   // the charge's module
        {5, m("otherID", "ItemModifier"), {}},
        {2, m("targetID", "ItemModifier"), {}},
        {6, m("shipID", "LocationModifier"), {2, 3, 4}},
        {6, m("charID", "LocationModifier"), {5, 6, 8}},
        {6, m("itemID", "LocationModifier"), {}},
        {1, m("shipID", "LocationGroupModifier", 55), {2}},
        {1, m("charID", "LocationGroupModifier", 300), {5}},
        {1, m("shipID", "LocationGroupModifier"), {}},
        {1, m("shipID", "LocationGroupModifier", 0), {}},
        {6, m("shipID", "OwnerRequiredSkillModifier", std::nullopt, 3300), {4, 7, 9}},   // never modules
        {6, m("whatever", "OwnerRequiredSkillModifier", std::nullopt, -1), {4, 7, 9}},
        {6, m("charID", "OwnerRequiredSkillModifier"), {}},
        {6, m("shipID", "LocationRequiredSkillModifier", std::nullopt, 3300), {2, 4}},
        {6, m("shipID", "LocationRequiredSkillModifier", std::nullopt, 3301), {3}},
        {6, m("charID", "LocationRequiredSkillModifier", std::nullopt, 3300), {}},
        // -1: the carrier's own type, looked for among the ship's items whatever the domain.
        {6, m("charID", "LocationRequiredSkillModifier", std::nullopt, -1), {2, 4}},
        {6, m("otherID", "LocationRequiredSkillModifier", std::nullopt, -1), {2, 4}},
        {6, m("otherID", "LocationRequiredSkillModifier", std::nullopt, 3300), {}},
        {6, m("shipID", "LocationRequiredSkillModifier"), {}},
        {2, m("shipID", "EffectStopper"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modifier_targets(model, c.source, c.modifier), c.want)
            << c.modifier.func << " " << c.modifier.domain << " from " << c.source;
    }
    // Called directly, the filter treats 0 as an ordinary group: ship and module A have groups 25
    // and 55 and drop out.
    EXPECT_EQ(keep_items_in_group(model, Items{0, 1, 2}, 0), Items{0});   // an unknown type is of group 0
}

// Two loaded modules: each reaches its own charge, each charge its own module.
TEST(DogmaModel, ReachesOnlyTheOtherHalfOfAModuleAndItsCharge) {
    // Modules write to attribute 30 and charges to 31, each with its own amount, so the value
    // tells which item it came from.
    auto data = FittingDataBuilder()
                    .effect(1, 0, {item_modifier("otherID", 30, 20, 2)})
                    .effect(2, 0, {item_modifier("otherID", 31, 32, 2)})
                    .type(100, {.category = kModuleCategory, .attrs = {{20, 1}}, .effects = {1}})
                    .type(101, {.category = kModuleCategory, .attrs = {{20, 10}}, .effects = {1}})
                    .type(200, {.category = kChargeCategory, .attrs = {{32, 100}}, .effects = {2}})
                    .type(201, {.category = kChargeCategory, .attrs = {{32, 1000}}, .effects = {2}})
                    .build();
    const DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{100, 1, 200}, {101, 1, 201}}});
    struct Case {
        size_t item;
        int64_t attr;
        double want;
    };
    // Modules are items 2 and 3, their charges 4 and 5. The last two rows check that neither side
    // applies its modifier to itself.
    const Case cases[] = {{4, 30, 1}, {5, 30, 10}, {2, 31, 100}, {3, 31, 1000}, {2, 30, 0}, {4, 31, 0}};
    for (const Case& c : cases) EXPECT_EQ(dogma_attribute_value(model, c.item, c.attr), c.want) << c.item << " " << c.attr;
}

TEST(DogmaModel, ReadsRequiredSkillsFromRawTypeAttributes) {
    // Skill ids are stored as doubles and need converting. Fractions are cut toward zero (-3301.7
    // becomes -3301), values beyond the range stop at the smallest or largest int64, and NaN
    // becomes 0. The limits matter because a plain C++ cast of an out-of-range double is undefined
    // behaviour.
    auto data = FittingDataBuilder()
                    .type(kHull, {.category = kShipCategory})
                    .type(100, {.category = kModuleCategory, .attrs = {{182, 3300}, {1289, -3301.7}}})
                    .type(101, {.category = kModuleCategory, .attrs = {{182, 1e30}, {183, -1e30}}})
                    .type(102, {.category = kModuleCategory, .attrs = {{184, std::nan("")}, {1285, 12}}})
                    .build();
    const DogmaModel model =
        build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{100, 1}, {101, 1}, {102, 1}, {103, 1}}});
    struct Case {
        size_t item;
        int64_t skill;
        bool want;
    };
    // A missing attribute is no requirement, not a requirement of skill 0: item 5 does not require
    // 0, while item 4 does through its NaN.
    const Case cases[] = {
        {2, 3300, true},  {2, -3301, true}, {2, 3301, false},
        {3, INT64_MAX, true}, {3, INT64_MIN, true}, {3, 0, false},
        {4, 0, true},     {4, 12, true},     {5, 0, false},   // 103 has no attributes at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(item_requires_skill(model, c.item, c.skill), c.want) << c.item << " " << c.skill;
    EXPECT_EQ(keep_items_requiring_skill(model, Items{2, 3, 4}, 12), Items{4});
    // Without a skill the filter keeps nothing, rather than letting every item pass.
    EXPECT_EQ(keep_items_requiring_skill(model, Items{2, 3, 4}, std::nullopt), Items{});
}

// Modifiers are recorded per target in item order, each item's effects in row
// order, then the fit's fixed modifiers: the assignments' last one wins.
TEST(DogmaModel, RecordsModifiersInItemOrderThenTheFixedOnes) {
    // The first module lists effect 21 before 20, against their numeric order, so sorting the
    // effects by id would change the recorded list.
    auto data = FittingDataBuilder()
                    .type(kHull, {.category = kShipCategory, .attrs = {{9, 1}}})
                    .effect(20, 0, {item_modifier("shipID", 9, 30, 7)})
                    .effect(21, 0, {item_modifier("shipID", 9, 31, 7)})
                    .type(100, {.category = kModuleCategory, .attrs = {{30, 5}, {31, 6}}, .effects = {21, 20}})
                    .type(101, {.category = kModuleCategory, .attrs = {{30, 7}}, .effects = {20}})
                    .build();
    EngineFit fit{.ship = kHull, .modules = {{100, 0}, {101, 0}}};
    DogmaModel model = build_dogma_fit(data, fit);
    // What is recorded is where each amount comes from, not the amount. Three assignments compete,
    // and the last one, from item 3, wins with its 7.
    const std::vector<ModifierRef> want = {
        {ItemSource{2, 31}, 7}, {ItemSource{2, 30}, 7}, {ItemSource{3, 30}, 7}};
    EXPECT_EQ(model.modifiers.at(ItemAttr{kShipItem, 9}), want);
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 9), 7);

    // A fixed modifier brings its amount along, so the source attribute of 0 is not read.
    fit.fixed_modifiers = {{item_modifier("shipID", 9, 0, 7), 42}, {item_modifier("itemID", 9, 0, 2), 1}};
    // Fixed modifiers are recorded while the model is built, so the changed fit needs a new model.
    model = build_dogma_fit(data, fit);
    // The addition is recorded last but takes effect before the assignment: 1 + 1, then 42.
    // Recording order decides between modifiers of the same operation, not between operations.
    EXPECT_EQ(model.modifiers.at(ItemAttr{kShipItem, 9}).back(), (ModifierRef{1.0, 2}));
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 9), 42);   // the assignment comes after the addition
}

// A fixed modifier is carried as if by the ship: "itemID" is the ship, "-1"
// names the hull's type, and the ship has no "otherID".
TEST(DogmaModel, AimsFixedModifiersFromTheShip) {
    // The module names the hull's type id as its required skill, so a modifier with skill -1
    // carried by the ship can find it.
    auto data = FittingDataBuilder()
                    .type(kHull, {.category = kShipCategory})
                    .type(100, {.category = kModuleCategory, .attrs = {{182, kHull}}})
                    .build();
    EngineFit fit{.ship = kHull, .modules = {{100, 1}}};
    fit.fixed_modifiers = {
        {item_modifier("itemID", 9, 0, 2), 1},
        {location_skill_modifier("charID", -1, 9, 0, 2), 10},
        {item_modifier("otherID", 9, 0, 2), 100},
        {location_modifier("shipID", 9, 0, 2), 1000},
    };
    DogmaModel model = build_dogma_fit(data, fit);
    // The ship gets just its own 1: a location modifier on the ship reaches the items in it, not
    // the ship itself. The module gets 10 + 1000, and the 100 aimed at "otherID" lands nowhere.
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 9), 1);
    EXPECT_EQ(dogma_attribute_value(model, kFirstModuleItem, 9), 1010);
}

TEST(DogmaModel, TakesRolledValuesAsTheModulesBaseValues) {
    // Each triple is a module ordinal, an attribute and a value. The second list turns the ordinal
    // into an item index, so ordinal 2 becomes item 4.
    const std::vector<RolledValue> rolled = {{0, 50, 1.5}, {2, 50, 9}, {1, 30, 2}, {0, 50, 1.25}, {3, 50, 4}};
    const std::vector<size_t> module_items = {2, 3, 4};
    ItemAttrMap<double> got = per_module_base_values(rolled, module_items);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got.at(ItemAttr{2, 50}), 1.25);   // the later triple replaces the earlier
    EXPECT_EQ(got.at(ItemAttr{3, 30}), 2);
    EXPECT_EQ(got.at(ItemAttr{4, 50}), 9);      // ordinal 3 is past the modules: dropped

    auto data = FittingDataBuilder()
                    .attr(50, {.default_value = 7})
                    .type(100, {.category = kModuleCategory, .attrs = {{50, 1}}})
                    .build();
    // A rolled value goes before the type's, and the type's before the default: the second module
    // has 1.1, the first keeps the type's 1, and neither falls back to 7. Ordinal 5 names no
    // module and is ignored without failing the build.
    EngineFit fit{.ship = kHull, .modules = {{100, 1}, {100, 1}}, .rolled = {{1, 50, 1.1}, {5, 50, 3}}};
    DogmaModel model = build_dogma_fit(data, fit);
    EXPECT_EQ(base_attribute_value(model, 2, 50), 1);
    EXPECT_EQ(base_attribute_value(model, 3, 50), 1.1);
    EXPECT_EQ(base_attribute_value(model, kShipItem, 50), 7);   // the hull is unknown: the default
}

// Effects whose static list is empty act through the built-in rules; an effect
// with a list of its own keeps it.
TEST(DogmaModel, StandsBuiltInRulesInForEffectsWithoutModifiers) {
    // Effects 3773 and 1851 have no list and act by built-in rules: one adds the subsystem's 1368
    // and 1369 to the ship's 102 and 101, the other raises attribute 51 by the skill's 293 as a
    // percentage. Effect 3774 has its own list, written as a multiplication so that the result
    // differs from the built-in addition.
    auto data = FittingDataBuilder()
                    .type(kHull, {.category = kShipCategory, .attrs = {{101, 1}, {102, 2}, {14, 2}}})
                    .effect(3773, 0)
                    .effect(3774, 0, {item_modifier("shipID", 14, 1374, 4)})
                    .effect(1851, 0)
                    .effect(11, 0)
                    .type(100, {.category = kSubsystemCategory,
                                .attrs = {{1368, 3}, {1369, 4}, {1374, 5}},
                                .effects = {3773, 3774, 11}})
                    .type(3300, {.category = kSkillCategory, .attrs = {{293, 10}}, .effects = {1851}})
                    .type(200, {.category = kModuleCategory, .attrs = {{51, 1000}, {182, 3300}}})
                    .type(201, {.category = kModuleCategory, .attrs = {{51, 1000}}})
                    .build();
    // The subsystem is item 2, and the two modules 3 and 4 differ in just the required skill. With
    // it 1000 becomes 1100, the skill's 10 percent counted once although it is trained to 5.
    EngineFit fit{.ship = kHull, .modules = {{100, 1}, {200, 1}, {201, 1}}, .skills = {{3300, 5}}};
    DogmaModel model = build_dogma_fit(data, fit);
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 102), 5);   // 2 + 3
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 101), 5);   // 1 + 4
    EXPECT_EQ(dogma_attribute_value(model, kShipItem, 14), 10);   // its own list: 2 x 5, not 2 + 5
    EXPECT_EQ(dogma_attribute_value(model, 3, 51), 1100);         // the skill's own modules only
    EXPECT_EQ(dogma_attribute_value(model, 4, 51), 1000);
}

}  // namespace
}  // namespace vantrel::domain
