/*
 * Checks the rules that decide which slot a module takes, which states it can be in, which hulls
 * and charges go with it and how the item browser classes it. Each test fills a
 * FittingDataBuilder, takes the finished data from build() and runs type ids against the rule. The
 * rules work on raw attributes, effects, groups and categories, with no fit or evaluated model
 * involved. Ids that the data lacks are tried as well, because the rules must give an answer for
 * unknown types too.
 */
#include "domain/fitting/fit_rules.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using States = std::vector<uint8_t>;

// These categories hold only where a test registers the ids with effect(). Other tests use
// kPassive unregistered, merely as an effect that names no slot.
constexpr int64_t kActive = 900;     // effect category 1
constexpr int64_t kTarget = 901;     // category 2
constexpr int64_t kArea = 902;       // category 3
constexpr int64_t kOverload = 903;   // category 5
constexpr int64_t kPassive = 904;    // category 0
constexpr int64_t kOnlineFx = 16;    // the online effect, filed as active

TEST(FitRules, SlotKindComesFromTheFirstSlotEffectOrTheSubsystemCategory) {
    FittingDataBuilder b;
    // With several slot effects the order of the list decides: 13 stands before 11, and kPassive
    // ahead of both is passed over.
    b.type(1, {.category = kModuleCategory, .effects = {kPassive, 13, 11}});   // mid comes first
    b.type(2, {.category = kModuleCategory, .effects = {12}});
    b.type(3, {.category = kModuleCategory, .effects = {11}});
    b.type(4, {.category = kModuleCategory, .effects = {2663}});
    // Has the subsystem slot effect under the module category, so the effect alone is enough. Type
    // 6 is the opposite case, with the category alone.
    b.type(5, {.category = kModuleCategory, .effects = {3772}});
    b.type(6, {.category = kSubsystemCategory});                               // no slot effect at all
    b.type(7, {.category = kModuleCategory, .effects = {kPassive}});
    auto data = b.build();
    struct Case {
        int64_t type;
        std::optional<uint8_t> want;
    };
    const Case cases[] = {{1, kMidSlot}, {2, kHighSlot},      {3, kLowSlot},      {4, kRigSlot},
                          {5, kSubsystemSlot}, {6, kSubsystemSlot}, {7, std::nullopt}, {99, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(slot_kind_of_type(*data, c.type), c.want) << "type " << c.type;
}

// Offline and online are open even to an unknown type. Running (2) needs an effect of category 1,
// 2 or 3 other than the online effect, and overheating (3) needs a category 5 effect on top of
// that. A module that can run starts in 2, a cloak excepted, and the others start in 1; none
// starts overheated.
TEST(FitRules, StatesFollowTheEffectCategoriesAndTheStartingStateToo) {
    FittingDataBuilder b;
    // kOnlineFx gets category 1 like kActive, so type 2 can only be kept from running by the
    // effect's id, not by its category.
    b.effect(kActive, 1).effect(kTarget, 2).effect(kArea, 3).effect(kOverload, 5).effect(kPassive, 0).effect(kOnlineFx, 1);
    b.type(1, {.category = kModuleCategory, .effects = {11, kPassive}});
    b.type(2, {.category = kModuleCategory, .effects = {kOnlineFx, kPassive}});   // online alone doesn't run
    b.type(3, {.category = kModuleCategory, .effects = {kTarget}});
    b.type(4, {.category = kModuleCategory, .effects = {kOverload, kArea}});      // order of effects doesn't matter
    b.type(5, {.category = kModuleCategory, .effects = {kOverload}});             // overheating needs running
    // The unknown effect is skipped without ending the search, so kActive after it still lets the
    // module run.
    b.type(6, {.category = kModuleCategory, .effects = {777, kActive}});          // 777 is in no table
    // Group 330 changes the starting state alone: state 2 stays allowed, but the module starts in
    // 1.
    b.type(7, {.group = 330, .category = kModuleCategory, .effects = {kActive}}); // a cloak
    auto data = b.build();
    struct Case {
        int64_t type;
        States states;
        uint8_t starts;
    };
    const Case cases[] = {
        {1, {0, 1}, 1},       {2, {0, 1}, 1},       {3, {0, 1, 2}, 2},    {4, {0, 1, 2, 3}, 2},
        {5, {0, 1}, 1},       {6, {0, 1, 2}, 2},    {7, {0, 1, 2}, 1},    {99, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(allowed_module_states(*data, c.type), c.states) << "type " << c.type;
        EXPECT_EQ(default_module_state(*data, c.type), c.starts) << "type " << c.type;
    }
    // An allowed state is kept, and any other gives way to the starting state, not to the nearest
    // allowed one. Type 7 shows the difference: it allows 2, yet 3 becomes 1.
    EXPECT_EQ(clamp_module_state(*data, 4, 3), 3);
    EXPECT_EQ(clamp_module_state(*data, 3, 3), 2) << "no overheating: the starting state";
    EXPECT_EQ(clamp_module_state(*data, 7, 3), 1) << "a cloak starts online";
    EXPECT_EQ(clamp_module_state(*data, 1, 0), 0);
}

// Hull restrictions name either hull groups or single hulls, and one match of either sort is
// enough. Entries of 0 or below don't count, so type 1 has no restriction at all and goes on both
// hulls it is tried with.
TEST(FitRules, ModulesFitByHullRestrictionsSubsystemHullAndRigSize) {
    constexpr int64_t kHull = 100, kOtherHull = 101, kSmallRigHull = 102, kUnsizedHull = 103;
    FittingDataBuilder b;
    b.type(kHull, {.group = 25, .category = kShipCategory, .attrs = {{1547, 2}}});
    b.type(kOtherHull, {.group = 26, .category = kShipCategory, .attrs = {{1547, 0}}});
    b.type(kSmallRigHull, {.group = 27, .category = kShipCategory, .attrs = {{1547, 1}}});
    b.type(kUnsizedHull, {.group = 28, .category = kShipCategory});
    b.type(1, {.category = kModuleCategory, .attrs = {{1298, 0}, {1302, -5}}, .effects = {12}});   // nothing that counts
    b.type(2, {.category = kModuleCategory, .attrs = {{2485, 25.9}}, .effects = {12}});            // group 25, truncated
    b.type(3, {.category = kModuleCategory, .attrs = {{5948, kOtherHull}}, .effects = {12}});
    // Fits kSmallRigHull through group 27 and kOtherHull through its id; kHull matches neither.
    b.type(4, {.category = kModuleCategory, .attrs = {{1298, 27}, {1302, kOtherHull}}, .effects = {11}});
    // A rig's size must equal the hull's, but only if the hull states one above 0. Size 1 fits the
    // hull with 1, fails on the one with 2, and passes on those with 0 or no value.
    b.type(5, {.category = kModuleCategory, .attrs = {{1547, 1}}, .effects = {2663}});
    // Attribute 1380 ties a subsystem to one hull; type 7 lacks it and isn't tied. On type 9 it
    // has no effect, since the first slot effect makes that a mid slot module.
    b.type(6, {.category = kSubsystemCategory, .attrs = {{1380, kHull}}});
    b.type(7, {.category = kSubsystemCategory, .attrs = {}});
    b.type(8, {.category = kModuleCategory, .attrs = {{1380, kOtherHull}}, .effects = {3772}});
    b.type(9, {.category = kModuleCategory, .attrs = {{1380, kOtherHull}}, .effects = {13, 3772}});  // mid first
    b.type(10, {.category = kModuleCategory, .attrs = {{1547, 2}}, .effects = {kPassive}});           // no slot effect
    // A known group and category aren't enough: the module is refused like the unknown 999,
    // although no restriction speaks against it.
    b.data().type_groups[11] = {0, kModuleCategory};   // no attribute row
    auto data = b.build();
    struct Case {
        int64_t module;
        int64_t hull;
        bool fits;
    };
    const Case cases[] = {
        {1, kHull, true},          {1, kOtherHull, true},     {2, kHull, true},         {2, kOtherHull, false},
        {3, kOtherHull, true},     {3, kHull, false},         {4, kSmallRigHull, true}, {4, kOtherHull, true},
        {4, kHull, false},         {5, kOtherHull, true},     {5, kSmallRigHull, true}, {5, kHull, false},
        {5, kUnsizedHull, true},   {6, kHull, true},          {6, kOtherHull, false},   {7, kOtherHull, true},
        {8, kOtherHull, true},     {8, kHull, false},         {9, kHull, true},         {10, kHull, true},
        {11, kHull, false},        {999, kHull, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(module_fits_ship(*data, c.hull, c.module), c.fits) << "module " << c.module << " on " << c.hull;
}

// The charge's group must be one the module lists. Size and volume are compared only when module
// and charge both state them, so a missing value on either side passes.
TEST(FitRules, ChargesFitByGroupSizeAndVolume) {
    constexpr int64_t kLauncher = 1, kBare = 2, kUnsized = 3, kEmptyRow = 4;
    FittingDataBuilder b;
    // Takes groups 83 and 84, since 84.7 is truncated.
    b.type(kLauncher, {.category = kModuleCategory, .attrs = {{604, 83}, {610, 84.7}, {128, 2}, {38, 0.05}}});
    b.type(kBare, {.category = kModuleCategory, .attrs = {{609, 83}}});   // no size, no capacity
    b.type(kUnsized, {.category = kModuleCategory, .attrs = {{605, 0}}});
    b.type(kEmptyRow, {.category = kModuleCategory});
    b.type(10, {.group = 83, .category = kChargeCategory, .attrs = {{128, 2}, {161, 0.05}}});
    // The volume check has a small tolerance: this one is 1e-10 over the capacity of 0.05 and
    // passes, while type 12 is 1e-7 over and fails.
    b.type(11, {.group = 84, .category = kChargeCategory, .attrs = {{128, 2}, {161, 0.0500000001}}});
    b.type(12, {.group = 83, .category = kChargeCategory, .attrs = {{128, 2}, {161, 0.0500001}}});
    b.type(13, {.group = 83, .category = kChargeCategory, .attrs = {{128, 3}, {161, 0.01}}});
    b.type(14, {.group = 83, .category = kChargeCategory});   // no attributes: size and volume pass
    b.type(15, {.group = 85, .category = kChargeCategory, .attrs = {{128, 2}}});
    b.type(16, {.group = 83, .category = kChargeCategory, .attrs = {{161, 9}}});
    // The group matches the launcher, yet the charge is refused, whereas type 14 with an empty row
    // passes. An absent row means an unknown type, not one without limits.
    b.data().type_groups[17] = {83, kChargeCategory};   // no attribute row at all
    auto data = b.build();
    struct Case {
        int64_t module, charge;
        bool fits;
        std::string why;
    };
    // A module without a usable charge group takes nothing, rather than anything: kUnsized and
    // kEmptyRow both refuse type 14, which the launcher accepts.
    const Case cases[] = {
        {kLauncher, 10, true, "group, size and volume"},
        {kLauncher, 11, true, "a second charge group, truncated; over by a tenth of a billionth"},
        {kLauncher, 12, false, "over the capacity"},
        {kLauncher, 13, false, "another size"},
        {kLauncher, 14, true, "a charge with no attributes"},
        {kLauncher, 15, false, "a group the module doesn't take"},
        {kLauncher, 17, false, "a charge the attributes don't know"},
        {kBare, 16, true, "a module without capacity"},
        {kBare, 12, true, "a module without size"},
        {kUnsized, 14, false, "a charge group of 0"},
        {kEmptyRow, 14, false, "a module without attributes"},
        {99, 10, false, "an unknown module"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charge_fits_module(*data, c.module, c.charge), c.fits) << c.module << " with " << c.charge << ": " << c.why;
}

// The category is looked at before the slot effects, so type 11, a ship with the low slot effect,
// has no kind. In the implant category group 303 means a booster, while type 5 is an implant
// through its slot in 331 and type 6 without one gets no kind. Type 8 has a slot effect but is
// left out for its group.
TEST(FitRules, ItemKindsForTheItemBrowser) {
    FittingDataBuilder b;
    b.type(1, {.group = 83, .category = kChargeCategory});
    b.type(2, {.group = 100, .category = kDroneCategory});
    b.type(3, {.group = 4777, .category = kFighterCategory});
    b.type(4, {.group = 303, .category = kImplantCategory});
    b.type(5, {.group = 300, .category = kImplantCategory, .attrs = {{331, 3}}});
    b.type(6, {.group = 300, .category = kImplantCategory});
    b.type(7, {.group = 60, .category = kModuleCategory, .effects = {11}});
    b.type(8, {.group = 1306, .category = kModuleCategory, .effects = {11}});
    b.type(9, {.group = 956, .category = kSubsystemCategory});
    b.type(10, {.group = 60, .category = kModuleCategory});
    b.type(11, {.group = 25, .category = kShipCategory, .effects = {11}});
    auto data = b.build();
    struct Case {
        int64_t type;
        std::optional<std::string_view> want;
    };
    const Case cases[] = {{1, "charge"}, {2, "drone"}, {3, "fighter"}, {4, "booster"},    {5, "implant"},    {6, std::nullopt},
                          {7, "low"},    {8, std::nullopt}, {9, "subsystem"}, {10, std::nullopt}, {11, std::nullopt}, {99, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(fit_item_kind(*data, c.type), c.want) << "type " << c.type;
}

// Converting a double that doesn't fit the integer type is undefined behavior in C++, so such
// values must be caught before the cast. 1e30 gives the largest integer, -3 and NaN give 0, and
// 9.9 is truncated to 9. A missing attribute or type stays apart from a real 0 as nullopt.
TEST(FitRules, WholeNumbersOfRawAttributesNeverOverflow) {
    FittingDataBuilder b;
    b.type(1, {.attrs = {{2215, 9.9}, {331, -3}, {1087, 1e30}, {1366, std::nan("")}, {1298, 5}, {1299, 0.5},
                         {1300, 1e30}, {1301, -1e30}}});
    b.type(2, {.attrs = {{2215, 0}}});
    b.type(3, {.attrs = {{2215, 1e300}}});
    auto data = b.build();
    EXPECT_EQ(type_attr_uint(*data, 1, 2215), 9u);
    EXPECT_EQ(type_attr_uint(*data, 1, 331), 0u);
    EXPECT_EQ(type_attr_uint(*data, 1, 1087), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(type_attr_uint(*data, 1, 1366), 0u);
    EXPECT_EQ(type_attr_uint(*data, 1, 12), std::nullopt);
    EXPECT_EQ(type_attr_uint(*data, 99, 2215), std::nullopt);

    EXPECT_EQ(fighter_squadron_size(*data, 1), 9u);
    EXPECT_EQ(fighter_squadron_size(*data, 2), 1u) << "at least one fighter";
    EXPECT_EQ(fighter_squadron_size(*data, 3), std::numeric_limits<uint64_t>::max());
    // An unknown type has no squadron size to read and falls back to the same minimum of 1.
    EXPECT_EQ(fighter_squadron_size(*data, 99), 1u);

    // The result keeps the order of the ids asked for. 1301 is negative and dropped, 1300 is
    // capped at the largest int64_t, 1299 truncates from 0.5 to 0 and is dropped, 1298 gives 5,
    // and 12 is absent.
    const int64_t attrs[] = {1301, 1300, 1299, 1298, 12};
    EXPECT_EQ(positive_attr_values(*data, 1, attrs), (std::vector<int64_t>{std::numeric_limits<int64_t>::max(), 5}));
}

}  // namespace
}  // namespace vantrel::domain
