/*
 * Decides for one item whether to put up a buy order, at what price and for how many units.
 * Competing orders at the hub give the prices one step past the best, from which margin and
 * comparison with past cost follow; history adds the expected daily units and the order size. Only
 * then are the figures checked for problems and turned into a status and a sentence. A separate
 * sort arranges finished rows by that status and by daily profit.
 */
#include "domain/trade/staple_row.hpp"

#include "base/ascii.hpp"
#include "base/number_text.hpp"
#include "domain/planetary/pi_numbers.hpp"
#include "domain/trade/price_step.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain::trade {

namespace {

struct Competition {
    double best_bid = 0;
    double best_ask = 0;
    int64_t buyers = 0;
    int64_t sellers = 0;
};

Competition competition(const StapleInputs& in) {
    Competition c;
    for (const BookOrder& o : in.orders) {
        if (o.location_id != in.hub_station_id) continue;
        if (in.own_order_ids && in.own_order_ids->contains(o.order_id)) continue;
        if (o.is_buy_order) {
            ++c.buyers;
            if (o.price > c.best_bid) c.best_bid = o.price;
        } else {
            ++c.sellers;
            // A best ask of 0 means none seen yet, so the first sell order is taken whatever its
            // price.
            if (c.best_ask == 0 || o.price < c.best_ask) c.best_ask = o.price;
        }
    }
    return c;
}

// The least of the three limits; one that is not a number doesn't limit.
double least_of(std::initializer_list<double> values) {
    double out = std::numeric_limits<double>::infinity();
    for (double v : values)
        if (!std::isnan(v)) out = std::min(out, v);
    // Infinity left over means that no value limited anything, and that yields 0 rather than an
    // endless rate.
    return std::isinf(out) && out > 0 ? 0 : out;
}

// The order of the checks sets which reason is shown, since only the first hit is returned. A
// missing figure skips its check.
std::optional<std::string> first_problem(const Competition& c, const StapleRow& row) {
    if (c.best_bid <= 0 || c.best_ask <= 0) return std::string(kNoSpreadText);
    if (row.margin_pct && *row.margin_pct < kStapleMarginFloorPct) return margin_down_text(*row.margin_pct);
    if (row.vs_paid_pct && std::fabs(*row.vs_paid_pct) > kStaplePaidBandPct)
        return fmt::format("Buy price {} {:.0f}% vs. what you've paid.", *row.vs_paid_pct > 0 ? "up" : "down",
                           std::fabs(*row.vs_paid_pct));
    if (row.trend_pct && *row.trend_pct <= kStapleFallingTrendPct)
        return fmt::format("Price falling ({:.0f}% this week).", *row.trend_pct);
    return std::nullopt;
}

int status_rank(std::string_view status) {
    if (status == kStapleDue) return 0;
    if (status == kStapleBuying) return 1;
    return 2;
}

}  // namespace

std::string margin_down_text(double margin_pct) {
    return fmt::format("Margin down to {:.1f}% (needs {:.0f}%).", margin_pct, kStapleMarginFloorPct);
}

StapleRow staple_row(const StapleInputs& in) {
    StapleRow row;
    row.ledger = in.ledger;
    row.name = in.name;
    row.type_id = in.type_id;
    row.own_units = in.own_units;

    const Competition c = competition(in);
    if (c.best_bid > 0) row.buy_price = best_price_step(c.best_bid, StepDirection::Up);
    if (c.best_ask > 0) row.sell_price = best_price_step(c.best_ask, StepDirection::Down);

    std::optional<double> profit_per_unit;
    if (row.buy_price && row.sell_price) {
        const double b = in.broker_pct / 100;
        const double t = in.sales_tax_pct / 100;
        const double cost = (1 + b) * *row.buy_price;
        // Broker fee falls on both sides, sales tax on the sale only. Buying at 100 and selling at
        // 120 with 1% broker and 4% tax costs 101, brings in 114 and leaves 13, a margin of about
        // 12.9%.
        profit_per_unit = (1 - b - t) * *row.sell_price - cost;
        row.margin_pct = *profit_per_unit / cost * 100;
    }
    if (in.ledger && in.ledger->has_cost && in.ledger->average_cost != 0 && row.buy_price) {
        const double paid = in.ledger->average_cost;
        row.vs_paid_pct = (*row.buy_price - paid) / paid * 100;
    }

    double daily = 0;
    if (in.history) {
        daily = in.history->daily_volume;
        const double w = in.history->buy_share;
        // The player's own order joins each queue, hence the +1. With 100 units a day, a volume
        // share of 0.5, a buy share of 0.6, 2 buyers and 3 sellers, the limits are 50, 20 and 10,
        // so 10 units a day.
        row.units_per_day = least_of({in.volume_share * daily, w * daily / static_cast<double>(c.buyers + 1),
                                      (1 - w) * daily / static_cast<double>(c.sellers + 1)});
        row.trend_pct = in.history->trend_pct;
    }
    if (profit_per_unit && in.history) row.isk_per_day = *profit_per_unit * row.units_per_day;

    if (row.buy_price && in.history) {
        int64_t days = in.days_of_stock;
        // The trend is set whenever history is present, so reading it here is valid. A stock of 3
        // days becomes 2 at -5% or lower and 4 at +5% or higher, never less than 1.
        if (*row.trend_pct <= -5) days = std::max<int64_t>(days - 1, 1);
        if (*row.trend_pct >= 5) ++days;
        int64_t units = std::max<int64_t>(saturating_i64(std::ceil(static_cast<double>(days) * row.units_per_day)), 1);
        // Caps the order at the volume share of one day's trade, but never below one unit: 3 days
        // at 10 units ask for 30, which a cap of 50 leaves alone.
        if (daily != 0) units = std::min(units, saturating_i64(std::max(1.0, in.volume_share * daily)));
        row.units = units;
    }

    // Reads the margin, paid and trend fields, so it has to run after they are filled.
    const auto problem = first_problem(c, row);
    // An open buy order outranks any problem: the row stays "buying" and the problem is only
    // appended as a warning.
    if (row.own_units > 0) {
        row.status = kStapleBuying;
        row.reason = fmt::format("Buy order up for {} unit{}.", format_int_grouped(row.own_units),
                                 row.own_units == 1 ? "" : "s");
        if (problem) {
            std::string lowered = *problem;
            lowered[0] = ascii_lower(lowered[0]);
            row.reason += " Careful: " + lowered + " Consider cancelling.";
        }
    } else if (problem) {
        row.status = kStaplePaused;
        row.reason = *problem;
    } else if (row.units >= 1) {
        row.status = kStapleDue;
        row.reason = kSameDealText;
    } else {
        // Reached when there is no history: the units then stay 0 although both sides of the book
        // have orders.
        row.status = kStaplePaused;
        row.reason = kNoStapleHistoryText;
    }
    return row;
}

void order_staple_rows(std::vector<StapleRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const StapleRow& a, const StapleRow& b) {
        const int ra = status_rank(a.status), rb = status_rank(b.status);
        if (ra != rb) return ra < rb;
        // The arguments are swapped to sort the higher daily profit first.
        return total_less(b.isk_per_day, a.isk_per_day);
    });
}

}  // namespace vantrel::domain::trade
