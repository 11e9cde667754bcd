/*
 * Checks three ways to name the largest ship class allowed: from the wiki's wording, from CCP's
 * ship groups and from the mass a jump admits. Each yields a class name or, when nothing can be
 * concluded, an empty string.
 */
#include "domain/library/ship_classes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

TEST(ShipClasses, TheWikiWordingNamesAClass) {
    struct Case {
        const char* in;
        const char* want;
    };
    // The largest class mentioned wins, whatever the order. One misspelling of battlecruiser is
    // recognised; the other merely contains cruiser and is read as that.
    const Case cases[] = {
        {"Battleships and smaller", "Battleship"},
        {"Unrestricted", "Any"},
        {"Many ships", "Any"},   // "any" inside "many", kept so
        {"NOT GATED", "Any"},
        {"Battelecruiser", "Battlecruiser"},
        {"Battelcruiser", "Cruiser"},
        {"T3 Cruisers only", "Cruiser"},
        {"Cruisers, T3 cruisers", "Cruiser"},
        {"Frigates, destroyers", "Destroyer"},
        {"T3 cruiser or battlecruiser", "Battlecruiser"},
        {"Strategic (T3)", "Cruiser"},
        {"ФРЕГАТ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(wiki_ship_class(c.in), c.want) << c.in;
}

// The largest class among the groups counts, and a group that stands for Any outweighs the rest.
TEST(ShipClasses, CcpsShipGroupsNameAClass) {
    struct Case {
        std::vector<int64_t> groups;
        const char* want;
    };
    const Case cases[] = {
        {{26, 27}, "Battleship"}, {{25, 547}, "Any"}, {{31}, ""}, {{}, ""}, {{25, 420}, "Destroyer"}, {{419, 659}, "Any"},
    };
    for (const Case& c : cases) EXPECT_EQ(dungeon_ship_class(c.groups), c.want) << testing::PrintToString(c.groups);

    const DungeonFact cruisers{"A", 0, "", {26}}, more_cruisers{"B", 0, "", {25, 26}}, unknown{"C", 0, "", {31}};
    struct Common {
        std::vector<const DungeonFact*> dungeons;
        const char* want;
    };
    // The dungeons must agree on the class, not on their groups: {26} and {25, 26} both give
    // Cruiser. One dungeon without a class leaves the common answer empty.
    const Common common[] = {
        {{&cruisers, &more_cruisers}, "Cruiser"}, {{&cruisers, &unknown}, ""}, {{}, ""}, {{&unknown}, ""},
    };
    for (const Common& c : common) EXPECT_EQ(common_dungeon_ship_class(c.dungeons), c.want) << c.dungeons.size();
}

TEST(ShipClasses, TheMassPerJumpNamesAClassWithBoundsIncluded) {
    struct Case {
        double mass;
        const char* want;
    };
    // A limit belongs to the smaller class, and fractions count: half a unit above 375,000,000 is
    // already Capital. Zero and negative masses name nothing.
    const Case cases[] = {
        {0, ""},
        {-5, ""},
        {1, "Destroyer"},
        {5'000'000, "Destroyer"},
        {5'000'001, "Battlecruiser"},
        {20'000'000, "Battlecruiser"},
        {62'000'000, "Battlecruiser"},
        {375'000'000, "Battleship"},
        {375'000'000.5, "Capital"},
        {1'000'000'000, "Capital"},
    };
    for (const Case& c : cases) EXPECT_EQ(jump_mass_ship_class(c.mass), c.want) << c.mass;
}

}  // namespace
}  // namespace vantrel::domain::library
