/*
 * Pins how flip filters are held within limits, how an order is sized and which rows a list shows.
 * A candidate carries market facts; sizing turns it into a row with units, capital and ISK per
 * day, and filtering drops and ranks rows. Sizing and filtering read the same filters, and the
 * tests lean on their default values, so a changed default can shift the expected units and ids.
 */
#include "domain/trade/flip_filters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

// The counts of buy and sell orders stay at their defaults, so a test that wants competition sets
// them itself.
FlipCandidate candidate(int64_t type_id, double volume, double ppu) {
    FlipCandidate c;
    c.name = "Item " + std::to_string(type_id);
    c.category = "Module";
    c.type_id = type_id;
    c.buy_at = 1000;
    c.sell_at = 1200;
    c.profit_per_unit = ppu;
    c.margin_pct = 10;
    c.volume_per_day = volume;
    c.buy_fraction = 0.5;
    return c;
}

TEST(FlipFilters, SanitizeHoldsEveryNumberAndTakesTheLowerLimitForNonFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FlipFilters f;
    f.stock_days = 0;
    f.wallet_cap = 250;
    // NaN and both infinities go to the lower limit. A plain clamp would not do: it hands NaN back
    // and takes +inf to the upper limit.
    f.share = nan;
    f.min_margin = inf;
    f.max_margin = -inf;
    f.min_day = 5e9;
    f.cat = std::string(150, 'x');
    const FlipFilters s = sanitize_flip_filters(f);
    EXPECT_EQ(s.stock_days, 1);
    EXPECT_EQ(s.wallet_cap, 100);
    EXPECT_EQ(s.share, 0);
    EXPECT_EQ(s.min_margin, -1000);
    EXPECT_EQ(s.max_margin, 0);
    EXPECT_EQ(s.min_day, 1e9);
    EXPECT_EQ(s.cat, std::string(100, 'x'));
    f = {};
    f.stock_days = 400;
    EXPECT_EQ(sanitize_flip_filters(f).stock_days, 365);
    // The defaults lie within the limits, so they come back unchanged.
    EXPECT_EQ(sanitize_flip_filters(FlipFilters{}), FlipFilters{});
}

// The three terms are 10 % of 100, 50 / (4 + 1) and 50 / (9 + 1): each side's half of the volume
// is split among its orders and yours. The trend then picks the days of stock, and a known wallet
// may cut the units.
TEST(FlipFilters, SizingFollowsTrendVolumeAndWallet) {
    // d = 100, g = 0.5, 4 buy and 9 sell orders: min(10, 10, 5) = 5 a day.
    FlipCandidate c = candidate(1, 100, 10);
    c.buy_orders = 4;
    c.sell_orders = 9;
    struct Case { double trend; bool wallet_known; double wallet; double buy_at; int64_t units; };
    const Case cases[] = {
        {-6, false, 0, 1000, 10},          // 2 days × 5
        {0, false, 0, 1000, 15},
        {6, false, 0, 1000, 20},           // 4 days × 5
        {0, true, 10'000'000, 300'000, 3}, // 10 % of 10M at 300k
        {0, true, 100'000'000, 30'000'000, 0},
        {0, true, 0, 1000, 15},            // a wallet of 0 caps nothing
    };
    // Both varied fields are set again for each case, so none inherits from the one before.
    for (const auto& k : cases) {
        c.trend_pct = k.trend;
        c.buy_at = k.buy_at;
        const FlipRow row = size_flip_order(c, FlipFilters{}, k.wallet_known, k.wallet);
        EXPECT_DOUBLE_EQ(row.your_per_day, 5) << k.trend;
        EXPECT_EQ(row.units, k.units) << k.trend << " " << k.wallet;
        // 5 a day at 10 profit each. This does not depend on the units, so it stays 50 even where
        // the wallet allows none.
        EXPECT_DOUBLE_EQ(row.isk_per_day, 50);
        EXPECT_DOUBLE_EQ(row.capital, k.buy_at * static_cast<double>(k.units));
        EXPECT_DOUBLE_EQ(row.profit_total, 10.0 * static_cast<double>(k.units));
    }
    // Half a day of the whole market at most.
    FlipCandidate thin = candidate(2, 3, 10);
    // With a share of 100 % the rate is min(3, 1.5, 1.5) = 1.5 a day, and 30 days of it would be
    // 45. The cap of 3 / 2 = 1.5 leaves 1 whole unit.
    FlipFilters f;
    f.share = 100;
    f.stock_days = 30;
    EXPECT_EQ(size_flip_order(thin, f, false, 0).units, 1);
}

TEST(FlipFilters, EachRuleDropsItsRowAndTheRestRankByIskPerDay) {
    // Volume 1000 with no competition: 100 a day (share 10 %); 1M a day at 10k profit a unit.
    std::vector<FlipCandidate> all;
    auto add = [&](int64_t id, auto change) {
        FlipCandidate c = candidate(id, 1000, 10'000);
        change(c);
        all.push_back(c);
    };
    add(1, [](FlipCandidate&) {});
    add(2, [](FlipCandidate& c) { c.margin_pct = 4; });
    add(3, [](FlipCandidate& c) { c.margin_pct = 41; });
    add(4, [](FlipCandidate& c) { c.category = "SKINs"; });
    add(5, [](FlipCandidate& c) { c.trend_pct = -11; });
    add(6, [](FlipCandidate&) {});                                   // bought
    add(7, [](FlipCandidate& c) { c.volume_per_day = 24; });
    add(8, [](FlipCandidate& c) { c.profit_per_unit = 4000; });      // 0.4M a day
    add(9, [](FlipCandidate& c) { c.bait = true; });
    add(10, [](FlipCandidate& c) { c.profit_per_unit = 20'000; c.name = "Big Thing"; });
    add(11, [](FlipCandidate& c) { c.profit_per_unit = 20'000; c.name = "big other"; });
    // A missing category does not count as junk: 12 stays in the default list and falls out only
    // under a category filter.
    add(12, [](FlipCandidate& c) { c.category.reset(); });

    auto ids = [](const std::vector<FlipRow>& rows) {
        std::vector<int64_t> out;
        for (const auto& r : rows) out.push_back(r.candidate.type_id);
        return out;
    };
    const std::set<int64_t> bought{6};
    // 10 and 11 make 2M a day, 1 and 12 make 1M. Rows that tie come out here in the order they
    // were added.
    EXPECT_EQ(ids(filter_flip_rows(all, FlipFilters{}, false, 0, bought, "")),
              (std::vector<int64_t>{10, 11, 1, 12}));
    // The search text is trimmed and matched without regard to case.
    EXPECT_EQ(ids(filter_flip_rows(all, FlipFilters{}, false, 0, bought, "  BIG ")), (std::vector<int64_t>{10, 11}));

    // A max_margin of 0 means no upper limit, so the 41 % row passes. With hide_mine off, id 6
    // comes back although it is still in the bought set.
    FlipFilters open{.min_margin = -1000, .max_margin = 0, .min_vol = 0, .min_day = -1e9, .hide_bait = false,
                     .hide_junk = false, .hide_falling = false, .hide_mine = false};
    EXPECT_EQ(filter_flip_rows(all, open, false, 0, bought, "").size(), all.size());
    open.cat = "Module";
    EXPECT_EQ(filter_flip_rows(all, open, false, 0, bought, "").size(), all.size() - 2);  // SKINs and none
    open.cat.clear();
    // The limit is in millions of ISK. The candidates buy at 1,000, so none is left.
    open.max_price = 0.0009;  // 900 ISK
    EXPECT_TRUE(filter_flip_rows(all, open, false, 0, bought, "").empty());
}

}  // namespace
}  // namespace vantrel::domain
