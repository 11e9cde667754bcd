/*
 * Checks the rules for Synchronizer rigs: which faction a rig belongs to, which modules may be
 * swapped and what slot they use, which bonuses a rig shows, and which sets of rigs can come out
 * to make room for one. The first three tests build their own small data sets, and the last takes
 * its items from the shared lab fixture. The bonus test alone goes through build_dogma_fit,
 * because the values shown are those after modifiers.
 */
#include "domain/fitting/synchronizer.hpp"

#include "tests/support/fitting_data_builder.hpp"
#include "tests/support/item_lab_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using namespace vantrel::test::lab;

// Carrying a counter attribute is what counts, not its value: type 2 holds 6378 at 0 and still has
// a faction. Type 1 lists 6381 before 6317, yet 6317 wins because the rule's own table is searched
// in its order.
TEST(Synchronizer, FactionIsTheFirstCounterInTableOrderOfARigOfTheGroup) {
    FittingDataBuilder b;
    b.type(1, {.group = 5140, .category = kModuleCategory, .attrs = {{6381, 0}, {6317, 2}}});   // Domination, Caldari
    b.type(2, {.group = 5140, .category = kModuleCategory, .attrs = {{6378, 0}}});
    b.type(3, {.group = 774, .category = kModuleCategory, .attrs = {{6316, 1}}});   // a counter on another group
    b.type(4, {.group = 5140, .category = kModuleCategory, .attrs = {{50, 1}}});    // no counter
    b.type(5, {.group = 5140, .category = kModuleCategory});                        // no attributes at all
    const auto data = b.build();
    EXPECT_EQ(synchronizer_faction(*data, 1)->name, "Caldari Navy");
    EXPECT_EQ(synchronizer_faction(*data, 2)->name, "True Sansha");
    for (int64_t none : {3, 4, 5, 99}) EXPECT_FALSE(synchronizer_faction(*data, none)) << none;
}

// Type 1 is ruled out by its group, 330, and type 2 by effect 3772, although its group 38 is fine
// for type 3. Effect 11 marks a low slot and 2663 a rig slot.
TEST(Synchronizer, SwappableAndSlotTests) {
    FittingDataBuilder b;
    b.type(1, {.group = 330, .category = kModuleCategory, .effects = {12}});
    b.type(2, {.group = 38, .category = kModuleCategory, .effects = {3772}});
    b.type(3, {.group = 38, .category = kModuleCategory, .effects = {11}});
    b.type(4, {.group = 774, .category = kModuleCategory, .effects = {2663}});
    b.type_effect(5, 11);   // a type without a record
    const auto data = b.build();
    EXPECT_FALSE(is_swappable_module(*data, 1));
    EXPECT_FALSE(is_swappable_module(*data, 2));
    EXPECT_TRUE(is_swappable_module(*data, 3));
    EXPECT_TRUE(is_swappable_module(*data, 5));
    EXPECT_TRUE(is_low_slot_module(*data, 3));
    EXPECT_FALSE(is_low_slot_module(*data, 4));
    EXPECT_TRUE(is_rig_slot_module(*data, 4));
    EXPECT_FALSE(is_rig_slot_module(*data, 99));

    FittingData no_records;   // without type records only effect 3772 rules a module out
    // The same id and effect as type 1 above, but with no record the group is unknown, so the
    // module now counts as swappable.
    no_records.type_effects[1] = {12};
    EXPECT_TRUE(is_swappable_module(no_records, 1));
    // An unknown type reads as 0 instead of failing.
    EXPECT_EQ(type_attribute(*data, 99, 50), 0);
}

TEST(Synchronizer, RigBonusesOnePerAttributeWithTheirEffect) {
    FittingDataBuilder b;
    // high_is_good decides how a sign is read: -10 on attribute 37 is a drawback, and so is +4 on
    // 552, where lower is better.
    b.attr(263, {.high_is_good = true});
    b.attr(37, {.high_is_good = true});
    b.attr(552, {.high_is_good = false});
    // item_modifier takes the domain, the attribute changed, the attribute supplying the value,
    // and the operation: 2 adds, 6 applies a percentage.
    b.effect(1, 0, {item_modifier("itemID", 7001, 6316, 2),   // the counter raises 7001
                    item_modifier("shipID", 263, 7001, 6), item_modifier("shipID", 37, 7002, 6)});
    b.effect(2, 0, {item_modifier("shipID", 263, 7001, 2),    // 7001 again, through another operation
                    item_modifier("shipID", 552, 7003, 6),    // signature up is a drawback
                    item_modifier("shipID", 263, 7004, 2),    // not a percentage: neutral
                    item_modifier("shipID", 263, 6529, 6),    // never shown
                    item_modifier("shipID", 263, 7005, 6),    // exactly 0: neutral
                    item_modifier("charID", 263, 7006, 6)});
    b.type(kHull, {.category = kShipCategory, .attrs = {{263, 1000}, {37, 200}, {552, 40}}});
    b.type(500, {.group = 5140, .category = kModuleCategory,
                 .attrs = {{6316, 3}, {7001, 5}, {7002, -10}, {7003, 4}, {7004, 2}, {6529, 1}, {7005, 0}, {7006, 1}},
                 .effects = {1, 2}});
    const auto data = b.build();
    const DogmaModel model = build_dogma_fit(data, lab_fit({500}));
    // Entries follow the first use of each rig attribute, so 7001 appears once, judged by its
    // percentage use and not by the later one. The final flag is true just for 7001, the attribute
    // the counter raises. 7006 is missing because its modifier acts on charID, not on the ship.
    const std::vector<RigBonus> want = {
        {7001, 8, RigBonusEffect::Improvement, true},   // 5 and the counter's 3
        {7002, -10, RigBonusEffect::Drawback, false},
        {7003, 4, RigBonusEffect::Drawback, false},
        {7004, 2, RigBonusEffect::Neutral, false},
        {7005, 0, RigBonusEffect::Neutral, false},
    };
    EXPECT_EQ(synchronizer_rig_bonuses(model, kFirstModuleItem), want);
    EXPECT_TRUE(synchronizer_rig_bonuses(model, kShipItem).empty());
}

TEST(Synchronizer, RemovalSetsLeaveOneRigSlotFree) {
    const auto data = lab_data();
    struct Case {
        std::string name;
        std::vector<int64_t> modules;
        uint64_t slots;
        // Each set holds indices into modules. {{}} means the rig fits with nothing removed, while
        // {} means there is no way to fit it.
        std::vector<std::vector<size_t>> want;
    };
    // Sets are ordered by size, then by index. Three rigs in three slots give 2^3 - 1 = 7, as the
    // empty set would free no slot; two rigs in three slots give all 4.
    const Case cases[] = {
        {"no rigs", {kExtII}, 3, {{}}},
        {"no rig slots", {kExtII}, 0, {}},
        {"a free slot", {kExtII, kRigPlain, kRigShieldI}, 3, {{}, {1}, {2}, {1, 2}}},
        {"every slot taken: the single rigs first, in order",
         {kRigPlain, kExtII, kRigShieldI, kRigHeavy}, 3,
         {{0}, {2}, {3}, {0, 2}, {0, 3}, {2, 3}, {0, 2, 3}}},
        {"a Synchronizer fitted is in every set", {kRigPlain, kSyncCaldari, kRigShieldI}, 3,
         {{1}, {0, 1}, {1, 2}, {0, 1, 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rig_removal_sets(*data, lab_fit(c.modules), c.slots), c.want) << c.name;

    // Rigs beyond the eighth never come out.
    const std::vector<int64_t> nine(9, kRigPlain);
    // Ten slots for nine rigs leave one free, so the empty set counts and the first eight rigs
    // give 2^8 = 256 sets. Including the ninth would double that.
    const auto sets = rig_removal_sets(*data, lab_fit(nine), 10);
    EXPECT_EQ(sets.size(), 256u);
    // back() on an empty vector is undefined, so the empty set is tested first. Indices ascend
    // within a set, which makes the last one the largest.
    for (const auto& set : sets) EXPECT_TRUE(set.empty() || set.back() < 8);
}

}  // namespace
}  // namespace vantrel::domain
