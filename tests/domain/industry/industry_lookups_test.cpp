/*
 * Checks the lookups that turn stock and skill data into simple answers: how many runs the stock
 * allows, what level a pilot has in a named skill, which label an item gets and how much faster
 * research goes. Absent data gives a plain 0 or the label "Other" instead of an error. The skill
 * tests share kIndex, which leads from skill names to ids.
 */
#include "domain/industry/industry_lookups.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain {
namespace {

constexpr int64_t kA = 34, kB = 35;

TEST(IndustryLookups, RunsFromStockIsTheScarcestMaterial) {
    struct Case { std::vector<MaterialLine> materials; StockMap stock; int64_t want; };
    // The answer is the smallest stock / quantity, rounded down, over materials with a quantity
    // above zero: 95 / 10 = 9 and 10 / 3 = 3 give 3. When no such material exists the answer is 0,
    // not an unlimited number of runs.
    const Case cases[] = {
        {{{kA, 10}, {kB, 3}}, {{kA, 95}, {kB, 10}}, 3},
        {{{kA, 10}, {kB, 3}}, {{kA, 95}}, 0},
        {{{kA, 10}, {kB, 0}}, {{kA, 95}}, 9},    // a material of no quantity is ignored
        {{{kA, 0}, {kB, -2}}, {{kA, 95}}, 0},
        {{}, {{kA, 95}}, 0},
        {{{kA, 1}}, {{kA, std::numeric_limits<int64_t>::max()}}, std::numeric_limits<int64_t>::max()},
        {{{kA, std::numeric_limits<int64_t>::max()}}, {{kA, 5}}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(runs_from_stock(cases[i].materials, cases[i].stock), cases[i].want) << "case " << i;
}

// A level takes two lookups, from name to id here and from id to level in the pilot's SkillMap; a
// miss in either gives 0. Names match by exact case.
const SkillIndex kIndex = {{"Metallurgy", 3409},
                           {"Research", 3403},
                           {"Advanced Laboratory Operation", 24624},
                           {"Industry", 3380}};

TEST(IndustryLookups, SkillLevelByName) {
    const std::optional<SkillMap> skills = SkillMap{{3409, 4}, {3403, 7}};
    struct Case { std::optional<SkillMap> skills; std::string_view name; int32_t want; };
    const Case cases[] = {
        {skills, "Metallurgy", 4},
        {skills, "Research", 7},           // as stored, not clamped
        {skills, "Industry", 0},           // the pilot lacks it
        {skills, "Mass Production", 0},    // the index lacks it
        {skills, "metallurgy", 0},
        {std::nullopt, "Metallurgy", 0},   // never read
        {SkillMap{}, "Metallurgy", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(skill_level(c.skills, kIndex, c.name), c.want) << c.name;
    // With an empty index even a trained skill reads as 0, because nothing leads to its id.
    EXPECT_EQ(skill_level(skills, {}, "Metallurgy"), 0);
}

TEST(IndustryLookups, ItemKindLabels) {
    struct Case { std::string_view category, group, want; };
    // Category and group compare with case, and the category decides first: "Rig Armor" makes a
    // rig only under Module, and is "Other" under Celestial. The bare group "Rig" is not enough.
    // Starbases, orbitals and several other categories share the label "Structures".
    const Case cases[] = {
        {"Ship", "Frigate", "Ships"},
        {"Drone", "Combat Drone", "Drones and fighters"},
        {"Fighter", "Light Fighter", "Drones and fighters"},
        {"Module", "Rig Armor", "Rigs"},
        {"Module", "Rig", "Modules"},
        {"Module", "rig Armor", "Modules"},
        {"Module", "Shield Extender", "Modules"},
        {"Charge", "Hybrid Charge", "Ammo and charges"},
        {"Implant", "Cyberimplant", "Implants"},
        {"Subsystem", "Offensive Subsystem", "Subsystems"},
        {"Structure", "Citadel", "Structures"},
        {"Starbase", "", "Structures"},
        {"Orbitals", "", "Structures"},
        {"Structure Module", "", "Structures"},
        {"Sovereignty Structures", "", "Structures"},
        {"Infrastructure Upgrades", "", "Structures"},
        {"Deployable", "Mobile Depot", "Deployables"},
        {"Celestial", "Rig Armor", "Other"},
        {"ship", "Frigate", "Other"},
        {"", "", "Other"},
    };
    for (const Case& c : cases) EXPECT_EQ(item_kind_label(c.category, c.group), c.want) << c.category << "/" << c.group;
}

TEST(IndustryLookups, ResearchSpeedBonusOfThePilotsSkills) {
    // The same three skills give 0.35 for material research and 0.30 for time research, so the
    // kind decides how they count. Skills that were not read give exactly 0.
    const std::optional<SkillMap> skills = SkillMap{{24624, 5}, {3409, 4}, {3403, 5}};
    EXPECT_DOUBLE_EQ(research_speed_bonus(ResearchKind::MaterialEfficiency, skills, kIndex), 0.35);
    EXPECT_DOUBLE_EQ(research_speed_bonus(ResearchKind::TimeEfficiency, skills, kIndex), 0.30);
    EXPECT_EQ(research_speed_bonus(ResearchKind::MaterialEfficiency, std::nullopt, kIndex), 0);
}

}  // namespace
}  // namespace vantrel::domain
