/*
 * Checks how sales are matched with earlier purchases, first sale by sale and then summed per item
 * type over a time window. Purchases form batches per type and pilot, and each sale uses up units
 * that later sales can no longer get, so the order of trades within a case matters. The summaries
 * rest on the same kind of matching over the whole history, while the window decides only which
 * trades are counted.
 */
#include "domain/finance/trade_matching.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr int64_t kA = 1, kB = 2, kC = 3;
constexpr int64_t kTritanium = 34, kPyerite = 35;

// Every trade is at noon, so only the day sets the age of a batch. The timestamps have a fixed
// width, which lets their text order stand for time order.
Trade buy(std::string day, int64_t pilot, int64_t qty, double price, int64_t type = kTritanium) {
    return {day + "T12:00:00Z", pilot, type, qty, price, true};
}
Trade sell(std::string day, int64_t pilot, int64_t qty, double price, int64_t type = kTritanium) {
    return {day + "T12:00:00Z", pilot, type, qty, price, false};
}

// The cost covers the matched units only; unmatched is the part of the sale for which no batch was
// left.
struct SaleWant {
    double cost;
    int64_t unmatched;
};

TEST(TradeMatching, SalesEatTheOldestBatchesSellerFirst) {
    struct Case {
        std::string what;
        std::vector<Trade> trades;
        std::vector<SaleWant> want;   // one per sale, in order
    };
    // Most cases end in a sale that shows what the earlier trades left behind. In the third, the
    // seller's own 5 units at 200 go first (1000), although the other pilot's batch is older; the
    // next 2 units then come from that batch at 100 (200). In the last, the sales of 0 and -2
    // units leave the batch whole, so the final 5 still cost 50, and the -2 is passed on as
    // unmatched.
    const Case cases[] = {
        {"oldest first; the day-2 batch keeps 5",
         {buy("2024-01-01", kA, 10, 100), buy("2024-01-02", kA, 10, 120), sell("2024-01-03", kA, 15, 150),
          sell("2024-01-04", kA, 6, 150)},
         {{10 * 100 + 5 * 120, 0}, {5 * 120, 1}}},
        {"another pilot's batch supplies a seller without any",
         {buy("2024-01-01", kA, 10, 100), sell("2024-01-02", kB, 4, 150), sell("2024-01-03", kB, 7, 150)},
         {{400, 0}, {600, 1}}},
        {"the seller's own later batch goes before an older one of another pilot",
         {buy("2024-01-01", kA, 10, 100), buy("2024-01-02", kB, 5, 200), sell("2024-01-03", kB, 5, 300),
          sell("2024-01-04", kB, 2, 300)},
         {{1000, 0}, {200, 0}}},
        {"of the other pilots, the oldest front batch",
         {buy("2024-01-02", kA, 5, 100), buy("2024-01-01", kC, 5, 90), sell("2024-01-03", kB, 7, 150)},
         {{5 * 90 + 2 * 100, 0}}},
        {"an emptied own queue falls back to the others",
         {buy("2024-01-01", kA, 5, 100), buy("2024-01-02", kB, 2, 50), sell("2024-01-03", kB, 4, 150)},
         {{2 * 50 + 2 * 100, 0}}},
        {"no batches at all", {sell("2024-01-03", kB, 3, 50)}, {{0, 3}}},
        {"more than all batches hold", {buy("2024-01-01", kA, 2, 10), sell("2024-01-03", kA, 5, 20)}, {{20, 3}}},
        {"other types never supply",
         {buy("2024-01-01", kA, 5, 10, kPyerite), sell("2024-01-03", kA, 5, 20)},
         {{0, 5}}},
        {"a purchase of -5 units adds no batch",
         {buy("2024-01-01", kA, -5, 100), buy("2024-01-02", kA, 3, 10), sell("2024-01-03", kA, 3, 20),
          sell("2024-01-04", kA, 1, 20)},
         {{30, 0}, {0, 1}}},
        {"a purchase of 0 units adds no batch either",
         {buy("2024-01-01", kA, 0, 100), sell("2024-01-03", kA, 2, 20)},
         {{0, 2}}},
        {"a sale of 0 or fewer units matches nothing",
         {buy("2024-01-01", kA, 5, 10), sell("2024-01-02", kA, 0, 20), sell("2024-01-02", kA, -2, 20),
          sell("2024-01-03", kA, 5, 20)},
         {{0, 0}, {0, -2}, {50, 0}}},
    };
    for (const auto& c : cases) {
        const auto sales = fifo_match_sales(c.trades);
        // The results are indexed below, so a wrong count has to stop here. ASSERT leaves the
        // whole test, so later cases don't run either.
        ASSERT_EQ(sales.size(), c.want.size()) << c.what;
        size_t i = 0;
        for (const auto& t : c.trades) {
            // Purchases yield no result of their own, so i moves on only with sales.
            if (t.is_buy) continue;
            const MatchedSale& s = sales[i];
            EXPECT_EQ(s.date, t.date) << c.what;
            EXPECT_EQ(s.character_id, t.character_id) << c.what;
            EXPECT_EQ(s.quantity, t.quantity) << c.what;
            EXPECT_DOUBLE_EQ(s.cost, c.want[i].cost) << c.what << " sale " << i;
            EXPECT_EQ(s.unmatched, c.want[i].unmatched) << c.what << " sale " << i;
            // The gain takes the proceeds of all units, unmatched ones included. In the first case
            // the sale of 6 at 150 gains 900 - 600 = 300, although one unit has no cost. The
            // profit in the type summaries leaves such units out.
            EXPECT_DOUBLE_EQ(s.gain, static_cast<double>(t.quantity) * t.unit_price - c.want[i].cost) << c.what;
            ++i;
        }
    }
}

TEST(TradeMatching, TheWindowComparesOverTheShorterText) {
    struct Case {
        std::string date, since;
        bool inside;
    };
    // The results equal a text comparison of the date's ten-character day with since, where a text
    // that is only the beginning of the other sorts before it. So "2024-03" lies before
    // "2024-03-01" and is outside, while an equal day is inside and an empty since lets every date
    // in.
    const Case cases[] = {
        {"2024-03-01T00:00:00Z", "2024-03-01", true},
        {"2024-02-29T23:59:59Z", "2024-03-01", false},
        {"2024-03-05T00:00:00Z", "2024-03", true},     // a shorter since: the month decides
        {"2024-02-28T00:00:00Z", "2024-03", false},
        {"2024-03-01T00:00:00Z", "2024-03-01X", false},  // since longer than the day, equal over the day
        {"2024-03", "2024-03-01", false},
        {"2025-01-01T00:00:00Z", "2024-12-31", true},
        {"1999-01-01T00:00:00Z", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(day_in_window(c.date, c.since), c.inside) << c.date << " / " << c.since;
}

TEST(TradeMatching, TypeSummariesCountTheWindowButCostFromAllHistory) {
    const std::vector<Trade> trades = {
        buy("2024-01-01", kA, 10, 100),                  // before the window: supplies cost only
        buy("2024-01-01", kA, 4, 7, kPyerite),           // before the window, never sold: no entry
        sell("2024-02-05", kA, 6, 150),
        buy("2024-02-06", kB, 10, 100, 36), buy("2024-02-07", kB, 10, 120, 36),
        sell("2024-02-08", kB, 15, 130, 36),
        sell("2024-02-09", kA, 8, 150),                  // 4 matched at 100, 4 unmatched
    };
    const auto got = match_trade_batches(trades, "2024-02-01");
    // An entry needs at least one trade inside the window, which leaves types 34 and 36.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got.contains(kPyerite));

    const TradeTypeSummary& trit = got.at(kTritanium);
    // Average cost and bought units come from purchases inside the window, and this type has none
    // there. Its profit below still uses the January batch.
    EXPECT_FALSE(trit.has_cost);
    EXPECT_EQ(trit.bought_units, 0);
    // Sold units include the 4 unmatched ones (6 + 8), while sales counts transactions.
    EXPECT_EQ(trit.sold_units, 14);
    EXPECT_EQ(trit.sales, 2);
    // 6 × (150 − 100) + 4 × (150 − 100); the 4 unmatched units count neither way.
    EXPECT_DOUBLE_EQ(trit.profit, 300 + 200);

    const TradeTypeSummary& other = got.at(36);
    EXPECT_TRUE(other.has_cost);
    // The average covers all 20 units bought, (10 × 100 + 10 × 120) / 20, whereas the profit
    // charges only the 15 units sold, oldest first.
    EXPECT_DOUBLE_EQ(other.average_cost, 110);
    EXPECT_EQ(other.bought_units, 20);
    EXPECT_EQ(other.sold_units, 15);
    EXPECT_DOUBLE_EQ(other.profit, 15 * 130 - (10 * 100 + 5 * 120));

    // An empty since counts the early purchases too.
    const auto all = match_trade_batches(trades, "");
    EXPECT_TRUE(all.at(kTritanium).has_cost);
    EXPECT_DOUBLE_EQ(all.at(kTritanium).average_cost, 100);
    EXPECT_EQ(all.at(kPyerite).bought_units, 4);
    // A purchase alone is enough for an entry, with no sales counted.
    EXPECT_EQ(all.at(kPyerite).sales, 0);
}

}  // namespace
}  // namespace vantrel::domain
