/*
 * Checks the lookups that turn a table of type names into ids for planet resources, colony
 * structures and command centers, along with the helpers that index recipes, choose prices and
 * filter lists. The name tests read one constant table, whose near-miss entries prove that
 * matching is exact. The other tests build their own small inputs. Missing names, ids or prices
 * mostly lead to an absent entry or an empty optional, and the expected values spell out which.
 */
#include "domain/planetary/pi_lookups.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

// Shared by the name tests, so a new entry can change several expected results. Some gaps and
// decoys are deliberate: Gas has no high-tech plant, Lava has neither extractor control unit nor
// command center, Shattered is not a known planet type, and the lower-case, "Centre" and bare
// "Command Center" entries must not match.
const TypeNames kNames = {
    {"Aqueous Liquids", 2268},
    {"Base Metals", 2267},
    {"Noble Gas", 2310},
    {"base metals", 1},
    {"Barren Launchpad", 2544},
    {"Barren Extractor Control Unit", 2848},
    {"Barren Basic Industry Facility", 2473},
    {"Barren Advanced Industry Facility", 2474},
    {"Barren High-Tech Production Plant", 2475},
    {"Barren Command Center", 2524},
    {"Gas Launchpad", 2543},
    {"Gas Extractor Control Unit", 3060},
    {"Gas Basic Industry Facility", 2492},
    {"Gas Advanced Industry Facility", 2494},
    {"Gas Command Center", 2533},
    {"Lava Launchpad", 2555},
    {"Lava Basic Industry Facility", 2469},
    {"Lava Advanced Industry Facility", 2470},
    {"Shattered Launchpad", 9001},
    {"Shattered Extractor Control Unit", 9002},
    {"Shattered Basic Industry Facility", 9003},
    {"Shattered Advanced Industry Facility", 9004},
    {"Barren Command Centre", 9},
    {"Command Center", 8},
};

TEST(PiLookups, ResourcesOfEachPlanetType) {
    EXPECT_EQ(raw_resource_ids(kNames), (TypeIdSet{2267, 2268, 2310})) << "exact names only: not 'base metals'";
    const auto by_type = planet_type_resource_ids(kNames);
    // Stops the test on a wrong count, before the lookups below, where at() would throw on a
    // missing planet type.
    ASSERT_EQ(by_type.size(), 8u) << "every planet type, known resources or not";
    const std::pair<std::string_view, TypeIdSet> want[] = {
        {"Barren", {2267, 2268}}, {"Gas", {2267, 2268, 2310}}, {"Ice", {2268, 2310}},      {"Lava", {2267}},
        {"Oceanic", {2268}},      {"Plasma", {2267}},          {"Storm", {2267, 2268, 2310}}, {"Temperate", {2268}},
    };
    for (const auto& [planet, ids] : want) EXPECT_EQ(by_type.at(std::string(planet)), ids) << planet;
    EXPECT_EQ(planet_type_resource_ids({}).at("Barren"), TypeIdSet{}) << "none known: an empty set";

    // Collecting adds to the set it is given: 7 stays, the unknown name is skipped and the
    // repeated one is stored once.
    TypeIdSet ids = {7};
    const std::string_view wanted[] = {"Noble Gas", "Nobody", "Noble Gas"};
    collect_type_ids(kNames, ids, wanted);
    EXPECT_EQ(ids, (TypeIdSet{7, 2310}));
}

TEST(PiLookups, PinTypesOfAPlanetType) {
    struct Case {
        std::string_view planet_type;
        std::optional<PinTypes> want;
    };
    // The last number of each expected value, 2016 or 13, is not in the name table, so it has to
    // come from the planet type itself. A missing high-tech plant leaves one field empty, whereas
    // a missing extractor control unit empties the whole result.
    const Case cases[] = {
        {"Barren", PinTypes{2475, 2544, 2848, 2473, 2474, 2016}},
        {"Gas", PinTypes{std::nullopt, 2543, 3060, 2492, 2494, 13}},   // no high-tech plant: still pin types
        {"Lava", std::nullopt},                                         // no extractor control unit
        {"Shattered", std::nullopt},                                    // every structure, but no planet type
        {"barren", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pi_pin_types(kNames, c.planet_type), c.want) << c.planet_type;

    EXPECT_EQ(type_id_by_joined_name(kNames, "Barren", "Launchpad"), 2544);
    EXPECT_EQ(type_id_by_joined_name(kNames, "barren", "Launchpad"), std::nullopt) << "case counts";
    EXPECT_EQ(type_id_by_joined_name(kNames, "Barren ", "Launchpad"), std::nullopt) << "joined by exactly one space";
}

TEST(PiLookups, NamesAndCommandCenters) {
    const std::vector<std::string> wanted = {"Noble Gas", "Gold", "Base Metals"};
    // "Gold" is not in the table and is left out without an error.
    EXPECT_EQ(type_ids_for_names(wanted, kNames),
              (std::map<std::string, int64_t, std::less<>>{{"Base Metals", 2267}, {"Noble Gas", 2310}}));
    EXPECT_EQ(id_for_name("Noble Gas", kNames), 2310);
    EXPECT_EQ(id_for_name("noble gas", kNames), std::nullopt);

    // A type local to this test, which shows that names_by_id accepts any record with a suitable
    // id and name.
    struct Record {
        int64_t id;
        std::string name;
    };
    const std::vector<Record> records = {{1, "Water"}, {2, "Oxygen"}, {1, "Coolant"}};
    // Id 1 occurs twice, and the later name, "Coolant", wins.
    EXPECT_EQ(names_by_id(std::span<const Record>(records)), (NamesById{{1, "Coolant"}, {2, "Oxygen"}}));

    EXPECT_EQ(command_center_of_planet_type("Gas", kNames), (std::pair<int64_t, std::string>{2533, "Gas"}));
    EXPECT_EQ(command_center_of_planet_type("Lava", kNames), std::nullopt);
    EXPECT_EQ(command_center_planet_types(kNames), (std::map<int64_t, std::string>{{2524, "Barren"}, {2533, "Gas"}}));
}

TEST(PiLookups, RecipesByIdAndTier) {
    const std::vector<PiSchematic> schematics = {
        {.id = 65, .name = "Superconductors", .output_id = 9838},
        {.id = 121, .name = "Water", .output_id = 3645},
        {.id = 65, .name = "Superconductors (newer)", .output_id = 9838},
        {.id = 70, .name = "Unknown output", .output_id = 1},
    };
    const SchematicsById by_id = schematics_by_id(schematics);
    // Four records give three entries because id 65 is repeated.
    ASSERT_EQ(by_id.size(), 3u);
    EXPECT_EQ(by_id.at(65).name, "Superconductors (newer)") << "a later record replaces an earlier one";

    const TierByType tiers = {{9838, 2}, {3645, 1}};
    // Recipe 70 makes type 1, which has no known tier, so it is given tier 1 instead of being
    // dropped.
    EXPECT_EQ(schematic_output_tiers(schematics, tiers), (TierBySchematic{{65, 2}, {70, 1}, {121, 1}}));
}

struct ItemPrice {
    double price = 0;
    bool esi_average = false;
};

TEST(PiLookups, OnePricePerType) {
    const PriceByType hub = {{1, 10}, {2, 10}, {3, 10}, {4, 10}};
    const std::unordered_map<int64_t, double> second = {{1, 8}, {2, 0}, {3, 12}, {5, 7}, {6, 0}, {7, -3}};
    const std::vector<int64_t> ids = {1, 2, 3, 4, 5, 6, 7, 8};
    // The lower positive price wins: type 1 takes 8 over 10, and type 3 keeps 10 over 12. A zero
    // second price does not undercut type 2. Type 5 has just the second price and uses it, while
    // 6, 7 and 8 have no positive price at all and are left out.
    EXPECT_EQ(choose_prices(ids, hub, second),
              (PriceByType{{1, 8}, {2, 10}, {3, 10}, {4, 10}, {5, 7}}));

    // One record has the flag set and the other does not, yet both prices are used.
    const std::unordered_map<int64_t, ItemPrice> records = {{1, {8, true}}, {5, {7, false}}};
    EXPECT_EQ(choose_prices(ids, hub, records), (PriceByType{{1, 8}, {2, 10}, {3, 10}, {4, 10}, {5, 7}}))
        << "a record's price figure is the one used";
    EXPECT_EQ(choose_prices(std::vector<int64_t>{1}, PriceByType{}, second), (PriceByType{{1, 8}}));

    const std::vector<std::pair<std::string, int64_t>> pairs = {{"Coolant", 1}, {"Water", 9}, {"Oxygen", 5}};
    // "Water" has id 9, which has no price, so its name is left out.
    EXPECT_EQ(prices_by_name(pairs, PriceByType{{1, 8}, {5, 7}}),
              (std::map<std::string, double, std::less<>>{{"Coolant", 8}, {"Oxygen", 7}}));
}

struct Reading {
    uint64_t pilot = 0;
    uint64_t planet = 0;
    int tag = 0;
};

TEST(PiLookups, ListFilters) {
    const std::vector<int64_t> ids = {5, 3, 9, 1};
    // An id missing from the settings counts as enabled: 5 and 1 stay, 3 is dropped for its
    // explicit false, and the input order is kept.
    EXPECT_EQ(keep_enabled_ids(ids, {{3, false}, {9, true}}), (std::vector<int64_t>{5, 9, 1}));

    const std::vector<Reading> readings = {{1, 10, 0}, {1, 11, 1}, {2, 10, 2}, {2, 12, 3}};
    const std::set<std::pair<uint64_t, uint64_t>> taken = {{1, 10}, {2, 10}};
    // Each call moves this iterator forward, so the loop below resumes where the last call stopped
    // and ends when a call finds nothing more. Pairs (1, 10) and (2, 10) are taken, which leaves
    // tags 1 and 3.
    auto next = readings.begin();
    std::vector<int> got;
    while (auto r = skip_taken_pairs(next, readings.end(), taken)) got.push_back(r->tag);
    EXPECT_EQ(got, (std::vector<int>{1, 3}));
    EXPECT_EQ(next, readings.end());

    auto from_start = readings.begin();
    ASSERT_EQ(skip_taken_pairs(from_start, readings.end(), taken)->tag, 1);
    EXPECT_EQ(from_start, readings.begin() + 2) << "the skipped one is gone, the one given is passed";
}

}  // namespace
}  // namespace vantrel::domain
