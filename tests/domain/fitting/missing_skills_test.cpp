/*
 * Checks which skill levels a pilot lacks, first against a plain list of needs and then by walking
 * the prerequisites stored in type attributes. The plain form keeps the list's order and its
 * duplicates, while the walk merges them into one level per skill id. The later tests share
 * prerequisite_data, whose chains, cycles and odd values cover the ways the walk could loop or
 * misread a number.
 */
#include "domain/fitting/missing_skills.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

TEST(MissingSkills, KeepsTheRequirementsAboveTheTrainedLevelInTheirOrder) {
    // A skill the pilot doesn't have counts as level 0, so the need of 3303 at 0 is met without
    // it. 3300 appears twice and is judged twice: trained to 2, the entry at 4 is kept and the one
    // at 2 dropped.
    const std::vector<SkillNeed> needs = {{3300, 4}, {3301, 1}, {3302, 5}, {3303, 0}, {3300, 2}};
    struct Case {
        std::string label;
        std::map<int64_t, int32_t> skills;
        std::vector<SkillNeed> want;
    };
    const Case cases[] = {
        {"no skills: every level above 0", {}, {{3300, 4}, {3301, 1}, {3302, 5}, {3300, 2}}},
        {"trained to the level is enough", {{3300, 4}, {3301, 1}, {3302, 5}}, {}},
        {"one level short", {{3300, 3}, {3301, 1}, {3302, 5}}, {{3300, 4}}},
        {"the same skill twice, each by its own level", {{3300, 2}, {3301, 9}, {3302, 0}}, {{3300, 4}, {3302, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(missing_skills(c.skills, needs), c.want) << c.label;
    EXPECT_TRUE(missing_skills({}, {}).empty());
}

using namespace vantrel::test;
using Attrs = std::vector<std::pair<int64_t, double>>;
using Levels = std::map<int64_t, int32_t>;

constexpr int64_t kSkillA = 3300, kSkillB = 3301, kSkillF = 3330;
constexpr int64_t kCycleC = 3310, kCycleD = 3311, kSelfE = 3320;
constexpr int64_t kNeedsA3 = 1000, kNeedsF2 = 1001, kNeedsF4 = 1002, kUnpaired = 1003, kOddValues = 1004;
constexpr int64_t kBare = 1005, kUnknown = 9999;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A module needing A at 3, whose A needs B at 4; two modules needing F at 2
// and 4; two skills needing each other and one needing itself; attribute
// pairs with a part missing or odd values.
std::shared_ptr<const FittingData> prerequisite_data() {
    FittingDataBuilder b;
    auto skill = [&](int64_t id, Attrs attrs) {
        b.type(id, {.group = 255, .category = kSkillCategory, .attrs = std::move(attrs)});
    };
    auto module = [&](int64_t id, Attrs attrs) {
        b.type(id, {.group = 53, .category = kModuleCategory, .attrs = std::move(attrs)});
    };
    // One attribute holds the needed skill's id and a second its level, here 182 with 277.
    skill(kSkillA, {{182, kSkillB}, {277, 4}});
    skill(kSkillB, {});
    skill(kSkillF, {});
    skill(kCycleC, {{182, kCycleD}, {277, 1}});
    // Closes the loop, since C needs D at 1 and D needs C at 2. A walk that didn't remember
    // visited skills would not end.
    skill(kCycleD, {{183, kCycleC}, {278, 2}});
    skill(kSelfE, {{1285, kSelfE}, {1286, 1}});
    module(kNeedsA3, {{182, kSkillA}, {277, 3}});
    module(kNeedsF2, {{184, kSkillF}, {279, 2}});
    // The numbers cross over in the last pairs: 1289 goes with 1287, and 1290 with 1288.
    module(kNeedsF4, {{1289, kSkillF}, {1287, 4}});
    // 182 without its level, and a skill id of 0 with one.
    module(kUnpaired, {{182, kSkillF}, {183, 0}, {278, 3}});
    // The last pair with a fractional id and a level past 32 bits; a NaN id;
    // a NaN level, which needs nothing.
    module(kOddValues, {{1290, kSkillA + 0.9}, {1288, 1e300}, {182, kNaN}, {277, 2}, {183, kSkillF}, {278, kNaN}});
    module(kBare, {});
    return b.build();
}

// The walk doesn't stop at a trained skill: with A at 5 and B at 3, A is met but its need of B at
// 4 is still reported. A listed skill isn't itself a need; kCycleC appears at 2 because D asks for
// it.
TEST(MissingSkills, WalksEveryPrerequisiteOfTheItemsAtTheHighestLevelAsked) {
    const auto data = prerequisite_data();
    struct Case {
        std::string label;
        std::vector<int64_t> types;
        Levels skills;
        Levels want;
    };
    // In the odd values, 3300.9 is cut to 3300 and 1e300 becomes the largest int32_t. That makes A
    // a real need, which then brings in B at 4.
    const Case cases[] = {
        {"no types", {}, {}, {}},
        {"A trained, its prerequisite not", {kNeedsA3}, {{kSkillA, 3}}, {{kSkillB, 4}}},
        {"nothing trained: the whole chain, by id", {kNeedsA3}, {}, {{kSkillA, 3}, {kSkillB, 4}}},
        {"the walk goes on through a skill trained past its need", {kNeedsA3}, {{kSkillA, 5}, {kSkillB, 3}},
         {{kSkillB, 4}}},
        {"all trained", {kNeedsA3}, {{kSkillA, 3}, {kSkillB, 4}}, {}},
        {"one skill at 2 and 4: the higher", {kNeedsF2, kNeedsF4}, {{kSkillF, 3}}, {{kSkillF, 4}}},
        {"listed twice", {kNeedsA3, kNeedsA3}, {{kSkillA, 3}}, {{kSkillB, 4}}},
        {"two skills needing each other", {kCycleC}, {}, {{kCycleC, 2}, {kCycleD, 1}}},
        {"a skill needing itself", {kSelfE}, {}, {{kSelfE, 1}}},
        {"a pair without its level, a skill id of 0", {kUnpaired}, {}, {}},
        {"odd values: truncated id, saturated level, NaN as 0", {kOddValues}, {},
         {{kSkillA, std::numeric_limits<int32_t>::max()}, {kSkillB, 4}}},
        {"a type without attributes, one the data lacks", {kBare, kUnknown}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(missing_skills(*data, c.types, c.skills), c.want) << c.label;
}

TEST(MissingSkills, AllAtFiveHoldsEverySkillAndLacksNothingOrdinary) {
    const auto data = prerequisite_data();
    const Levels all5 = all_skills_at_five(data.get());
    EXPECT_EQ(all5, (Levels{{kSkillA, 5}, {kSkillB, 5}, {kCycleC, 5}, {kCycleD, 5}, {kSelfE, 5}, {kSkillF, 5}}));
    // kOddValues is left out because the level it asks for lies far above 5, so even this pilot
    // would lack it.
    for (int64_t t : {kNeedsA3, kNeedsF2, kNeedsF4, kUnpaired, kCycleC, kSelfE, kBare})
        EXPECT_TRUE(missing_skills(*data, std::vector{t}, all5).empty()) << t;
    // Null data gives an empty map.
    EXPECT_TRUE(all_skills_at_five(nullptr).empty());
}

TEST(MissingSkills, PilotCanUseATypeOnlyWithItsWholeChain) {
    const auto data = prerequisite_data();
    EXPECT_TRUE(pilot_can_use(*data, {{kSkillA, 3}, {kSkillB, 4}}, kNeedsA3));
    // A is high enough, but A itself needs B at 4, and that alone makes the module unusable.
    EXPECT_FALSE(pilot_can_use(*data, {{kSkillA, 3}}, kNeedsA3));
    // A type the data lacks has no needs, so even a pilot without skills passes.
    EXPECT_TRUE(pilot_can_use(*data, {}, kUnknown));
}

// The ids set the order and the length of the result, so 3300 is answered twice. An id without a
// count gives 0, a count nobody asked for (7) is dropped, and -1 is passed on unchanged.
TEST(MissingSkills, TypeCountsGivesEachIdItsCountOr0) {
    const std::vector<int64_t> ids = {3300, 9, 3301, 3300};
    EXPECT_EQ(type_counts(ids, {{3300, 3}, {3301, -1}, {7, 5}}),
              (std::vector<std::pair<int64_t, int32_t>>{{3300, 3}, {9, 0}, {3301, -1}, {3300, 3}}));
    EXPECT_TRUE(type_counts({}, {{1, 1}}).empty());
}

}  // namespace
}  // namespace vantrel::domain
