/*
 * Sizes flip candidates into buy orders under the player's limits, drops those that fail a filter
 * and ranks the rest. sanitize_flip_filters belongs first, because sizing and filtering use the
 * numbers as they come. Sizing precedes the tests, since the daily ISK floor and the ranking need
 * its result.
 */
#include "domain/trade/flip_filters.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

// Infinities count as not finite too: an "inf" typed into the bar must not
// survive as the upper limit and hide every row.
double held(double value, double low, double high) {
    if (!std::isfinite(value)) return low;
    return std::clamp(value, low, high);
}

int64_t saturated_units(double value) {
    if (std::isnan(value)) return 0;
    // Casting a double outside the 64-bit range is undefined, and 9.2e18 lies just under 2^63.
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

bool junk_category(const std::optional<std::string>& category) {
    // An unknown category is not junk, yet it does fail a chosen `cat` in filter_flip_rows.
    if (!category) return false;
    for (std::string_view junk : {"SKINs", "Apparel", "Blueprint", "Celestial", "Expert Systems", "Ancient Relics",
                                  "Personalization", "Special Edition Assets"})
        if (*category == junk) return true;
    return false;
}

}  // namespace

FlipFilters sanitize_flip_filters(FlipFilters f) {
    f.cat = truncate_chars(f.cat, 100);
    f.min_margin = held(f.min_margin, -1000, 1000);
    f.max_margin = held(f.max_margin, 0, 1000);
    f.min_vol = held(f.min_vol, 0, 1e12);
    f.max_price = held(f.max_price, 0, 1e9);
    f.share = held(f.share, 0, 100);
    f.min_day = held(f.min_day, -1e9, 1e9);
    f.stock_days = held(f.stock_days, 1, 365);
    f.wallet_cap = held(f.wallet_cap, 0, 100);
    return f;
}

// Takes the smallest of three daily amounts, stretches it over the stock days, then caps it. Share
// 10, volume 100, buy fraction 0.5, 4 buy and 9 sell orders give 10, 10 and 5; at 5 a day, 3 days
// and a flat trend make 15 units.
FlipRow size_flip_order(const FlipCandidate& c, const FlipFilters& f, bool wallet_known, double wallet) {
    FlipRow row{.candidate = c};
    const double d = c.volume_per_day;
    const double g = c.buy_fraction;
    bool any = false;
    double per_day = 0;
    for (double term : {f.share / 100 * d, g * d / (static_cast<double>(c.buy_orders) + 1),
                        (1 - g) * d / (static_cast<double>(c.sell_orders) + 1)}) {
        // std::min with a NaN depends on argument order, so such terms are left out; `any` marks
        // the first usable one.
        if (std::isnan(term)) continue;
        per_day = any ? std::min(per_day, term) : term;
        any = true;
    }
    row.your_per_day = per_day;

    double days = f.stock_days;
    // Stock a day less when the price falls by 5 % or more, though never under one day, and a day
    // more when it rises as much.
    if (c.trend_pct <= -5)
        days = std::max(days - 1, 1.0);
    else if (c.trend_pct >= 5)
        days += 1;
    const double wanted = std::ceil(days * per_day);
    int64_t units = std::isnan(wanted) ? 0 : std::max<int64_t>(saturated_units(wanted), 1);
    // At most half a day's volume, but a slow item may still have one unit.
    if (d != 0) units = std::min(units, saturated_units(std::floor(std::max(0.5 * d, 1.0))));
    // 10 % of a 1,000,000 wallet at 30,000 each allows 3 units. The cap may reach 0;
    // filter_flip_rows still keeps such a row.
    if (wallet_known && wallet > 0 && f.wallet_cap > 0 && c.buy_at > 0)
        units = std::min(units, saturated_units(std::floor(wallet * f.wallet_cap / 100 / c.buy_at)));
    if (units < 1) units = 0;
    row.units = units;
    // Uses the daily rate, not `units`, so the wallet cap does not move a row in the ranking.
    row.isk_per_day = per_day * c.profit_per_unit;
    row.capital = c.buy_at * static_cast<double>(units);
    row.profit_total = c.profit_per_unit * static_cast<double>(units);
    return row;
}

std::vector<FlipRow> filter_flip_rows(const std::vector<FlipCandidate>& candidates, const FlipFilters& f,
                                      bool wallet_known, double wallet, const std::set<int64_t>& bought,
                                      std::string_view search) {
    const std::string needle = ascii_lower(trim_white_space(search));
    std::vector<FlipRow> out;
    for (const auto& c : candidates) {
        FlipRow row = size_flip_order(c, f, wallet_known, wallet);
        if (c.margin_pct < f.min_margin) continue;
        if (f.max_margin > 0 && c.margin_pct > f.max_margin) continue;
        if (f.hide_junk && junk_category(c.category)) continue;
        if (f.hide_falling && c.trend_pct < -10) continue;
        if (f.hide_mine && bought.contains(c.type_id)) continue;
        if (f.min_vol > c.volume_per_day) continue;
        // The filter is in millions: 2 lets prices through up to 2,000,000.
        if (f.max_price > 0 && c.buy_at > f.max_price * 1e6) continue;
        if (f.min_day * 1e6 > row.isk_per_day) continue;
        if (f.hide_bait && c.bait) continue;
        if (!f.cat.empty() && (!c.category || *c.category != f.cat)) continue;
        if (!needle.empty() && ascii_lower(c.name).find(needle) == std::string::npos) continue;
        out.push_back(std::move(row));
    }
    // std::strong_order ranks even NaN consistently; a plain comparison would not, and sorting
    // with it would be undefined.
    std::stable_sort(out.begin(), out.end(), [](const FlipRow& a, const FlipRow& b) {
        return std::strong_order(a.isk_per_day, b.isk_per_day) > 0;
    });
    return out;
}

}  // namespace vantrel::domain
