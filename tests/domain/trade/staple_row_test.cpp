/*
 * Tests staple_row, which turns one item's orders, history and past costs into a row saying
 * whether to put up a buy order, at what price and for how many units. Prices come from the
 * competing orders at the hub, then fees give the margin, and problems found on the way pause the
 * row with a reason. Units already on order change the status to buying. order_staple_rows then
 * sorts finished rows for display.
 */
#include "domain/trade/staple_row.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::trade {
namespace {

constexpr int64_t kHub = 60003760;

BookOrder order(int64_t id, double price, bool buy, int64_t location = kHub) {
    return {.order_id = id, .type_id = 34, .price = price, .volume_remain = 10, .location_id = location,
            .is_buy_order = buy};
}

// Sets just the three figures these tests vary; the other history fields keep their defaults.
HistoryStats history(double daily, double buy_share, double trend) {
    return {.daily_volume = daily, .trend_pct = trend, .buy_share = buy_share};
}

// Best bid 1,000.00 and best ask 1,100.00 at the hub, broker 3 %, tax 7.5 %.
StapleInputs spread_inputs(const std::vector<BookOrder>& orders, const OrderIdSet& own) {
    // The inputs hold the address of the own-order set, so the caller must keep that set alive for
    // as long as it uses them.
    return {.type_id = 34, .name = "Tritanium", .orders = orders, .own_order_ids = &own,
            .history = history(1000, 0.5, 0), .broker_pct = 3, .sales_tax_pct = 7.5, .hub_station_id = kHub};
}

TEST(StapleRow, MarginPricesAndStatusOfTheWorkedExample) {
    // Order 3 bids more but at another location, and order 4 bids more but is the player's own, so
    // 1,000 remains the bid to beat.
    const std::vector<BookOrder> orders = {order(1, 1000, true), order(2, 1100, false), order(3, 1200, true, 1),
                                           order(4, 1020, true)};
    const OrderIdSet own = {4};   // the player's own bid is no competition
    StapleInputs in = spread_inputs(orders, own);

    const StapleRow paused = staple_row(in);
    // One price step above the best bid, and below it one step under the best ask.
    EXPECT_DOUBLE_EQ(*paused.buy_price, 1001.00);
    EXPECT_DOUBLE_EQ(*paused.sell_price, 1099.00);
    // Buying costs 1001 * 1.03 = 1031.03 with the broker fee. Selling brings 1099 * (1 - 0.03 -
    // 0.075) = 983.605, a loss of 47.425 per unit or about -4.6 %.
    EXPECT_NEAR(*paused.margin_pct, -47.425 / 1031.03 * 100, 1e-9);
    EXPECT_EQ(paused.status, "paused");
    EXPECT_EQ(paused.reason, "Margin down to -4.6% (needs 5%).");

    // With units already on order the same thin margin no longer pauses the row; it becomes a
    // warning added to the text.
    in.own_units = 2500;
    const StapleRow buying = staple_row(in);
    EXPECT_EQ(buying.status, "buying");
    EXPECT_EQ(buying.reason,
              "Buy order up for 2,500 units. Careful: margin down to -4.6% (needs 5%). Consider cancelling.");
    in.own_units = 1;
    // The first 25 characters end just after the full stop, so this checks the singular without
    // repeating the warning.
    EXPECT_EQ(staple_row(in).reason.substr(0, 25), "Buy order up for 1 unit. ");
}

TEST(StapleRow, ProblemsInTheirOrder) {
    // Best bid 100, best ask 200: a wide margin, so only the later problems apply.
    const std::vector<BookOrder> wide = {order(1, 100, true), order(2, 200, false)};
    const std::vector<BookOrder> no_asks = {order(1, 100, true)};
    const OrderIdSet none;
    // The buy price is one step over 100, so 100.10. Against an average cost of 80 that is up
    // about 25 %, against 95 only about 5 %, which is not held against it.
    TradeTypeSummary paid{.has_cost = true, .average_cost = 80};
    TradeTypeSummary close{.has_cost = true, .average_cost = 95};
    struct Case {
        const std::vector<BookOrder>* orders;
        std::optional<TradeTypeSummary> ledger;
        std::optional<HistoryStats> h;
        std::string status, reason;
    };
    // The two trend rows differ only in -12 and -9, so the limit for a falling price lies between
    // them. A row without a problem is due.
    const Case cases[] = {
        {&no_asks, std::nullopt, history(1000, 0.5, 0), "paused", "No competing orders on one side: no spread to trade."},
        {&wide, paid, history(1000, 0.5, 0), "paused", "Buy price up 25% vs. what you've paid."},
        {&wide, close, history(1000, 0.5, -12), "paused", "Price falling (-12% this week)."},
        {&wide, close, history(1000, 0.5, -9), "due", "Same deal as before: put a buy order up."},
        {&wide, std::nullopt, std::nullopt, "paused",
         "No market history in the last 30 days: nothing to size an order on."},
    };
    for (const Case& c : cases) {
        StapleInputs in{.type_id = 34, .name = "Tritanium", .ledger = c.ledger, .orders = *c.orders,
                        .own_order_ids = &none, .history = c.h, .broker_pct = 1, .sales_tax_pct = 2,
                        .hub_station_id = kHub};
        const StapleRow row = staple_row(in);
        EXPECT_EQ(row.status, c.status) << c.reason;
        EXPECT_EQ(row.reason, c.reason);
    }
}

TEST(StapleRow, SizesTheOrderFromTheDailyVolume) {
    // 4 competing bids and 9 competing asks: min(500, 100, 50) = 50 units a day.
    std::vector<BookOrder> orders;
    for (int i = 0; i < 4; ++i) orders.push_back(order(10 + i, 100, true));
    for (int i = 0; i < 9; ++i) orders.push_back(order(20 + i, 200, false));
    const OrderIdSet none;
    struct Case { HistoryStats h; double per_day; int64_t units; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The order covers three days of 50 units, so 150; a trend of 6 makes it four days and -6 two.
    // Fractions round up, so 0.05 a day still gives one unit.
    const Case cases[] = {
        {history(1000, 0.5, 0), 50, 150},
        {history(1000, 0.5, 6), 50, 200},     // rising: a day more
        {history(1000, 0.5, -6), 50, 100},    // falling: a day less
        {history(10, 0.5, 0), 0.5, 2},        // ceil(1.5), the cap of 5 not reached
        {history(1, 0.5, 0), 0.05, 1},        // the cap never goes below one unit
        {history(nan, 0.5, 0), 0, 1},         // no figure is a number: nothing a day, one unit
    };
    for (const Case& c : cases) {
        StapleInputs in{.type_id = 34, .name = "T", .orders = orders, .own_order_ids = &none, .history = c.h,
                        .hub_station_id = kHub};
        const StapleRow row = staple_row(in);
        EXPECT_DOUBLE_EQ(row.units_per_day, c.per_day) << c.h.daily_volume << " " << c.h.trend_pct;
        EXPECT_EQ(row.units, c.units) << c.h.daily_volume << " " << c.h.trend_pct;
    }
}

TEST(StapleRow, RowsSortDueThenBuyingThenTheRestByIskADay) {
    std::vector<StapleRow> rows = {
        {.name = "a", .status = "paused", .isk_per_day = 9}, {.name = "b", .status = "buying", .isk_per_day = 1},
        {.name = "c", .status = "due", .isk_per_day = 1},    {.name = "d", .status = "due", .isk_per_day = 5},
        {.name = "e", .status = "odd", .isk_per_day = 10},   {.name = "f", .status = "due", .isk_per_day = 1},
    };
    // Due rows come first by ISK a day, with c before f because ties keep their input order. An
    // unknown status ranks with paused, so e at 10 goes ahead of a at 9.
    order_staple_rows(rows);
    std::string names;
    for (const auto& r : rows) names += r.name;
    EXPECT_EQ(names, "dcfbea");
}

}  // namespace
}  // namespace vantrel::domain::trade
