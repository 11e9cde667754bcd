/*
 * Checks the reckoning of a day's colony output, from sorting the colonies to the worth of a row.
 * classify_colony adds rows to a ColonyDay or, for higher factories without extractors, sets the
 * colony aside as a factory planet. feed_factory_planets has to run after that, since it shares
 * out the rows gathered so far among those planets and notes what they used. The later tests cover
 * the main product, price, value and customs rate of rows. Supply rates are per hour, row units
 * per day.
 */
#include "domain/planetary/colony_day.hpp"

#include "domain/planetary/customs_tax.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr int64_t kAqueous = 2268, kMicro = 2073;                // raw
constexpr int64_t kWater = 3645, kBacteria = 2393;               // P1
constexpr int64_t kCoolant = 9832;                               // P2
constexpr int64_t kRobotics = 9846;                              // P3, from coolant
constexpr int64_t kAnn = 1, kBob = 2, kSystem = 30000142, kElsewhere = 30002187;

// Members are initialized in the order they are declared, and the lower ones read the upper ones:
// list must stay first, and by_output must come before tiers.
struct Recipes {
    std::vector<PiSchematic> list{
        {.id = 121, .inputs = {{kAqueous, 3000}}, .cycle = 1800, .output_id = kWater, .output_qty = 20},
        {.id = 131, .inputs = {{kMicro, 3000}}, .cycle = 1800, .output_id = kBacteria, .output_qty = 20},
        {.id = 66, .inputs = {{kWater, 40}, {kBacteria, 40}}, .cycle = 3600, .output_id = kCoolant, .output_qty = 5},
        {.id = 80, .inputs = {{kCoolant, 10}}, .cycle = 3600, .output_id = kRobotics, .output_qty = 3},
    };
    SchematicsById by_id = schematics_by_id(list);
    SchematicIndex by_output = schematics_by_output(list);
    TierByType tiers = commodity_tiers({kAqueous, kMicro}, by_output);
    ColonyRecipes view() const { return {by_id, by_output, tiers}; }
};

ColonySite site(int64_t pilot, int64_t planet, int64_t system = kSystem, uint8_t level = 0) {
    return ColonySite{pilot, planet, system, level};
}

DailyRow row(int64_t pilot, int64_t planet, int64_t product, double units, int64_t system = kSystem) {
    return DailyRow{pilot, planet, product, units, system, 0};
}

TEST(ColonyDay, EachColonyIsAskedTheRightQuestion) {
    const Recipes r;
    struct Case {
        std::string what;
        std::vector<int64_t> factories;
        SupplyByType rates;
        uint32_t extractors;
        std::vector<DailyRow> rows;
        size_t factory_planets = 0;
    };
    // Hourly rates become daily rows: 9000 raw an hour is 216000 a day. Two basic factories on
    // 6000 raw make 6000 * 20 / 3000 = 40 an hour, or 960 a day, below the 80 an hour they could
    // reach. One coolant takes 8 water at 150 raw apiece, 1200 in all, so 60 raw an hour allow
    // 0.05 coolant an hour.
    const std::vector<Case> cases{
        {"extraction only: the largest rate", {}, {{kAqueous, 6000}, {kMicro, 9000}}, 2, {row(kAnn, 7, kMicro, 216000)}},
        {"extraction only, stopped", {}, {}, 1, {}},
        {"basic factories on their own extraction", {121, 121}, {{kAqueous, 6000}}, 1, {row(kAnn, 7, kWater, 960)}},
        {"basic, one product idle: both kept", {121, 131}, {{kAqueous, 6000}}, 1,
         {row(kAnn, 7, kBacteria, 0), row(kAnn, 7, kWater, 960)}},
        {"basic, extractors stopped: the lowest product at 0", {121, 131, 131}, {}, 1, {row(kAnn, 7, kBacteria, 0)}},
        {"P2 with no extractors: a factory planet", {66, 66}, {}, 0, {}, 1},
        {"P2 with extractors: the chain's top output", {121, 131, 66}, {{kAqueous, 60}, {kMicro, 600}}, 2,
         {row(kAnn, 7, kCoolant, 24 * (60.0 / 1200))}},
        {"only unknown schematics: as without factories", {999}, {{kAqueous, 10}}, 1, {row(kAnn, 7, kAqueous, 240)}},
        {"nothing at all", {}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        // Each case needs its own day, because classify_colony adds to what the day already holds.
        ColonyDay day;
        classify_colony(day, r.view(), site(kAnn, 7), c.factories, c.rates, c.extractors);
        // Comparing whole vectors checks the order too: rows of one colony go by product id,
        // bacteria 2393 before water 3645.
        EXPECT_EQ(day.daily_rows, c.rows) << c.what;
        EXPECT_EQ(day.factory_planets.size(), c.factory_planets) << c.what;
    }
}

TEST(ColonyDay, FactoryPlanetsShareTheirPilotsBasicOutputInOrder) {
    const Recipes r;
    ColonyDay day;
    // Ann makes 60 water and 60 bacteria an hour in the system, and water elsewhere.
    classify_colony(day, r.view(), site(kAnn, 1), std::vector<int64_t>{121, 121, 121}, {{kAqueous, 9000}}, 1);
    // 9000 raw an hour give 9000 * 20 / 3000 = 60 bacteria, half of what the three factories could
    // make.
    classify_colony(day, r.view(), site(kAnn, 2), std::vector<int64_t>{131, 131, 131}, {{kMicro, 9000}}, 1);
    // Supply is kept apart by system, so this water must not reach the coolant planets; its
    // missing consumed share below shows that.
    classify_colony(day, r.view(), site(kAnn, 3, kElsewhere), std::vector<int64_t>{121}, {{kAqueous, 9000}}, 1);
    // Two coolant planets of Ann, a coolant planet of Bob, and a P3 planet of Ann wanting coolant.
    const std::vector<std::tuple<int64_t, int64_t, int64_t>> factories{{kAnn, 10, 66}, {kAnn, 11, 66}, {kBob, 12, 66},
                                                                       {kAnn, 13, 80}};
    // With no rates and no extractors these four are set aside and add no row yet; their rows come
    // from feed_factory_planets.
    for (auto [pilot, planet, recipe] : factories)
        classify_colony(day, r.view(), site(pilot, planet), std::vector<int64_t>{recipe}, {}, 0);
    ASSERT_EQ(day.factory_planets.size(), 4u);
    // Planets are served in the order they were classified. Planet 10 takes 40 of the 60 an hour
    // and planet 11 gets the last 20, so another order would swap their rows.
    feed_factory_planets(day, r.view());

    // The first three rows belong to the basic colonies; the factory planets' rows are added
    // behind them.
    const std::vector<DailyRow> made(day.daily_rows.begin() + 3, day.daily_rows.end());
    EXPECT_EQ(made, (std::vector<DailyRow>{
                        row(kAnn, 10, kCoolant, 5 * 24),    // its factory's limit, 40 of each taken
                        row(kAnn, 11, kCoolant, 2.5 * 24),  // the 20 of each left
                        row(kBob, 12, kCoolant, 0),         // Bob makes nothing there
                        row(kAnn, 13, kRobotics, 0),        // coolant of factory planets is no supply
                    }));
    // 40 + 20 of the 60 an hour are taken, which is a share of 1.
    EXPECT_DOUBLE_EQ(day.consumed_share.at({kAnn, kSystem, kWater}), 1.0);
    EXPECT_DOUBLE_EQ(day.consumed_share.at({kAnn, kSystem, kBacteria}), 1.0);
    EXPECT_FALSE(day.consumed_share.contains({kAnn, kElsewhere, kWater}));
    EXPECT_FALSE(day.consumed_share.contains({kBob, kSystem, kWater}));
    // The pairs are tier and units a day: 40 an hour of water and of bacteria, both tier 1, make
    // 960 each.
    EXPECT_EQ(day.factory_inputs.at({kAnn, 10}), (ImportedInputs{{1, 960}, {1, 960}}));
    EXPECT_EQ(day.factory_inputs.at({kAnn, 11}), (ImportedInputs{{1, 480}, {1, 480}}));
}

TEST(ColonyDay, OnlyTierOneAndTwoRowsFeedFactoryPlanets) {
    const Recipes r;
    ColonyDay day;
    // Here the coolant is in daily_rows before feeding starts, so it counts as supply, unlike the
    // coolant made during feeding in the test above. 240 a day is 10 an hour, just what one
    // robotics factory takes.
    day.daily_rows = {row(kAnn, 1, kCoolant, 24 * 10), row(kAnn, 2, kRobotics, 24 * 100), row(kAnn, 3, kAqueous, 24 * 100)};
    day.factory_planets.push_back({site(kAnn, 13), {80}});
    feed_factory_planets(day, r.view());
    ASSERT_EQ(day.daily_rows.size(), 4u);
    EXPECT_EQ(day.daily_rows.back().product_id, kRobotics);
    EXPECT_DOUBLE_EQ(day.daily_rows.back().units, 3 * 24);   // 10 coolant an hour make 3
    EXPECT_DOUBLE_EQ(day.consumed_share.at({kAnn, kSystem, kCoolant}), 1.0);
}

// This type exists in the test alone, so pick_main_products has to work with whatever type offers
// these member names. An empty product means no row was found.
struct Reading {
    int64_t character_id = 0;
    int64_t planet_id = 0;
    std::optional<int64_t> product;
    double per_day = 0;
};

TEST(ColonyDay, TheMainProductIsTheLargestRowTheLaterOfEqualOnes) {
    // Both pilots have a planet 1, so a reading must match on pilot and planet together. Bob's
    // coolant row of 0 units still names a product, while his planet 2 has no row and stays empty.
    const std::vector<DailyRow> rows{row(kAnn, 1, kWater, 10), row(kAnn, 1, kBacteria, 10), row(kAnn, 2, kWater, 5),
                                     row(kAnn, 2, kBacteria, 3), row(kBob, 1, kCoolant, 0)};
    std::vector<Reading> actuals{{kAnn, 1}, {kAnn, 2}, {kBob, 1}, {kBob, 2}};
    pick_main_products(std::span<const DailyRow>(rows), std::span<Reading>(actuals));
    EXPECT_EQ(actuals[0].product, kBacteria);
    EXPECT_EQ(actuals[1].product, kWater);
    EXPECT_EQ(actuals[1].per_day, 5);
    EXPECT_EQ(actuals[2].product, kCoolant);
    EXPECT_EQ(actuals[3].product, std::nullopt);
    EXPECT_EQ(actuals[3].per_day, 0);
}

TEST(ColonyDay, ThePriceOfARow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> hub, history;
        double want;
    };
    // The lower price above 0 counts, as for a chain, and NaN, 0 and negative prices are passed
    // over. With none left the result is 0 here, not an empty value.
    const Case cases[] = {
        {10, 8, 8}, {8, 10, 8}, {10, 0, 10}, {10, std::nullopt, 10}, {std::nullopt, 8, 8},
        {std::nullopt, std::nullopt, 0}, {std::nullopt, -1, 0}, {-3, std::nullopt, 0}, {nan, 8, 8}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pi_row_price(c.hub, c.history), c.want)
            << c.hub.value_or(-99) << " / " << c.history.value_or(-99);
}

TEST(ColonyDay, TheValueOfARowAgainstHandFigures) {
    // Figures exact in binary, so every step is exact: 960 units at 100 ISK with
    // fees of 1/16 sell for 90000; tier 1 at 12.5 % costs 48000 in customs.
    struct Case {
        std::string what;
        unsigned tier;
        double rate;
        std::optional<double> share;
        ImportedInputs imported;
        double want;
    };
    // Customs on 960 units of tier 1 are 960 * 400 * 0.125 = 48000. The consumed share is held
    // between 0 and 1 and lowers the net: 42000 * 0.75 = 31500. Importing 480 units of tier 1
    // costs 1.5 * 480 * 400 * 0.125 = 36000.
    const std::vector<Case> cases{
        {"sales less customs", 1, 0.125, std::nullopt, {}, 42000},
        {"a quarter consumed", 1, 0.125, 0.25, {}, 31500},
        {"all consumed", 1, 0.125, 1.5, {}, 0},
        {"a share below 0 counts 0", 1, 0.125, -0.5, {}, 42000},
        {"imported inputs: 1.5 times their tax", 1, 0.125, std::nullopt, {{1, 480}}, 42000 - 36000},
        {"an import above tier 4 as tier 4", 1, 0.125, std::nullopt, {{9, 1}}, 42000 - 225000},
        {"tier 5 as tier 4", 5, 0.125, std::nullopt, {}, 90000 - 960 * 1200000 * 0.125},
        {"tier 0", 0, 0.125, std::nullopt, {}, 90000 - 600},
        {"no rate", 2, 0, std::nullopt, {}, 90000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daily_row_value(100, 960, 0.0625, c.tier, c.rate, c.share, c.imported), c.want) << c.what;
    // No price: only the tax, negative.
    EXPECT_EQ(daily_row_value(0, 960, 0.0625, 1, 0.125, std::nullopt, {}), -48000);
}

TEST(ColonyDay, TheCustomsRateOfARow) {
    struct Case {
        double office, security;
        int level;
        double want;
    };
    // Security is rounded to one decimal first. From 0.5 up, a part that shrinks with the level is
    // added to the office rate: 0.1 at level 0, 0.05 at level 5. Below that the office rate stands
    // alone.
    const Case cases[] = {
        {0.05, 0.45, 5, 0.05 + (0.1 - 0.05)},   // 0.45 rounds to 0.5: high-sec
        {0.05, 0.44, 5, 0.05},                  // rounds to 0.4
        {0.05, 0.03, 0, 0.05},
        {0.05, -0.2, 0, 0.05},
        {0, 1.0, 0, 0.1},
        {0, 1.0, 7, 0.1 - 0.05},                // above 5 counts 5
        {-0.05, 0.2, 0, 0},                     // a negative office rate counts 0
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(customs_tax_rate(c.office, c.security, c.level), c.want) << c.office << " " << c.security;
}

}  // namespace
}  // namespace vantrel::domain
