/*
 * Checks how buying in one market and selling in another is scored: a sale price is chosen, fees
 * and courier come off, the units are limited, and the row is dropped if the return is too small.
 * One function does all of this, so each test sets the inputs it does not study so that they do
 * not decide the result.
 */
#include "domain/trade/haul_row.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vantrel::domain::trade {
namespace {

// Zero jumps make the courier free; a test that wants its cost sets jumps. A listing pays both
// fees and keeps 1 - 0.015 - 0.03375 = 0.95125 of its price.
HaulTerms terms() {
    return {.broker_pct = 1.5, .sales_tax_pct = 3.375, .per_jump = 1'100'000, .load_m3 = 18'000,
            .collateral = 1'500'000'000, .jumps = 0, .share = 0.1};
}

TEST(ScoreHaulRow, ListsUnderTheAskButNeverAboveTheAverage) {
    const HaulItem item{.buy_price = 500, .on_sale_there = 1000, .best_bid = 900, .lowest_ask = 1000,
                        .average_price = 950, .daily_units = 1000, .unit_volume = 0.01};
    const auto row = score_haul_row(item, terms());
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->listed);
    EXPECT_DOUBLE_EQ(row->sell_price, 950.00);
    EXPECT_NEAR(row->profit_per_unit, 0.95125 * 950 - 500, 1e-9);

    // Without an average the listing is one step under the ask.
    HaulItem no_average = item;
    no_average.average_price = 0;
    EXPECT_DOUBLE_EQ(score_haul_row(no_average, terms())->sell_price, 999.90);

    // A bid that pays more than listing: sold to it.
    HaulItem high_bid = item;
    high_bid.best_bid = 940;
    // What is left after fees decides, not the price. The listing at 950 nets 903.7, while the bid
    // pays the tax only and nets 940 × 0.96625 = 908.3. The earlier bid of 900 netted 869.6 and
    // lost.
    const auto to_bid = score_haul_row(high_bid, terms());
    EXPECT_FALSE(to_bid->listed);
    EXPECT_DOUBLE_EQ(to_bid->sell_price, 940);
}

TEST(ScoreHaulRow, CourierTakesTheLargerShareOfATrip) {
    HaulTerms t = terms();
    t.jumps = 9;
    // 500 of 18,000 m³ is 1/36 of a load, more than 10M is of 1.5B collateral (1/150), so the
    // volume sets the cost: 9.9M / 36 = 275,000. With neither an ask nor an average there is
    // nothing to list by, and the bid is taken.
    const HaulItem item{.buy_price = 10'000'000, .on_sale_there = 100, .best_bid = 13'000'000, .lowest_ask = 0,
                        .average_price = 0, .daily_units = 1000, .unit_volume = 500};
    const auto row = score_haul_row(item, t);
    ASSERT_TRUE(row);
    EXPECT_NEAR(row->courier_per_unit, 500.0 / 18'000 * 9 * 1'100'000, 1e-6);
    EXPECT_NEAR(row->courier_per_unit, 275'000, 1);
    EXPECT_FALSE(row->listed);
    EXPECT_DOUBLE_EQ(row->volume, 500 * row->units);
}

TEST(ScoreHaulRow, UnitsAreATwentiethOfWhatIsOnSaleCappedByTheShare) {
    struct Case { double on_sale, daily; std::optional<double> units; };
    // 40 / 20 = 2; 10 / 20 = 0.5 is raised to 1; 1000 / 20 = 50 is cut to 10 % of 100. Less than
    // one unit on sale, or a share under one unit (5 × 0.1), gives no row.
    const Case cases[] = {{40, 1000, 2}, {10, 1000, 1}, {1000, 100, 10}, {0.5, 1000, std::nullopt},
                          {1000, 5, std::nullopt}};
    for (const Case& c : cases) {
        const HaulItem item{.buy_price = 100, .on_sale_there = c.on_sale, .best_bid = 200, .lowest_ask = 0,
                            .daily_units = c.daily, .unit_volume = 1};
        const auto row = score_haul_row(item, terms());
        ASSERT_EQ(row.has_value(), c.units.has_value()) << c.on_sale << " on sale, " << c.daily << " a day";
        if (row) EXPECT_DOUBLE_EQ(row->units, *c.units) << c.on_sale;
    }
}

TEST(ScoreHaulRow, KeepsOnlyWhatClearsTheReturn) {
    // No tax, no broker, no courier: the return is (bid - buy) / buy.
    HaulTerms t{.share = 1};
    struct Case { double buy, bid; bool kept; };
    // The least return is 5 %, inclusive: 49 on 1,000 falls short, 50 on 1,000 passes. A buy price
    // of 0 would make the return a division by zero, and with neither bid nor ask there is no sale
    // price.
    const Case cases[] = {{1000, 1049, false}, {1000, 1050, true}, {0, 1050, false}, {1000, 0, false},
                          {1000, 900, false}};
    for (const Case& c : cases) {
        const HaulItem item{.buy_price = c.buy, .on_sale_there = 100, .best_bid = c.bid, .daily_units = 100,
                            .unit_volume = 1};
        const auto row = score_haul_row(item, t);
        EXPECT_EQ(row.has_value(), c.kept) << c.buy << " -> " << c.bid;
        if (row) EXPECT_DOUBLE_EQ(row->profit, row->units * row->profit_per_unit);
    }
}

}  // namespace
}  // namespace vantrel::domain::trade
