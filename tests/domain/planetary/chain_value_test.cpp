/*
 * Checks how a factory chain is priced and turned into a row of daily money figures. A unit price
 * comes from sell orders and history, and the row sets revenue, surplus included, against three
 * taxes. value_factory_chain joins price, name, tier and volume into such a row, and
 * valued_factory_plans does this for a list of candidates and keeps the ones that pay. Plan rates
 * are per hour, the row's figures per day, hence the factor 24 throughout.
 */
#include "domain/planetary/chain_value.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vantrel::domain {
namespace {

using trade::HistoryStats;

// Sets the two history figures the pricing tests look at, the volume traded a day and the average
// price; the other fields keep their defaults.
HistoryStats speed(double per_day, double vwap) {
    HistoryStats s;
    s.daily_volume = per_day;
    s.vwap = vwap;
    return s;
}

TEST(ChainValue, PriceComesFromTheLowestSellAndTheAverage) {
    struct Case {
        const char* what;
        std::optional<double> sell;
        std::optional<double> average;
        std::optional<double> want;
    };
    // The lower price wins, but a price takes part only if it is above 0: a sell of 100 with an
    // average of 0 gives 100, not 0. With no usable price the result is empty, so callers can tell
    // unpriced from worthless.
    const Case cases[] = {
        {"both: the lower", 100, 90, 90},
        {"an average of 0 is passed over", 100, 0, 100},
        {"an average above the sell", 100, 120, 100},
        {"only history", std::nullopt, 90, 90},
        {"only orders", 100, std::nullopt, 100},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"a sell of 0 and no history", 0, std::nullopt, std::nullopt},
        {"history of 0 only", std::nullopt, 0, std::nullopt},
        {"a sell that is not a number", std::nan(""), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SellSpeeds speeds;
        PriceByType sells;
        // A missing optional leaves type 7 out of the map, which is a different input from a
        // stored 0; the table covers both.
        if (c.sell) sells[7] = *c.sell;
        if (c.average) speeds[7] = speed(50, *c.average);
        EXPECT_EQ(chain_unit_price(7, speeds, sells), c.want) << c.what;
    }
}

TEST(ChainValue, SurplusAboveOneHundredthOfAUnitADay) {
    struct Case {
        const char* what;
        double made;
        std::vector<std::pair<int64_t, double>> want;
    };
    // A flow holds type, needed and made per hour. Making 10.005 against 10 leaves 0.005 an hour,
    // 0.12 a day, above the limit of 0.01; making 10.0001 leaves 0.0024 a day and is dropped.
    const Case cases[] = {
        {"0.12 a day is listed", 10.005, {{5, 0.005 * 24}}},
        {"0.0024 a day is not", 10.0001, {}},
        {"made short counts nothing", 9, {}},
        {"exact", 10, {}},
    };
    for (const Case& c : cases) {
        const InputFlow flows[] = {{5, 10, c.made}};
        const auto got = chain_surplus(flows);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.want[i].first) << c.what;
            // 10.005 - 10 is not exact in binary, so the amount is compared with a tolerance.
            EXPECT_NEAR(got[i].second, c.want[i].second, 1e-9) << c.what;
        }
    }
}

// A plan with three feeders of 10, 20 and 30 an hour. Input 210 is made at 10.5 against a need of
// 10, which leaves 12 a day over; input 211 is made exactly and leaves nothing.
FactoryPlan three_feeders() {
    FactoryPlan plan;
    plan.product = 900;
    plan.rate = 2;   // 48 a day
    for (double rate : {10.0, 20.0, 30.0}) {
        FeederOption f;
        f.layout.rate = rate;
        plan.feeders.push_back(f);
    }
    plan.inputs = {{210, 10, 10.5}, {211, 50, 50}};
    return plan;
}

TEST(ChainValue, MoneyRowChargesEachFeederItsRate) {
    const std::unordered_map<int64_t, double> volumes{{210, 0.75}};
    const PriceByType surplus_prices{{210, 1000}};
    const double rates[] = {0.01, 0.02};
    const ChainValue v = chain_money_row(three_feeders(), {.name = "Robotics", .tier = 3, .price = 50'000},
                                         volumes, surplus_prices, rates, 0.1, 0.05);
    // The third feeder, past the two listed rates, pays the chain's 0.1.
    EXPECT_DOUBLE_EQ(v.feeder_tax, 10 * 24 * 7200 * 0.01 + 20 * 24 * 7200 * 0.02 + 30 * 24 * 7200 * 0.1);
    // Inputs count at the needed 10 and 50 an hour, not at the 10.5 made, which gives 1440 a day.
    EXPECT_DOUBLE_EQ(v.inputs_per_day, 60 * 24);
    // Type 211 has no entry in the volume map and adds nothing, which leaves 180 m3 from type 210.
    EXPECT_DOUBLE_EQ(v.inputs_m3_per_day, 10 * 24 * 0.75);
    ASSERT_EQ(v.surplus.size(), 1u);
    EXPECT_DOUBLE_EQ(v.surplus[0].second, 12);
    // The last argument, 0.05, is taken off every sale, the surplus as well as the product: 12 *
    // 1000 * 0.95 = 11400.
    EXPECT_DOUBLE_EQ(v.surplus_value, 12 * 1000 * 0.95);
    EXPECT_DOUBLE_EQ(v.units_per_day, 48);
    EXPECT_DOUBLE_EQ(v.revenue, 0.95 * 48 * 50'000 + v.surplus_value);
    // Importing costs half the customs rate: 7200 * 1440 * 0.1 * 0.5 = 518400.
    EXPECT_DOUBLE_EQ(v.import_tax, 7200 * 60 * 24 * 0.1 * 0.5);
    // The tax base of 60'000 follows from tier 3, not from the price of 50'000: 60'000 * 48 * 0.1
    // = 288000.
    EXPECT_DOUBLE_EQ(v.product_tax, 60'000 * 48 * 0.1);
    // With the figures above: 2291400 - 604800 - 518400 - 288000 = 880200 a day.
    EXPECT_DOUBLE_EQ(v.net(), v.revenue - v.feeder_tax - v.import_tax - v.product_tax);
}

TEST(ChainValue, ProductTaxByTierCappedAtP4) {
    // The tier picks the tax base of one unit, and tiers above 4 take the base of 4. At one unit
    // an hour and a rate of 0.1, tier 1 pays 400 * 24 * 0.1 = 960 a day.
    const std::pair<uint8_t, double> cases[] = {{0, 5}, {1, 400}, {2, 7200}, {3, 60'000}, {4, 1'200'000}, {5, 1'200'000},
                                                {200, 1'200'000}};
    for (const auto& [tier, base] : cases) {
        FactoryPlan plan;
        plan.rate = 1;
        const ChainValue v = chain_money_row(plan, {.tier = tier, .price = 1}, {}, {}, {}, 0.1, 0);
        EXPECT_DOUBLE_EQ(v.product_tax, base * 24 * 0.1) << int(tier);
    }
}

TEST(ChainValue, ValuationReadsNameTierVolumeAndTrade) {
    const SellSpeeds speeds{{900, speed(37, 90)}};
    const PriceByType sells{{900, 100}};
    const std::unordered_map<int64_t, std::string> names{{900, "Robotics"}};
    const TierByType tiers{};
    const std::unordered_map<int64_t, double> none;
    const PriceByType no_prices;
    int volume_reads = 0;
    // The volume comes from a function instead of a map; the counter shows that one valuation asks
    // for it once.
    const ChainPricing pricing{speeds, sells, names, tiers, [&](int64_t) { ++volume_reads; return 6.0; }, none,
                               no_prices, 0};
    const auto v = value_factory_chain(pricing, three_feeders(), {}, 0.05);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->name, "Robotics");
    // The lower of the sell at 100 and the average of 90, by the same rule as chain_unit_price.
    EXPECT_EQ(v->price, 90);
    EXPECT_EQ(v->tier, 3);   // no tier known
    EXPECT_EQ(v->traded_per_day, 37);
    EXPECT_EQ(v->volume, 6);
    EXPECT_EQ(volume_reads, 1);
    const PriceByType empty;
    const SellSpeeds no_speeds;
    // Without orders or history there is no unit price, and the valuation comes back empty instead
    // of as a row at price 0.
    const ChainPricing unpriced{no_speeds, empty, names, tiers, {}, none, no_prices, 0};
    EXPECT_FALSE(value_factory_chain(unpriced, three_feeders(), {}, 0.05));
}

TEST(ChainValue, KeptOnlyWhenRevenueIsAboveTheCosts) {
    struct Case {
        double revenue;
        bool kept;
    };
    // The costs add up to 10 + 20 + 30 = 60 and revenue must be strictly above them. A NaN revenue
    // fails that comparison and is dropped.
    const Case cases[] = {{60.5, true}, {60, false}, {59, false}, {std::nan(""), false}};
    for (const Case& c : cases) {
        ChainValue v;
        v.revenue = c.revenue;
        v.feeder_tax = 10;
        v.import_tax = 20;
        v.product_tax = 30;
        EXPECT_EQ(chain_covers_costs(v), c.kept) << c.revenue;
    }
}

PiSchematic recipe(int64_t id, int64_t output, int64_t qty, double cycle, std::vector<std::pair<int64_t, int64_t>> inputs,
                   std::vector<std::string> planets) {
    // PiSchematic is filled by position, in another order than the parameters above. Output and
    // quantity are both int64_t, so swapping them would still compile.
    return PiSchematic{id, "Recipe", std::move(inputs), std::move(planets), cycle, output, qty};
}

TEST(ChainValue, ValuedPlansKeepCandidateOrderAndDropTheUnplannedAndUnpriced) {
    // Raw 10 to 13 become 110 to 113, which make 210 on Barren and 211 on Gas. Product 310 needs
    // both of these, 311 needs 211 alone.
    const std::vector<PiSchematic> list = {
        recipe(1, 110, 20, 1800, {{10, 3000}}, {"Barren"}),  recipe(2, 111, 20, 1800, {{11, 3000}}, {"Barren"}),
        recipe(3, 112, 20, 1800, {{12, 3000}}, {"Gas"}),     recipe(4, 113, 20, 1800, {{13, 3000}}, {"Gas"}),
        recipe(11, 210, 5, 3600, {{110, 40}, {111, 40}}, {"Barren"}),
        recipe(12, 211, 5, 3600, {{112, 40}, {113, 40}}, {"Gas"}),
        recipe(21, 310, 3, 3600, {{210, 10}, {211, 10}}, {"Barren", "Gas"}),
        recipe(22, 311, 3, 3600, {{211, 10}}, {"Gas"}),
    };
    FactoryInputs in;
    // The next lines build on each other: the tiers are worked out from the index, and the
    // schematic tiers from those tiers.
    in.index = schematics_by_output(list);
    in.tiers = commodity_tiers({10, 11, 12, 13}, in.index);
    in.schematic_tiers = schematic_output_tiers(list, in.tiers);
    in.resources_by_planet_type = {{"Barren", {10, 11}}, {"Gas", {12, 13}}};
    in.planet_type_list = {{"Barren", 2}, {"Gas", 2}};

    const SellSpeeds speeds;
    const std::unordered_map<int64_t, std::string> names;
    const std::unordered_map<int64_t, double> none;
    const PriceByType no_prices;
    auto run = [&](const PriceByType& sells) {
        const ChainPricing pricing{speeds, sells, names, in.tiers, {}, none, no_prices, 0.05};
        // 311 stands before 310 so that a result sorted by product id would fail the order check
        // below.
        const int64_t candidates[] = {311, 999, 310};
        return valued_factory_plans(candidates, {in, 4, 4, 3000}, pricing, 0.05);
    };
    // 999 has no recipe and so no plan; both others pay at a P3 price.
    auto got = run({{310, 1'000'000}, {311, 1'000'000}});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].plan.product, 311);
    EXPECT_EQ(got[1].plan.product, 310);
    // A price below the taxes drops a candidate, and no price drops it too.
    got = run({{310, 1}});
    // At tier 3 the customs base alone costs 60'000 * 0.05 = 3000 a unit, far above a price of 1.
    EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace vantrel::domain
