#include "domain/trade/haul_row.hpp"

#include "domain/trade/price_step.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain::trade {

namespace {

// A quotient whose divisor is not above 0 counts as nothing.
double share_of(double part, double whole) { return whole > 0 ? part / whole : 0; }

// One step under the lowest ask, but never above the 30-day average: the
// highest price on the game's price grid that is not above it. The steps come
// in whole cents already.
double listing_price(double lowest_ask, double average) {
    double p = std::max(best_price_step(lowest_ask, StepDirection::Down), 0.01);
    if (average > 0 && p > average) {
        const double below = best_price_step(average, StepDirection::Down);
        const double back_up = best_price_step(below, StepDirection::Up);
        p = std::max(back_up <= average + 0.000000001 ? back_up : below, 0.01);
    }
    return p;
}

}  // namespace

std::optional<HaulRow> score_haul_row(const HaulItem& item, const HaulTerms& terms) {
    if (item.buy_price <= 0 || item.daily_units <= 0 || item.on_sale_there <= 0) return std::nullopt;
    const double keep = 1 - terms.sales_tax_pct / 100;
    const double to_bid = keep * item.best_bid;

    HaulRow row;
    if (item.lowest_ask > 0) {
        const double p = listing_price(item.lowest_ask, item.average_price);
        const double listed = (keep - terms.broker_pct / 100) * p;
        row.listed = item.best_bid <= 0 || listed > to_bid;
        row.sell_price = row.listed ? p : item.best_bid;
        row.profit_per_unit = row.listed ? listed : to_bid;
    } else if (item.best_bid > 0) {
        row.sell_price = item.best_bid;
        row.profit_per_unit = to_bid;
    } else {
        return std::nullopt;
    }

    row.courier_per_unit = std::max(share_of(item.unit_volume, terms.load_m3), share_of(item.buy_price, terms.collateral)) *
                           std::max(terms.jumps, 0) * terms.per_jump;
    const double cost = item.buy_price + row.courier_per_unit;
    if (cost <= 0) return std::nullopt;
    row.profit_per_unit -= cost;
    if (row.profit_per_unit <= 0) return std::nullopt;
    row.return_fraction = row.profit_per_unit / cost;
    if (row.return_fraction < terms.min_return) return std::nullopt;

    // A twentieth of what the other hub has on sale, at least one unit and never
    // more than it has, capped at the share of what sells here in a day.
    const double units = std::floor(std::min({item.on_sale_there, std::max(0.05 * item.on_sale_there, 1.0),
                                              item.daily_units * terms.share}));
    if (!(units >= 1)) return std::nullopt;
    row.buy_price = item.buy_price;
    row.units = units;
    row.profit = units * row.profit_per_unit;
    row.volume = item.unit_volume * units;
    return row;
}

}  // namespace vantrel::domain::trade
