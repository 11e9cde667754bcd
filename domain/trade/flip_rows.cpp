/*
 * Prices one item's book against its trading history. For a flip, the bid and ask are first pulled
 * toward what the item really trades at, then stepped, charged with fees and turned into a daily
 * profit. For deals, two passes over the sell orders share one budget of units: resale into the
 * best bid first, relisting second. Both give an empty result when the history is too thin.
 */
#include "domain/trade/flip_rows.hpp"

#include "domain/trade/price_step.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace {

// Both rates come off the same price and do not compound: 3 and 5 percent leave 92 of 100.
double after_sale(double price, const TradingFees& fees) {
    return price * (1 - (fees.broker_pct + fees.sales_tax_pct) / 100);
}
double with_broker(double price, const TradingFees& fees) { return price * (1 + fees.broker_pct / 100); }

int64_t whole_units(double units) {
    // Written negated so that NaN also becomes 1.
    if (!(units >= 1)) return 1;
    // The 64-bit maximum rounds up to 2^63 as a double, hence >= rather than >.
    if (units >= static_cast<double>(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(units);
}

}  // namespace

// Both tests must hold: 12 against 6 is bait, while 30 against 22 is not, being 8 points apart but
// under 1.5 times.
bool looks_like_bait(double book_margin_pct, double margin_pct) {
    return book_margin_pct - margin_pct > 5 && book_margin_pct > 1.5 * margin_pct;
}

std::optional<FlipCandidate> flip_candidate_row(const trade::TypeBook& book, const trade::HistoryStats& stats,
                                                const TradingFees& fees, double share, std::string name,
                                                std::optional<std::string> category) {
    const double v = stats.daily_volume;
    if (!(v > 0) || stats.days < kFlipLeastDays) return std::nullopt;

    // The raw book's margin only feeds the bait test and the row; it never decides whether there
    // is a row.
    const double book_buy = best_price_step(book.best_buy, StepDirection::Up);
    const double book_sell = best_price_step(book.lowest_sell, StepDirection::Down);
    const double book_margin = (after_sale(book_sell, fees) - with_broker(book_buy, fees)) / with_broker(book_buy, fees) * 100;

    // A bid far under what the item trades at, or an ask far over it, is not
    // what the next order meets.
    const double low = std::min(stats.median_low, stats.vwap);
    // With a usual low of 100, a bid of 95 stands, while one of 80 is replaced by 100.
    const double buy_ref = book.best_buy >= 0.9 * low ? book.best_buy : low;
    const double high = std::max(stats.median_high, stats.vwap);
    const double sell_ref = std::min(book.lowest_sell, high);
    // The references can cross though the book does not: bid 50, ask 90 and usual low 100 give 100
    // against 90.
    if (!(buy_ref < sell_ref)) return std::nullopt;

    FlipCandidate row;
    row.buy_at = best_price_step(buy_ref, StepDirection::Up);
    row.sell_at = best_price_step(sell_ref, StepDirection::Down);
    const double cost = with_broker(row.buy_at, fees);
    row.profit_per_unit = after_sale(row.sell_at, fees) - cost;
    // Checked again after stepping and fees, since a narrow gap can vanish in them.
    if (!(row.profit_per_unit > 0)) return std::nullopt;

    const double g = stats.buy_share;
    // The added 1 counts the player's own order and keeps the divisor above zero on an empty side.
    // `share` is a fraction here, while size_flip_order takes a percentage.
    row.units_per_day = std::min({share * v, g * v / (book.buy_orders + 1.0), (1 - g) * v / (book.sell_orders + 1.0)});
    row.name = std::move(name);
    row.category = std::move(category);
    row.type_id = book.type_id;
    row.margin_pct = row.profit_per_unit / cost * 100;
    row.book_margin_pct = book_margin;
    row.volume_per_day = v;
    row.profit_per_day = row.profit_per_unit * row.units_per_day;
    row.trend_pct = stats.trend_pct;
    row.buy_fraction = g;
    row.buy_orders = static_cast<uint32_t>(std::max(book.buy_orders, 0));
    row.sell_orders = static_cast<uint32_t>(std::max(book.sell_orders, 0));
    row.bait = looks_like_bait(book_margin, row.margin_pct);
    return row;
}

// Needs book.sells cheapest first, because both buying loops stop at the first price that is too
// high.
std::vector<Deal> deal_rows(const trade::TypeBook& book, const trade::HistoryStats& stats, const TradingFees& fees,
                            const std::string& name, double discount_pct, double factor_days) {
    const double v = stats.daily_volume;
    std::vector<Deal> deals;
    if (!(v >= 2) || stats.days < kDealLeastDays || book.sells.empty()) return deals;
    const int64_t budget = whole_units(factor_days * v);

    auto deal = [&](std::string_view kind, double price, int64_t units, double resell, double profit, double reference) {
        deals.push_back({name, std::string(kind), book.type_id, price, units, resell, profit, v, reference});
    };

    // Bought from the cheapest sellers and sold at once into the best bid.
    const double instant_net = (1 - fees.sales_tax_pct / 100) * book.best_buy;
    // The best bid cannot take more than its volume; a volume under 1 sets no limit beyond the
    // budget.
    int64_t left = book.best_buy_volume < 1 ? budget : std::min(book.best_buy_volume, budget);
    int64_t instant_units = 0;
    for (const auto& [price, volume] : book.sells) {
        if (!(price < instant_net) || left <= 0) break;
        const int64_t units = std::min(volume, left);
        deal(kInstantDeal, price, units, book.best_buy, instant_net - price, stats.vwap);
        left -= units;
        instant_units += units;
    }
    // Marks where the instant deals end, as the second pass appends to the same vector.
    const size_t instant_count = deals.size();

    // Bought well under the fair price and relisted a step under the next seller.
    const double fair = stats.week_vwap != 0 && stats.week_vwap < stats.vwap ? stats.week_vwap : stats.vwap;
    // The week's average replaces the longer one only when lower: 90 against 100 with a 20 %
    // discount gives 72.
    const double threshold = (1 - discount_pct / 100) * fair;
    double cheap_units = 0;
    std::optional<double> next_seller;
    for (const auto& [price, volume] : book.sells) {
        if (price < threshold)
            cheap_units += static_cast<double>(volume);
        else if (!next_seller)
            next_seller = price;
    }
    // That many cheap units say the fair price is behind the market, not that they are cheap.
    if (cheap_units > v) return deals;
    // Never relists above the fair price: a next seller at 95 with fair 90 starts the step from
    // 90.
    const double relist = best_price_step(next_seller ? std::min(*next_seller, fair) : fair, StepDirection::Down);
    const double relist_net = after_sale(relist, fees);
    left = budget - instant_units;
    for (const auto& [price, volume] : book.sells) {
        if (!(price < threshold) || left < 1) break;
        // Orders are matched by price, so one already used for an instant deal is not offered
        // twice, even if units remain. The iterators are taken anew each round because adding a
        // deal may move the vector.
        const bool taken = std::any_of(deals.begin(), deals.begin() + static_cast<std::ptrdiff_t>(instant_count),
                                       [&](const Deal& d) { return d.price == price; });
        if (taken || !(relist_net > price)) continue;
        const int64_t units = std::min(volume, left);
        deal(kUnderpricedDeal, price, units, relist, relist_net - price, fair);
        left -= units;
    }
    return deals;
}

}  // namespace vantrel::domain
