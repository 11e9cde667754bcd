/*
 * Runs a table of orders through price_to_beat to check when a competitor calls for a new price,
 * and with which word and price. A buy order is measured against the best bid and a sell order
 * against the lowest ask; a 0 or infinite figure on the order's own side means there is no
 * competitor.
 */
#include "domain/trade/order_competition.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace vantrel::domain::trade {
namespace {

TEST(PriceToBeat, OneStepPastTheCompetitorBeyondHalfACent) {
    const double none = std::numeric_limits<double>::infinity();
    struct Case { bool buy; double price, best_buy, best_sell; std::optional<PriceToBeat> want; };
    // At 100.00 a bid of 100.004 is under half a cent away and is ignored, while 100.01 is
    // answered with 100.10 because the fourth significant digit there is worth 0.10.
    const Case cases[] = {
        {true, 1000.00, 1000.01, 0, PriceToBeat{kOutbidWord, 1001.00}},
        {true, 4999.00, 5000.00, 0, PriceToBeat{kOutbidWord, 5001.00}},
        {true, 0.01, 0.016, 0, PriceToBeat{kOutbidWord, 0.02}},
        {true, 100.00, 100.004, 0, std::nullopt},
        {true, 100.00, 100.01, 0, PriceToBeat{kOutbidWord, 100.10}},
        {true, 100.00, 0, 0, std::nullopt},
        {false, 12.50, 0, 12.34, PriceToBeat{kUndercutWord, 12.33}},
        {false, 12.50, 0, 12.496, std::nullopt},
        {false, 12.50, 0, 0, std::nullopt},      // no competing ask
        {false, 12.50, 0, none, std::nullopt},   // no sell order at the station
        {false, 12.50, 20, 13, std::nullopt},    // a sell order is never outbid
    };
    for (const Case& c : cases) {
        const auto got = price_to_beat(c.buy, c.price, c.best_buy, c.best_sell);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.price << " vs " << c.best_buy << "/" << c.best_sell;
        if (got) {
            EXPECT_EQ(got->word, c.want->word) << c.price;
            EXPECT_DOUBLE_EQ(got->price, c.want->price) << c.price;
        }
    }
}

}  // namespace
}  // namespace vantrel::domain::trade
