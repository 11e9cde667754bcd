/*
 * Checks the rules that decide which products count as plain, which pilots can build or do
 * science, and how pilots are ranked. Skills are found in two steps: a SkillIndex turns a skill
 * name into an id, and the pilot's SkillMap turns that id into a level. Either step can come up
 * empty, so the tables cover an index without the name, a map without the id and a pilot with no
 * map at all. The shared ids and index below feed the tests about pilots.
 */
#include "domain/industry/pilot_tests.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

constexpr int64_t kIndustry = 3380, kAdvancedIndustry = 3388, kMassProduction = 3387, kAdvancedMass = 24625;
constexpr int64_t kScience = 3402, kResearch = 3403, kMetallurgy = 3409, kLabOp = 3406, kGunnery = 3300;

// The functions under test get their skill ids from this index by name, so a changed spelling here
// would make a skill unknown to them. kGunnery is left out on purpose of the lookup: blueprints
// name required skills by id.
const SkillIndex kIndex = {{"Industry", kIndustry},           {"Advanced Industry", kAdvancedIndustry},
                           {"Mass Production", kMassProduction}, {"Advanced Mass Production", kAdvancedMass},
                           {"Science", kScience},             {"Research", kResearch},
                           {"Metallurgy", kMetallurgy},       {"Laboratory Operation", kLabOp}};

// Builds a type that passes on meta and market by default, so a row that gives just a group and a
// category is judged by those two.
TypeInfo type(std::string group, std::string category, std::optional<int64_t> meta = std::nullopt, bool market = true) {
    return {"Thing", std::move(group), std::move(category), 1, 10, meta, market};
}

TEST(PilotTests, PlainProductsAreTheScansOwn) {
    struct Case { TypeInfo info; bool want; };
    const Case cases[] = {
        {type("Cruiser", "Ship"), true},
        {type("Freighter", "Ship"), false},
        {type("Jump Freighter", "Ship"), false},           // contains "Freighter"
        {type("Force Auxiliary", "Ship"), false},
        {type("Capital Industrial Ship", "Ship"), false},
        {type("freighter", "Ship"), true},                 // letter case counts
        {type("Freighter", "Module"), true},               // only ships are judged by group
        {type("Citadel", "Structure"), false},
        {type("Structure Rig", "Structure Module"), true},
        {type("Moon", "Celestial"), false},
        {type("Control Tower", "Starbase"), false},
        {type("Basic Commodities", "Planetary Commodities"), false},
        {type("Shield Extender", "Module", 1), true},
        {type("Shield Extender", "Module", 2), false},     // Tech II
        {type("Shield Extender", "Module", std::nullopt, false), false},
    };
    for (const Case& c : cases) {
        // The type is stored under 500, the same id the blueprint below carries, so the lookup
        // finds it and the row tests the rule rather than a missing type.
        const TypeInfoMap types = {{500, c.info}};
        EXPECT_EQ(is_plain_product(types, {500, {}}), c.want) << c.info.category_name << "/" << c.info.group_name;
    }
    // A product whose type can't be found is not plain, whether the map is empty or holds just
    // another id.
    EXPECT_FALSE(is_plain_product({}, {500, {}}));
    EXPECT_FALSE(is_plain_product({{501, type("Cruiser", "Ship")}}, {500, {}}));
}

TEST(PilotTests, BuildingNeedsIndustryAndEveryRequiredLevel) {
    const IndustryPilot builder{"Ana", SkillMap{{kIndustry, 1}, {kGunnery, 3}}};
    struct Case { IndustryPilot pilot; std::vector<RequiredSkill> needs; SkillIndex index; bool want; };
    // A skill the pilot lacks reads as level 0, which is why a need of 0 passes and a need of 1
    // fails. Industry itself has to be at least 1, so Bo fails with Gunnery 5 although the
    // blueprint's own need is met.
    const Case cases[] = {
        {builder, {}, kIndex, true},
        {builder, {{kGunnery, 3}}, kIndex, true},
        {builder, {{kGunnery, 4}}, kIndex, false},
        {builder, {{kMetallurgy, 1}}, kIndex, false},    // lacks it
        {builder, {{kMetallurgy, 0}}, kIndex, true},     // lacking passes below level 1
        {{"Bo", SkillMap{{kIndustry, 0}}}, {}, kIndex, false},
        {{"Bo", SkillMap{{kGunnery, 5}}}, {{kGunnery, 1}}, kIndex, false},
        {{"Cy", std::nullopt}, {}, kIndex, false},
        {builder, {}, {}, false},                          // the index doesn't know Industry
        {builder, {}, {{"Gunnery", kGunnery}}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(can_build_blueprint(cases[i].index, {500, cases[i].needs}, cases[i].pilot), cases[i].want)
            << "case " << i;
}

TEST(PilotTests, ScienceNeedsScienceOrResearch) {
    struct Case { std::optional<SkillMap> skills; bool want; };
    // Either skill is enough: Science 0 with Research 2 passes, but a high level in another
    // science skill doesn't stand in for them. An empty map and an absent one both give false.
    const Case cases[] = {
        {SkillMap{{kScience, 1}}, true},
        {SkillMap{{kScience, 0}, {kResearch, 2}}, true},
        {SkillMap{{kScience, 0}, {kMetallurgy, 5}}, false},
        {SkillMap{}, false},
        {std::nullopt, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(can_do_science({"P", cases[i].skills}, kIndex), cases[i].want) << "case " << i;
    // With an empty index neither name leads to an id, so even Science 5 can't be seen.
    EXPECT_FALSE(can_do_science({"P", SkillMap{{kScience, 5}}}, {}));
}

TEST(PilotTests, BestResearcherComparesMetallurgyThenResearchThenLabAndLaterWinsTies) {
    auto pilot = [](std::string name, int32_t metallurgy, int32_t research, int32_t lab) {
        return IndustryPilot{std::move(name),
                             SkillMap{{kMetallurgy, metallurgy}, {kResearch, research}, {kLabOp, lab}}};
    };
    struct Case { std::vector<IndustryPilot> pilots; std::optional<size_t> want; };
    // The result is a position in the list, or nothing for an empty list. In the second row
    // Metallurgy 4 beats 3 whatever the other levels are; in the third, A and B tie on 4 and 4,
    // Laboratory Operation 5 decides for B, and C drops out on Research 3 before its own 5 is
    // looked at.
    const Case cases[] = {
        {{}, std::nullopt},
        {{pilot("A", 3, 5, 5), pilot("B", 4, 0, 0), pilot("C", 3, 5, 5)}, 1},
        {{pilot("A", 4, 4, 4), pilot("B", 4, 4, 5), pilot("C", 4, 3, 5)}, 1},
        {{pilot("A", 4, 4, 4), pilot("B", 4, 4, 4)}, 1},   // equal keys: the later one
        {{pilot("A", 1, 1, 1), {"B", std::nullopt}}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(best_researcher(cases[i].pilots, kIndex), cases[i].want) << "case " << i;
}

TEST(PilotTests, ManufacturingOrderBySlotsThenIndustrySkills) {
    auto pilot = [](std::string name, int32_t mass, int32_t advanced_mass, int32_t industry, int32_t advanced) {
        return IndustryPilot{std::move(name), SkillMap{{kMassProduction, mass}, {kAdvancedMass, advanced_mass},
                                                       {kIndustry, industry}, {kAdvancedIndustry, advanced}}};
    };
    // Slots are 1 plus both mass production levels, each capped at 5: A has 1 + 5 + 0 = 6 and D
    // has 1 + 5 + 5 = 11, not 19. Equal slots go by Industry plus Advanced Industry, highest
    // first, so F with 40 comes before E with none.
    std::vector<IndustryPilot> pilots = {
        pilot("A", 5, 0, 5, 4),      // 6 slots, 9
        pilot("B", 4, 1, 5, 5),      // 6 slots, 10
        pilot("C", 5, 0, 4, 5),      // 6 slots, 9: stays after A
        pilot("D", 9, 9, 0, 0),      // 11 slots: levels clamp for slots
        {"E", std::nullopt},         // 1 slot
        pilot("F", 0, 0, 40, 0),     // 1 slot, a plain unclamped sum of 40
    };
    // Sorts in place and has to be stable: A and C tie on 6 slots and a sum of 9, so they keep the
    // order they came in.
    sort_pilots_by_mfg_slots(pilots, kIndex);
    std::string order;
    for (const auto& p : pilots) order += p.name;
    EXPECT_EQ(order, "DBACFE");
}

}  // namespace
}  // namespace vantrel::domain
