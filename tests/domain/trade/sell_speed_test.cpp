/*
 * Tests the figures behind an estimate of how fast items sell. One group folds raw orders into a
 * book per item type, leaving out the trader's own orders, which another function recognises from
 * marks noted when orders were placed. The rest turns daily price history into volume, average
 * prices, trend and the share of trade that goes into buy orders, with a median helper beneath.
 * The functions get all they need as arguments, today's date included, so the results don't depend
 * on the clock.
 */
#include "domain/trade/sell_speed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain::trade {
namespace {

constexpr int64_t kStation = 60003760;

// Leaves the issue time unset; the tests that match marks fill it in themselves.
BookOrder order(int64_t id, int64_t type, double price, int64_t volume, bool buy, int64_t location = kStation) {
    return {.order_id = id, .type_id = type, .price = price, .volume_remain = volume, .location_id = location,
            .is_buy_order = buy};
}

TEST(BookByType, FoldsOtherTradersOrdersAtTheStation) {
    const std::vector<BookOrder> orders = {
        order(1, 34, 100.00, 5, true),
        order(2, 34, 100.00, 7, true),
        order(3, 34, 9.0, 3, false),
        order(4, 34, 7.5, 4, false),
        order(5, 34, 7.5, 6, false),
        order(6, 34, 1.0, 99, false, 60008494),   // elsewhere
        order(7, 34, 200.0, 1, true),             // the trader's own
        order(8, 35, 50.0, 2, true),              // buy side only
    };
    // Order 7 would be the best bid at 200.00 if its id were not in the own set, and order 6 the
    // lowest ask if its station were not checked. Neither is counted in buy_orders or sell_orders.
    const auto books = book_by_type(orders, {7}, kStation);
    ASSERT_EQ(books.size(), 2u);
    const TypeBook& b = books.at(34);
    EXPECT_EQ(b.type_id, 34);
    EXPECT_EQ(b.best_buy, 100.0);
    // Volumes add up only at the best price: 5 + 7.
    EXPECT_EQ(b.best_buy_volume, 12);
    EXPECT_EQ(b.lowest_sell, 7.5);
    EXPECT_EQ(b.buy_orders, 2);
    EXPECT_EQ(b.sell_orders, 3);
    // Stable: the two at 7.5 keep the book's order.
    const std::vector<std::pair<double, int64_t>> sells = {{7.5, 4}, {7.5, 6}, {9.0, 3}};
    EXPECT_EQ(b.sells, sells);

    const TypeBook& only_buys = books.at(35);
    // Infinity stands for no sell order, so a type with bids alone still gets an entry in the map.
    EXPECT_TRUE(std::isinf(only_buys.lowest_sell));
    EXPECT_TRUE(only_buys.sells.empty());
    EXPECT_EQ(only_buys.sell_orders, 0);
}

TEST(BookByType, ADearerBuyRestartsTheBestVolume) {
    const std::vector<BookOrder> orders = {order(1, 34, 100.00, 5, true), order(2, 34, 100.00, 7, true),
                                           order(3, 34, 100.01, 1, true), order(4, 34, 99.0, 50, true)};
    const auto books = book_by_type(orders, {}, kStation);
    EXPECT_EQ(books.at(34).best_buy, 100.01);
    // The bid at 100.01 drops the 12 units gathered at 100.00, and the later 50 units at 99.00 add
    // nothing because they are below the best. All four still count as orders.
    EXPECT_EQ(books.at(34).best_buy_volume, 1);
    EXPECT_EQ(books.at(34).buy_orders, 4);
    EXPECT_EQ(books.at(34).lowest_sell, std::numeric_limits<double>::infinity());
}

// An order is taken for the trader's own when type and side agree with a mark, the price is within
// half a cent and the issue time is no more than 180 seconds before the mark. There is no matching
// limit after the mark within the range tried here: 500 seconds later still counts.
TEST(OwnOrdersFromMarks, AMarkNamesOrdersCloseInPriceAndTime) {
    const double mark_time = 1'700'000'000;
    const std::vector<PlacedMark> marks = {{.type_id = 34, .price = 100, .time = mark_time, .is_buy = true}};
    auto at = [&](int64_t id, double price, double seconds_before, bool buy = true, int64_t type = 34) {
        BookOrder o = order(id, type, price, 1, buy);
        o.issued_seconds = mark_time - seconds_before;
        return o;
    };
    BookOrder text_issued = order(9, 34, 100.001, 1, true);
    text_issued.issued = "2023-11-14T22:13:20Z";   // the mark's own second
    BookOrder bad_text = order(10, 34, 100.0, 1, true);
    bad_text.issued = "soon";                       // reads as 0: long before the mark
    BookOrder text_wins = order(11, 34, 100.0, 1, true);
    text_wins.issued = "2023-11-14T22:13:20Z";
    // The issue text takes precedence over the number; with 1 as its time this order would be far
    // too early to match.
    text_wins.issued_seconds = 1;
    const std::vector<BookOrder> orders = {
        at(1, 100.004, 100),          // own
        at(2, 100.004, 200),          // issued too early
        at(3, 100.006, 100),          // priced too far off
        at(4, 100.0, -500),           // issued after the mark: own
        at(5, 100.0, 0, false),       // other side
        at(6, 100.0, 0, true, 35),    // other item
        at(7, 99.996, 180),           // at the edge of both: own
        text_issued, bad_text, text_wins,
    };
    const OrderIdSet got = own_orders_from_marks(orders, {42}, marks);
    // Id 42 was known beforehand and is kept without being in the order list; marks only ever add
    // ids to it.
    EXPECT_EQ(got, (OrderIdSet{42, 1, 4, 7, 9, 11}));
    EXPECT_EQ(own_orders_from_marks(orders, {42}, {}), (OrderIdSet{42}));
}

TEST(MedianF64, MiddleOfTheTotalOrder) {
    struct Case { std::vector<double> in; double want; };
    // An even count averages the two middle values, so 1, 2, 3, 4 gives 2.5, and an empty list
    // gives 0 rather than failing.
    const Case cases[] = {
        {{3, 1, 2}, 2},
        {{4, 1, 3, 2}, 2.5},
        {{}, 0},
        {{-0.0, 0.0, 5}, 0.0},
        {{7}, 7},
    };
    for (const auto& c : cases) EXPECT_EQ(median_f64(c.in), c.want) << ::testing::PrintToString(c.in);
}

HistoryDay day(std::string date, double average, double volume, double highest, double lowest) {
    return {.date = std::move(date), .average = average, .volume = volume, .highest = highest, .lowest = lowest};
}

TEST(HistoryStats, FoldsTheWindowAndTheLastWeek) {
    const std::vector<HistoryDay> days = {
        day("2024-02-01", 500, 1000, 600, 400),   // before the window
        day("2024-03-01", 100, 10, 110, 90),      // 30 days before: inside
        day("2024-03-20", 100, 30, 120, 100),     // at its low: all into buy orders (r 1)
        day("2024-03-25", 120, 20, 120, 80),      // at its high: r 0
        day("2024-03-28", 140, 0, 150, 130),      // no volume: no share
        day("2024-03-30", 100, 40, 100, 100),     // high equals low: no share
    };
    // Thirty days back from 31 March is 1 March, and that day still counts, which leaves five of
    // the six days.
    const auto s = history_stats(days, 30, "2024-03-31");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->days, 5);
    // The total volume is 10 + 30 + 20 + 0 + 40 = 100, divided by the window's length and not by
    // the five days present.
    EXPECT_DOUBLE_EQ(s->daily_volume, 100.0 / 30);
    // Each day's average is weighted by its volume: 10,400 / 100 = 104. The plain mean of the
    // averages is 112, and the trend is built on that one.
    EXPECT_DOUBLE_EQ(s->vwap, (1000.0 + 3000 + 2400 + 0 + 4000) / 100);
    EXPECT_DOUBLE_EQ(s->median_high, 120);
    EXPECT_DOUBLE_EQ(s->median_low, 100);
    // Mean of the window 112, of the week (25th on) 120.
    EXPECT_DOUBLE_EQ(s->week_vwap, (2400.0 + 4000) / 60);
    // Both means are unweighted: (120 + 140 + 100) / 3 = 120 for the week against 560 / 5 = 112
    // for the window, a rise of about 7.1 %.
    EXPECT_DOUBLE_EQ(s->trend_pct, (120.0 - 112) / 112 * 100);
    // r: 0.5 (10 units), 1 (30), 0 (20).
    EXPECT_DOUBLE_EQ(s->buy_share, (5.0 + 30) / 60);
}

TEST(HistoryStats, EdgesOfTheWindowAndTheShare) {
    EXPECT_FALSE(history_stats({}, 30, "2024-03-31"));
    const std::vector<HistoryDay> old = {day("2024-01-01", 1, 1, 1, 1)};
    // A list whose days all fall before the window gives no result, the same as an empty list.
    EXPECT_FALSE(history_stats(old, 30, "2024-03-31"));

    // No day in the last week; the flat days give the neutral share.
    const std::vector<HistoryDay> flat = {day("2024-03-10", 50, 0, 50, 50), day("2024-03-11", 0, 0, 0, 0)};
    const auto s = history_stats(flat, 30, "2024-03-31");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->trend_pct, 0);
    EXPECT_EQ(s->week_vwap, 0);
    EXPECT_EQ(s->buy_share, 0.5);
    EXPECT_EQ(s->vwap, 0);   // volume taken as at least 1

    // A week without volume takes its plain mean; one-sided days clamp the share.
    const std::vector<HistoryDay> quiet = {day("2024-03-29", 10, 0, 12, 8), day("2024-03-30", 30, 0, 30, 20),
                                           day("2024-03-01", 20, 5, 20, 10)};
    const auto q = history_stats(quiet, 30, "2024-03-31");
    ASSERT_TRUE(q);
    EXPECT_DOUBLE_EQ(q->week_vwap, 20);
    // Only 1 March has volume, and it closed at its high, so the raw share is 0 and is lifted to
    // the floor of 0.05. The trend is 0 because week and window both average 20.
    EXPECT_DOUBLE_EQ(q->buy_share, 0.05);
    EXPECT_DOUBLE_EQ(q->trend_pct, 0);
    // Days after today count too.
    const std::vector<HistoryDay> ahead = {day("2024-04-02", 10, 3, 11, 9)};
    EXPECT_EQ(history_stats(ahead, 30, "2024-03-31")->days, 1);
}

TEST(HistoryStats, TwentyDaysOfHistoryStillDivideByThirty) {
    std::vector<HistoryDay> days;
    // The offset of 10 gives 11 to 30 March, which keeps the day at two digits and every date
    // inside the window.
    for (int d = 1; d <= 20; ++d) days.push_back(day("2024-03-" + std::to_string(d + 10), 10, 6, 11, 9));
    const auto s = history_stats(days, 30, "2024-03-31");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->days, 20);
    EXPECT_DOUBLE_EQ(s->daily_volume, 120.0 / 30);
}

}  // namespace
}  // namespace vantrel::domain::trade
