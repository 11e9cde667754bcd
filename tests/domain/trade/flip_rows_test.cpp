/*
 * Checks how one type's order book and its trade history become a flip row or a list of deals. For
 * a flip, history replaces book prices that the trade does not bear out, fees decide the profit
 * and competition the daily units; a row whose raw book looks far better than that is marked as
 * bait. For deals, sell orders are held against the bid after tax and against a fair price from
 * history. Too short a history or too little trade yields nothing on either path.
 */
#include "domain/trade/flip_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantrel::domain {
namespace {

// Without fees the expected profits are plain price differences.
const TradingFees kNoFees{0, 0, 0, 0};

// The type id and the 4 buy and 9 sell orders are fixed, so the tests vary only prices and depth.
// lowest_sell is not derived from sells: a test that needs depth must pass both and keep them in
// step.
trade::TypeBook book(double best_buy, double lowest_sell, std::vector<std::pair<double, int64_t>> sells = {},
                     int64_t best_buy_volume = 0) {
    trade::TypeBook b;
    b.type_id = 34;
    b.best_buy = best_buy;
    b.best_buy_volume = best_buy_volume;
    b.lowest_sell = lowest_sell;
    b.sells = std::move(sells);
    b.buy_orders = 4;
    b.sell_orders = 9;
    return b;
}

// 100 a day, trading around 950 .. 1,250 with an average of 1,100, half into buy orders.
trade::HistoryStats history(int32_t days = 20) {
    trade::HistoryStats s;
    s.daily_volume = 100;
    s.vwap = 1100;
    s.median_high = 1250;
    s.median_low = 950;
    s.trend_pct = -2;
    s.week_vwap = 1080;
    s.buy_share = 0.5;
    // The default of 20 days is enough for flips, which need 10, and for deals, which need 15.
    s.days = days;
    return s;
}

TEST(FlipCandidateRow, FillsTheRowFromTheRealisticPrices) {
    // Bid and ask both lie within the usual range, so each price is one step inside the book. A
    // step moves the fourth significant digit: by 1 at these prices, by 0.1 between 100 and 1,000.
    auto row = flip_candidate_row(book(1000, 1200), history(), kNoFees, 0.1, "Tritanium", "Material");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Tritanium");
    EXPECT_EQ(row->category, "Material");
    EXPECT_EQ(row->type_id, 34);
    EXPECT_DOUBLE_EQ(row->buy_at, 1001);
    EXPECT_DOUBLE_EQ(row->sell_at, 1199);
    EXPECT_DOUBLE_EQ(row->profit_per_unit, 198);
    EXPECT_NEAR(row->margin_pct, 198.0 / 1001 * 100, 1e-9);
    // The book margin comes from the raw best prices. It equals the row's margin here because
    // history replaced neither price.
    EXPECT_NEAR(row->book_margin_pct, row->margin_pct, 1e-9);
    // min(10 % of 100, 50 / (4 + 1), 50 / (9 + 1))
    EXPECT_DOUBLE_EQ(row->units_per_day, 5);
    EXPECT_DOUBLE_EQ(row->profit_per_day, 990);
    EXPECT_DOUBLE_EQ(row->volume_per_day, 100);
    EXPECT_DOUBLE_EQ(row->trend_pct, -2);
    EXPECT_DOUBLE_EQ(row->buy_fraction, 0.5);
    EXPECT_EQ(row->buy_orders, 4u);
    EXPECT_EQ(row->sell_orders, 9u);
    EXPECT_FALSE(row->bait);

    const TradingFees fees{3, 7.5, 0, 0};
    auto taxed = flip_candidate_row(book(1000, 1200), history(), fees, 0.1, "Tritanium", std::nullopt);
    ASSERT_TRUE(taxed);
    // 1,199 × 0.895 = 1,073.105 less 1,001 × 1.03 = 1,031.03 leaves 42.075 a unit, against 198
    // without fees.
    EXPECT_NEAR(taxed->profit_per_unit, 1199 * 0.895 - 1001 * 1.03, 1e-9);
    EXPECT_EQ(taxed->category, std::nullopt);
}

// A bid is followed when it is over 90 % of the usual low, here 0.9 × 950 = 855: 760 is not, 856
// is. A side that is not followed does not cost the row; its price comes from history instead.
TEST(FlipCandidateRow, FollowsOnlyARealisticBidAndAsk) {
    struct Case {
        trade::TypeBook book;
        trade::HistoryStats stats;
        std::optional<std::pair<double, double>> want;   // (buy_at, sell_at)
        const char* why;
    };
    // The bid of 1,000 is over this usual high of 900, so the row would buy dearer than it sells.
    trade::HistoryStats crossing = history();
    crossing.median_high = 900;
    crossing.vwap = 900;
    crossing.median_low = 850;
    // Here the usual high equals the bid of 1,000, which leaves no room between buying and
    // selling.
    trade::HistoryStats meeting = history();
    meeting.median_high = 1000;
    meeting.vwap = 1000;
    trade::HistoryStats idle = history();
    idle.daily_volume = 0;
    const Case cases[] = {
        {book(760, 1200), history(), std::pair{950.1, 1199.0}, "a bid at 80 % of the usual low: a step over the low"},
        {book(856, 1200), history(), std::pair{856.1, 1199.0}, "a bid over 90 % of it is followed"},
        {book(1000, 1400), history(), std::pair{1001.0, 1249.0}, "an ask over the usual high: a step under the high"},
        {book(1000, 1200), crossing, std::nullopt, "references that cross"},
        {book(1000, 1200), meeting, std::nullopt, "references that meet"},
        {book(1000, 1002), history(), std::nullopt, "1,001 to 1,001 makes nothing"},
        {book(1000, 1200), history(9), std::nullopt, "history on 9 days"},
        {book(1000, 1200), history(10), std::pair{1001.0, 1199.0}, "history on 10 days"},
        {book(1000, 1200), idle, std::nullopt, "nothing traded"},
    };
    for (const auto& c : cases) {
        auto row = flip_candidate_row(c.book, c.stats, kNoFees, 0.1, "x", std::nullopt);
        ASSERT_EQ(row.has_value(), c.want.has_value()) << c.why;
        // Without a row there are no prices to compare, and the assertion above has already made
        // sure that none was wanted.
        if (!row) continue;
        EXPECT_DOUBLE_EQ(row->buy_at, c.want->first) << c.why;
        EXPECT_DOUBLE_EQ(row->sell_at, c.want->second) << c.why;
    }
}

TEST(FlipCandidateRow, BaitIsABookMuchBetterThanTheTrade) {
    struct Case {
        double book_margin, margin;
        bool bait;
    };
    // The two margins count together, not the size of the book's alone: 14 against 10 is no bait,
    // 9 against 3.9 is.
    const Case cases[] = {{12, 4, true}, {14, 10, false}, {11, 6, false}, {9, 3.9, true}};
    for (const auto& c : cases) EXPECT_EQ(looks_like_bait(c.book_margin, c.margin), c.bait) << c.book_margin << "/" << c.margin;

    // An ask far over the usual high: the row sells at 1,249, the raw book at 2,999.
    auto row = flip_candidate_row(book(1000, 3000), history(), kNoFees, 0.1, "x", std::nullopt);
    ASSERT_TRUE(row);
    // The raw book promises 1,998 on 1,001, about 200 %, the row 248 on 1,001, about 25 %. Such a
    // row is still returned, only marked.
    EXPECT_TRUE(row->bait);
}

// A week_vwap of 0 means no weekly average: the reference price is then vwap, not 0.
trade::HistoryStats deal_history(double volume, int32_t days, double vwap, double week_vwap = 0) {
    trade::HistoryStats s = history(days);
    s.daily_volume = volume;
    s.vwap = vwap;
    s.week_vwap = week_vwap;
    return s;
}

using Sells = std::vector<std::pair<double, int64_t>>;

// Compares member by member, so a failure names the member that differs. The resale price and the
// profit get a tolerance, since fees and price steps bring rounding.
void expect_deal(const Deal& got, const Deal& want) {
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.type_id, want.type_id);
    EXPECT_DOUBLE_EQ(got.price, want.price);
    EXPECT_EQ(got.units, want.units);
    EXPECT_NEAR(got.resell_price, want.resell_price, 1e-9);
    EXPECT_NEAR(got.profit_per_unit, want.profit_per_unit, 1e-9);
    EXPECT_DOUBLE_EQ(got.volume_per_day, want.volume_per_day);
    EXPECT_DOUBLE_EQ(got.reference_price, want.reference_price);
}

TEST(DealRows, SellOrdersUnderTheBidAfterTaxAreInstantDeals) {
    const TradingFees fees{3, 7.5, 0, 0};
    // The bid nets 925 after tax, so the 900 order earns 25 and the 950 order would lose. Neither
    // is under 85 % of the fair 1,000, so no underpriced deal joins the instant one.
    auto deals = deal_rows(book(1000, 900, Sells{{900, 5}, {950, 4}}, 10), deal_history(10, 15, 1000), fees, "Pyerite",
                           15, 2);
    ASSERT_EQ(deals.size(), 1u);
    expect_deal(deals[0], {"Pyerite", "instant", 34, 900, 5, 1000, 25, 10, 1000});
}

TEST(DealRows, TheBudgetAndTheBidsVolumeCapTheUnits) {
    // Two days of 10 a day is 20 units; the bid takes only 8.
    auto capped = deal_rows(book(1000, 800, Sells{{800, 30}}, 8), deal_history(10.9, 15, 1000), kNoFees, "x", 15, 2);
    ASSERT_FALSE(capped.empty());
    // The order offers 30, the budget allows 21 and the bid takes 8: the smallest wins.
    EXPECT_EQ(capped[0].units, 8);
    // A bid without volume leaves the budget alone: 2 × 10.9 is 21 whole units.
    auto budget = deal_rows(book(1000, 800, Sells{{800, 30}}, 0), deal_history(10.9, 15, 1000), kNoFees, "x", 15, 2);
    ASSERT_FALSE(budget.empty());
    // The cut to whole units comes after the multiplication; cutting 10.9 to 10 first would give
    // 20.
    EXPECT_EQ(budget[0].units, 21);
}

TEST(DealRows, CheapOrdersUnderTheFairPricePayWhenRelisted) {
    // The last week averaged 950, under the 30 days' 1,000: 950 is fair, 807.5 the threshold.
    auto deals = deal_rows(book(500, 800, Sells{{800, 3}, {840, 2}, {1000, 50}}), deal_history(10, 20, 1000, 950),
                           kNoFees, "x", 15, 2);
    // A bid of 500 rules out an instant deal. Only the 800 order is under 807.5, and it is resold
    // one step under the next order, 840: at 839.9, not at the fair 950.
    ASSERT_EQ(deals.size(), 1u);
    expect_deal(deals[0], {"x", "underpriced", 34, 800, 3, 839.9, 839.9 - 800, 10, 950});
}

TEST(DealRows, NoDealsWithoutEnoughHistoryOrSellers) {
    struct Case {
        trade::TypeBook book;
        trade::HistoryStats stats;
        size_t deals;
        const char* why;
    };
    // In the last two cases the bid's volume, 5 and 2, limits the instant deal. 11 cheap units are
    // more than the 10 traded a day; the 5 in the last case are not, so there it is the shared
    // price of 800 that keeps out a second deal. The 1e300 is a finite price that stands for no
    // ask.
    const Case cases[] = {
        {book(1000, 800, Sells{{800, 5}}, 5), deal_history(10, 14, 1000), 0, "history on 14 days"},
        {book(1000, 800, Sells{{800, 5}}, 5), deal_history(10, 15, 1000), 1, "history on 15 days"},
        {book(1000, 800, Sells{{800, 5}}, 5), deal_history(1.9, 20, 1000), 0, "under 2 a day"},
        {book(1000, 1e300, Sells{}, 5), deal_history(10, 20, 1000), 0, "no seller"},
        // More units under 85 % of the fair price than trade in a day: only the instant deal.
        {book(1000, 800, Sells{{800, 11}, {1100, 3}}, 5), deal_history(10, 20, 1000), 1, "too many cheap units"},
        // An order at an instant deal's price is not an underpriced one too.
        {book(810, 800, Sells{{800, 2}, {800, 3}}, 2), deal_history(10, 20, 1000), 1, "at an instant price"},
    };
    for (const auto& c : cases) {
        auto deals = deal_rows(c.book, c.stats, kNoFees, "x", 15, 2);
        EXPECT_EQ(deals.size(), c.deals) << c.why;
        // The count alone would pass with an underpriced deal in place of the instant one.
        for (const auto& d : deals) EXPECT_EQ(d.kind, "instant") << c.why;
    }
}

}  // namespace
}  // namespace vantrel::domain
