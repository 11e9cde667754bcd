/*
 * Tests two helpers behind the factory plan: choosing which planet feeds a plan, and counting the
 * colonies a pilot has left. pick_feeding_planet works on state that the caller owns, a set of
 * planets already used and a map of plan counts, and updates both on success, so the order of
 * calls in the first test matters. factory_free_colonies only reads its input and returns a result
 * keyed by pilot index.
 */
#include "app/planetary/pi_report.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

std::vector<PiPlanet> planets() {
    // Results are positions in this list, not planet ids: position 1 is the planet with id 2.
    return {
        {.name = "A I", .planet_type = "barren", .planet_id = 1, .system_index = 0},
        {.name = "A II", .planet_type = "barren", .planet_id = 2, .system_index = 0},
        {.name = "A III", .planet_type = "lava", .planet_id = 3, .system_index = 0},
        {.name = "A IV", .planet_type = "barren", .planet_id = 4, .system_index = 0},
        {.name = "B I", .planet_type = "barren", .planet_id = 5, .system_index = 1},
    };
}

TEST(PiFeedingPlanet, SpreadsPlansOverTheLeastUsedPlanets) {
    const auto list = planets();
    // Position 0 starts with two plans, so the barren planets at 1 and 3, with none, go first.
    // They tie, and the earlier one wins; position 0 comes last and its count rises from 2 to 3.
    std::map<size_t, int64_t> counts{{0, 2}};
    std::set<size_t> used;
    EXPECT_EQ(pick_feeding_planet(list, 0, "barren", used, counts), std::optional<size_t>(1));
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(pick_feeding_planet(list, 0, "barren", used, counts), std::optional<size_t>(3));
    EXPECT_EQ(pick_feeding_planet(list, 0, "barren", used, counts), std::optional<size_t>(0));
    EXPECT_EQ(counts[0], 3);

    // Kept to show that a call that finds nothing leaves the counts untouched.
    const auto before = counts;
    EXPECT_EQ(pick_feeding_planet(list, 0, "barren", used, counts), std::nullopt);
    EXPECT_EQ(counts, before);
    EXPECT_EQ(used, (std::set<size_t>{0, 1, 3}));
    // The type word is compared exactly, and the system must match.
    std::set<size_t> fresh;
    // With an empty used set, only the capital L can be the reason for finding nothing, as a
    // "lava" planet does exist in system 0.
    EXPECT_EQ(pick_feeding_planet(list, 0, "Lava", fresh, counts), std::nullopt);
    EXPECT_EQ(pick_feeding_planet(list, 1, "barren", fresh, counts), std::optional<size_t>(4));
}

TEST(PiFreeColonies, CountsEachOccupiedPlanetOnceAndNeverBelowZero) {
    std::vector<PiPilot> pilots(2);
    pilots[0].colony_limit = 6;
    pilots[1].colony_limit = 2;
    // Planet 10 is both factory and extraction planet in the first entry, and pilot 0 has two
    // entries. Pilot 1 needs three planets with a limit of two, which must give 0 free, not -1.
    const std::vector<PiFactoryAssignment> assignments{
        {.pilot_index = 0, .factory_planet_id = 10, .extraction_planet_ids = {11, 12, 10}},
        {.pilot_index = 1, .factory_planet_id = 20, .extraction_planet_ids = {21, 22}},
        {.pilot_index = 0, .factory_planet_id = 30, .extraction_planet_ids = {31}},
    };
    const auto free = factory_free_colonies(assignments, pilots);
    ASSERT_EQ(free.size(), 2u);
    EXPECT_EQ(free.at(0).occupied, (std::set<int64_t>{30, 31}));   // the later assignment replaces
    EXPECT_EQ(free.at(0).free, 4);
    EXPECT_EQ(free.at(1).occupied.size(), 3u);
    EXPECT_EQ(free.at(1).free, 0);

    // Without the later entry the shared planet can be seen to count once: {10, 11, 12} is three
    // colonies, and 6 - 3 leaves 3.
    const auto first_only = factory_free_colonies(std::span(assignments).first(1), pilots);
    EXPECT_EQ(first_only.at(0).occupied, (std::set<int64_t>{10, 11, 12}));
    EXPECT_EQ(first_only.at(0).free, 3);
}

}  // namespace
}  // namespace vantrel::app
