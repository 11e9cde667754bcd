#include "domain/fitting/missing_skills.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

TEST(MissingSkills, KeepsTheRequirementsAboveTheTrainedLevelInTheirOrder) {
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

}  // namespace
}  // namespace vantrel::domain
