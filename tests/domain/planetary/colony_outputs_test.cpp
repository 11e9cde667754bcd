/*
 * Checks three ways to work out a colony's hourly output from its factories and their supply.
 * basic_colony_outputs judges each schematic by itself, colony_top_output traces the highest
 * product back to the extracted raw materials, and factory_colony_output does so for delivered
 * goods and also reports what is used up. The tests share one small recipe chain, which includes
 * schematics that cannot run, so that these and unknown ids are seen to add no output.
 */
#include "domain/planetary/colony_outputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PiSchematic recipe(int64_t id, int64_t output, int64_t qty, double cycle, std::vector<std::pair<int64_t, int64_t>> inputs) {
    return PiSchematic{id, "Recipe", std::move(inputs), {"Barren"}, cycle, output, qty};
}

// Raw 10, 11, 12 -> P1 110, 111, 112 (40 an hour a factory from 6000 raw) -> P2 210
// and 211 (5 an hour from 40 of each input) -> P3 310 (3 an hour from 10 of each).
// Recipes 51 and 52 make P1 110 too but cannot run; 60 makes 120 from nothing.
struct Fixture {
    SchematicsById by_id;
    SchematicIndex index;
    TierByType tiers;
    Fixture() {
        const std::vector<PiSchematic> list = {
            recipe(1, 110, 20, 1800, {{10, 3000}}),   recipe(2, 111, 20, 1800, {{11, 3000}}),
            recipe(3, 112, 20, 1800, {{12, 3000}}),   recipe(11, 210, 5, 3600, {{110, 40}, {111, 40}}),
            recipe(12, 211, 5, 3600, {{112, 40}}),    recipe(21, 310, 3, 3600, {{210, 10}, {211, 10}}),
            recipe(51, 110, 20, 0, {{10, 3000}}),     recipe(52, 110, 20, -60, {{10, 3000}}),
            recipe(60, 120, 20, 1800, {}),
        };
        // by_id keeps recipes 1, 51 and 52 apart although all three make 110; looking up by
        // product could not tell them from one another.
        for (const PiSchematic& s : list) by_id[s.id] = s;
        index = schematics_by_output(list);
        // The tiers are worked out from the three raw types through the index, so the index must
        // be filled first.
        tiers = commodity_tiers({10, 11, 12}, index);
    }
};

// The tolerance is relative for large values and 1e-9 for those below 1, so an expected 0 can
// still match. A NaN result fails, since its comparison is false.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

TEST(BasicColonyOutputs, EachSchematicMakesWhatItsFactoriesAndItsInputAllow) {
    const Fixture f;
    using Pairs = std::vector<std::pair<int64_t, double>>;
    struct Case {
        std::string name;
        std::vector<int64_t> factories;
        SupplyByType supply;
        Pairs want;
    };
    // 200 raw an hour give 200 * 20 / 3000 = 1.33, far below the 80 of two factories. A missing or
    // negative supply keeps the pair at 0, but a NaN supply sets no bound and leaves the
    // factories' 3 * 40 = 120. Schematic 51 adds no second pair for product 110.
    const Case cases[] = {
        {"two factories fed 200 an hour", {1, 1}, {{10, 200}}, {{110, 200.0 * 20 / 3000}}},
        {"the factories are the bound", {1, 1}, {{10, 100000}}, {{110, 80}}},
        {"no extraction", {2, 1}, {}, {{110, 0}, {111, 0}}},
        {"a supply that is not a number", {1, 1, 1}, {{10, kNaN}}, {{110, 120}}},
        {"a negative supply", {1}, {{10, -5}}, {{110, 0}}},
        {"sorted by product, one pair a schematic", {2, 1, 51, 1}, {{10, 6000}, {11, 3000}},
         {{110, 40}, {111, 20}}},
        {"unknown, input-less and cycle-less schematics add nothing", {77, 60, 51, 52}, {{10, 6000}}, {}},
        {"no factories", {}, {{10, 6000}}, {}},
    };
    for (const Case& c : cases) {
        const Pairs got = basic_colony_outputs(c.factories, c.supply, f.by_id);
        // A wrong size ends the test here, so the loop below cannot read past the end of got.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.want[i].first) << c.name;
            EXPECT_TRUE(near(got[i].second, c.want[i].second)) << c.name << ": " << got[i].second;
        }
    }
}

TEST(ColonyTopOutput, TheTopFactoriesAndTheRawSupplyBoundTheRate) {
    const Fixture f;
    struct Case {
        std::string name;
        std::vector<int64_t> factories;
        SupplyByType supply;
        std::optional<ColonyOutput> want;
    };
    // The lower bound wins: 600 / 1200 = 0.5 against 2400 / 1200 = 2. Of the factories, just those
    // of the top schematic limit the rate: {11, 1} reaches 5 with no factory for 111, and one
    // factory 11 does not hold back the 3 an hour of 310.
    const Case cases[] = {
        // One P2 unit an hour takes 1200 of each raw material.
        {"the scarcer raw material", {1, 1, 2, 11}, {{10, 600}, {11, 2400}}, ColonyOutput{210, 0.5}},
        {"the top factories", {11, 1}, {{10, 1e9}, {11, 1e9}}, ColonyOutput{210, 5}},
        {"two top factories", {11, 11}, {{10, 1e9}, {11, 1e9}}, ColonyOutput{210, 10}},
        {"a raw material not extracted is left out", {11}, {{10, 2400}}, ColonyOutput{210, 2}},
        {"no supply at all", {11}, {}, ColonyOutput{210, 0}},
        {"equal tiers: the later factory", {1, 2}, {{10, 6000}, {11, 6000}}, ColonyOutput{111, 40}},
        {"the highest tier wins wherever it stands", {21, 11, 1}, {{10, 1e9}, {11, 1e9}, {12, 1e9}},
         ColonyOutput{310, 3}},
        // A recipe without a cycle cannot run, even where the supply would feed it.
        {"a top schematic without a cycle", {51}, {{10, 6000}}, ColonyOutput{110, 0}},
        {"a top schematic with a negative cycle", {52}, {{10, 6000}}, ColonyOutput{110, 0}},
        {"only unknown factories: the largest raw supply", {77, 78}, {{10, 500}, {11, 900}, {12, kNaN}},
         ColonyOutput{11, 900}},
        {"only extraction", {}, {{12, 7}, {10, 3}}, ColonyOutput{12, 7}},
        {"nothing made or extracted", {}, {{10, 0}, {11, -1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = colony_top_output(c.factories, c.supply, f.by_id, f.index, f.tiers);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->product, c.want->product) << c.name;
        EXPECT_TRUE(near(got->rate, c.want->rate)) << c.name << ": " << got->rate;
    }
}

TEST(FactoryColonyOutput, TheFactoriesAndTheDeliveriesBoundTheRateAndWhatIsTakenIn) {
    const Fixture f;
    struct Case {
        std::string name;
        std::vector<int64_t> factories;
        SupplyByType delivered;
        std::optional<FactoryColonyOutput> want;
    };
    // 20 of 111 at 8 a unit allow 2.5 an hour, below the 10 of two factories, and 20 of 110 stay
    // unused. In the chain case 211 is the bound: 5 / (10/3) = 1.5, which takes 80/3 * 1.5 = 40 of
    // each P1. A missing or NaN delivery stops production here, where colony_top_output leaves a
    // missing raw material out. Ties go by schematic id, not by position as there.
    const Case cases[] = {
        // One P2 unit an hour: 0.2 factories and 8 of each P1.
        {"the scarcer delivery", {11, 11}, {{110, 40}, {111, 20}}, FactoryColonyOutput{210, 2.5, {{110, 20}, {111, 20}}}},
        {"the factories", {11}, {{110, 1000}, {111, 1000}}, FactoryColonyOutput{210, 5, {{110, 40}, {111, 40}}}},
        {"a missing delivery", {11}, {{110, 40}}, FactoryColonyOutput{210, 0, {{110, 0}, {111, 0}}}},
        {"a delivery that is not a number", {11}, {{110, kNaN}, {111, 40}},
         FactoryColonyOutput{210, 0, {{110, 0}, {111, 0}}}},
        // P3 with its own P2 factories: 1/3 P3 factory, 2/3 P2 factories, 80/3 of each P1, 10/3 of P2 211.
        {"a chain of the colony's own factories", {21, 11, 11}, {{110, 80}, {111, 80}, {211, 5}},
         FactoryColonyOutput{310, 1.5, {{110, 40}, {111, 40}, {211, 5}}}},
        {"equal tiers: the higher schematic id", {12, 11}, {{112, 1000}},
         FactoryColonyOutput{211, 5, {{112, 40}}}},
        {"equal tiers, the other order", {11, 12}, {{112, 1000}}, FactoryColonyOutput{211, 5, {{112, 40}}}},
        {"a colony that extracts its own raw materials", {1, 11}, {{111, 1000}}, std::nullopt},
        {"unknown factories", {77}, {{110, 40}}, std::nullopt},
        {"no factories", {}, {{110, 40}}, std::nullopt},
        {"a top schematic that cannot run", {51}, {{10, 6000}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = factory_colony_output(c.factories, c.delivered, f.by_id, f.index, f.tiers);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->product, c.want->product) << c.name;
        EXPECT_TRUE(near(got->rate, c.want->rate)) << c.name << ": " << got->rate;
        // With the sizes equal, finding every wanted type in the loop below also rules out extra
        // ones.
        ASSERT_EQ(got->consumed.size(), c.want->consumed.size()) << c.name;
        for (const auto& [type, units] : c.want->consumed)
            EXPECT_TRUE(near(got->consumed.at(type), units)) << c.name << ": " << type << " " << got->consumed.at(type);
    }
    // With an empty schematic map even id 11 is unknown, so the result is empty, as for factory 77
    // above.
    EXPECT_FALSE(factory_colony_output(std::vector<int64_t>{11}, {{110, 40}}, {}, f.index, f.tiers)) << "no schematics";
}

}  // namespace
}  // namespace vantrel::domain
