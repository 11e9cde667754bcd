/*
 * Checks how stored single-planet rows become the list for one planet: rows are looked up by
 * yield, level and planet type, taxed at the planet's customs rate, dropped unless they earn more
 * than the tax, and sorted by what is left. The two table functions repeat this over recorded
 * planets and over levels.
 */
#include "domain/planetary/planet_chain_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vantrel::domain {
namespace {

// The chain functions are templates over the option type. This one has the three figures they tax
// and sort by, plus an id by which the tests recognise a row.
struct Row {
    int id = 0;
    unsigned tier = 2;
    double units_a_day = 0;
    double isk_a_day = 0;
};

std::vector<int> ids(const std::vector<PlanetChainRow<Row>>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.option.id);
    return out;
}

// At a rate of 0.1 a P2 (7200) taxes 720 a unit: 10 units a day pay 7200 a day.
const SinglePlanetRows<Row> kRows{
    {{400, 4, "Barren"},
     {{1, 2, 10, 20'000}, {2, 2, 10, 7'200}, {3, 2, 10, 9'000}, {4, 2, 10, 20'000}, {5, 2, 10, std::nan("")},
      {6, 1, 100, 50'000}}},
    {{400, 5, "Barren"}, {{7, 2, 10, 1'000'000}}},
};

TEST(PlanetChainRows, TaxedFilteredAndBestFirst) {
    struct Case {
        const char* what;
        ChainSystem system;
        double office;
        uint32_t level;
        std::string type;
        int32_t customs;
        std::vector<int> want;
        double rate = 0;   // of the first row kept
    };
    // At 0.13 a P2 row pays 936 a unit, or 9360 a day, which drops row 3 with its 9000. Security
    // is rounded to one decimal before the high-sec test, so 0.45 adds 0.1 less 0.05 for customs
    // 5, while 0.44 adds nothing.
    const Case cases[] = {
        // 6 nets 50000 - 4000; 1 and 4 net 12800 in list order; 3 nets 1800; 2 equals its tax and 5 is NaN.
        {"low-sec at 0.1", {true, 0.3, 400}, 0.1, 4, "Barren", 0, {6, 1, 4, 3}, 0.1},
        {"no route", {false, 0.3, 400}, 0.1, 4, "Barren", 0, {}},
        {"a negative office rate is 0", {true, 0.3, 400}, -0.02, 4, "Barren", 0, {6, 1, 4, 3, 2}, 0},
        // 0.05 + 0.1 - 0.02: 0.13.
        {"high-sec with customs 2", {true, 0.9, 400}, 0.05, 4, "Barren", 2, {6, 1, 4}, 0.13},
        {"0.45 rounds to high-sec", {true, 0.45, 400}, 0, 5, "Barren", 5, {7}, 0.05},
        {"0.44 adds nothing", {true, 0.44, 400}, 0, 5, "Barren", 5, {7}, 0},
        {"a level nothing was filed under", {true, 0.3, 400}, 0.1, 3, "Barren", 0, {}},
        {"another yield", {true, 0.3, 401}, 0.1, 4, "Barren", 0, {}},
        {"another planet type", {true, 0.3, 400}, 0.1, 4, "Gas", 0, {}},
    };
    for (const Case& c : cases) {
        const auto got = planet_chain_rows(kRows, c.system, c.office, c.level, c.type, c.customs);
        EXPECT_EQ(ids(got), c.want) << c.what;
        // An empty list has no front row to check.
        if (got.empty()) continue;
        const Row& first = got.front().option;
        EXPECT_DOUBLE_EQ(got.front().customs_tax, c.rate * customs_base_value(first.tier) * first.units_a_day) << c.what;
        EXPECT_EQ(got.front().units_per_head, static_cast<double>(c.system.units_per_head)) << c.what;
    }
}

TEST(PlanetChainRows, TablesByPlanetAndByLevel) {
    const ChainSystem systems[] = {{true, 0.3, 400}, {false, 0.3, 400}};
    // The third field is an index into systems, so planet 41 lies in the one without a route.
    const RecordedPlanet planets[] = {
        {40, "Barren", 0, 0.1},
        {41, "Barren", 1, 0.1},   // no route
        {40, "Barren", 0, 0.5},   // listed again: the last list stays
    };
    const auto by_planet = chain_rows_by_planet<Row>(planets, systems, kRows, 4, 0);
    // An unreachable planet keeps an entry with an empty list, so at() works for each recorded
    // planet.
    ASSERT_EQ(by_planet.size(), 2u);
    EXPECT_TRUE(by_planet.at(41).empty());
    // At 0.5 a P2 pays 36000 a day: only the P1 row (2000 a day of tax) stays.
    EXPECT_EQ(ids(by_planet.at(40)), std::vector<int>{6});

    const auto by_level = chain_rows_by_level_planet<Row>({4, 5}, planets, systems, kRows, 0);
    // Two levels times two distinct planets; the repeated planet 40 adds no key.
    ASSERT_EQ(by_level.size(), 4u);
    EXPECT_EQ(ids(by_level.at({5, 40})), std::vector<int>{7});
    EXPECT_EQ(ids(by_level.at({4, 40})), std::vector<int>{6});
    EXPECT_TRUE(by_level.at({5, 41}).empty());
}

}  // namespace
}  // namespace vantrel::domain
