/*
 * Builds a small set of game types in memory and checks how the name of a boost becomes a whole
 * boosting ship, and how that ship becomes a list of buffs. Both tests start from armor_data(),
 * which returns an unbuilt builder by value, so a case can remove or rename an entry without
 * touching the others. Such changes must come before build(), since the functions under test read
 * the built data.
 */
#include "domain/fitting/fleet_boosts.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

constexpr int64_t kDamnation = 22474;
constexpr int64_t kArmorBurst = 43552;
constexpr int64_t kMindlink = 43555;
constexpr int64_t kSkill = 3300;
constexpr int64_t kBurstGroup = 1770;

// The armor boosting ship's types, three charges of the burst's group (one too
// large for it), one of another group and a skill.
FittingDataBuilder armor_data() {
    FittingDataBuilder b;
    b.buff(10, {.name = "armor HP"});
    b.buff(11, {.name = "armor resists"});
    b.type(kDamnation, {.name = "Damnation", .group = 540, .category = kShipCategory});
    // Attribute 604 names the group of charges the burst takes and 128 its size. Only 42693 and
    // 42694 match group 1770, size 2 and the charge category together.
    b.type(kArmorBurst, {.name = "Armor Command Burst II", .group = 1770, .category = kModuleCategory,
                         .attrs = {{604, kBurstGroup}, {128, 2}}});
    b.type(kMindlink, {.name = "Armored Command Mindlink", .group = 300, .category = kImplantCategory});
    // Declared before 42693 although its id is higher, so the expected id order can't come from
    // the order of these calls. Attributes 2468 and 2469 hold a buff and its strength: 42694 gives
    // {10, 30}.
    b.type(42694, {.name = "Armor Reinforcement Charge", .group = kBurstGroup, .category = kChargeCategory,
                   .attrs = {{128, 2}, {2468, 10}, {2469, 30}}});
    b.type(42693, {.name = "Armor Energizing Charge", .group = kBurstGroup, .category = kChargeCategory,
                   .attrs = {{128, 2}, {2468, 11}, {2469, 10}}});
    // Shares group and buff with 42694, so a lost size check would show up as a third module with
    // buff 10 at 99.
    b.type(42695, {.name = "Large Armor Charge", .group = kBurstGroup, .category = kChargeCategory,
                   .attrs = {{128, 3}, {2468, 10}, {2469, 99}}});
    b.type(42696, {.name = "Other Charge", .group = 1771, .category = kChargeCategory, .attrs = {{128, 2}}});
    b.type(42697, {.name = "Not A Charge", .group = kBurstGroup, .category = kModuleCategory});
    b.type(kSkill, {.name = "Gunnery", .group = 255, .category = kSkillCategory});
    return b;
}

TEST(FleetBoosts, TheStandardShipFliesABurstPerFittingChargeWithItsMindlink) {
    auto data = armor_data().build();
    const auto fit = standard_boosting_fit(*data, "armor");
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->ship, kDamnation);
    EXPECT_EQ(fit->modules, (std::vector<EngineModule>{{kArmorBurst, 2, 42693}, {kArmorBurst, 2, 42694}}))
        << "charges of the burst's group and size, in id order";
    EXPECT_EQ(fit->implants, std::vector<int64_t>{kMindlink});
    EXPECT_EQ(fit->skills, (std::map<int64_t, int32_t>{{kSkill, 5}}));
    EXPECT_EQ(boosting_fit_buffs(data, *fit), (std::vector<BuffValue>{{11, 10}, {10, 30}}));

    FittingDataBuilder no_mindlink = armor_data();
    // The name is held under the id and again, in lower case, as a key to the id, so both entries
    // go. The implant is optional: the fit must still come with its two bursts.
    no_mindlink.data().type_names.erase(kMindlink);
    no_mindlink.data().type_ids_by_name.erase("armored command mindlink");
    const auto without = standard_boosting_fit(*no_mindlink.build(), "armor");
    ASSERT_TRUE(without);
    EXPECT_TRUE(without->implants.empty());
    EXPECT_EQ(without->modules.size(), 2u);
}

TEST(FleetBoosts, OnlyTheFiveNamesWithTheirHullAndBurstGiveAFit) {
    auto data = armor_data().build();
    struct Case {
        std::string boosts;
        bool fit;
    };
    const Case cases[] = {
        {"armor", true},
        {"information", false},   // the same hull, but no Information Command Burst II
        {"shield", false}, {"skirmish", false}, {"mining", false},
        {"Armor", false}, {" armor", false}, {"", false}, {"ship:1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(standard_boosting_fit(*data, c.boosts).has_value(), c.fit) << c.boosts;

    FittingDataBuilder no_hull = armor_data();
    no_hull.data().type_names.erase(kDamnation);
    EXPECT_FALSE(standard_boosting_fit(*no_hull.build(), "armor")) << "the hull missing";
    FittingDataBuilder no_burst = armor_data();
    // Case counts: the id still exists, yet a name that differs only in upper and lower case is
    // refused like an absent hull.
    no_burst.data().type_names[kArmorBurst] = "armor command burst ii";
    EXPECT_FALSE(standard_boosting_fit(*no_burst.build(), "armor")) << "the burst's name in other letters";

    const std::vector<std::string_view> names = {"armor", "shield", "skirmish", "information", "mining"};
    std::vector<std::string_view> listed;
    for (const StandardBoost& b : standard_boosts()) listed.push_back(b.boosts);
    EXPECT_EQ(listed, names);
}

}  // namespace
}  // namespace vantrel::domain
