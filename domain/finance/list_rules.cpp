/*
 * Filters, costs and summarises the plain rows behind the trade figures. Each public function
 * reads its input without changing it and returns a new container, so nothing is kept between
 * calls and they can run in any order. The vector filters keep the input order, which callers may
 * build on with a stable sort. The costing of sales is the one step where an earlier row affects a
 * later one, because sales draw down shared queues of lots.
 */
#include "domain/finance/list_rules.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

namespace vantrel::domain {

std::vector<DatedValue> drop_price_spikes(std::span<const DatedValue> rows) {
    std::vector<DatedValue> out;
    out.reserve(rows.size());
    for (size_t j = 0; j < rows.size(); ++j) {
        if (j > 0 && j + 1 < rows.size()) {
            const double a = rows[j - 1].value, b = rows[j + 1].value;
            const double lo = std::min(a, b), hi = std::max(a, b);
            // With neighbours 100 and 104, 104 is within 105, so they agree, and a 120 between
            // them exceeds 114.4 and is dropped. Two equal spikes in a row both stay, since each
            // has the other as a neighbour. The test on lo keeps zero or negative neighbours from
            // counting as agreement.
            if (lo > 0 && lo * 1.05 >= hi && rows[j].value > hi * 1.1) continue;
        }
        out.push_back(rows[j]);
    }
    return out;
}

std::vector<AcquisitionRow> positive_lots(std::span<const AcquisitionRow> rows) {
    std::vector<AcquisitionRow> out;
    for (const auto& r : rows)
        if (r.quantity > 0) out.push_back(r);
    return out;
}

namespace {

// What is left of one acquisition. The day is a view into the caller's row, so a Lot must not
// outlive the input.
struct Lot {
    std::string_view day;
    int64_t quantity = 0;
    double unit_cost = 0;
};

// Cuts a timestamp to YYYY-MM-DD, so lots and sales compare by day and text order is date order; a
// shorter text stays whole.
std::string_view day_of(std::string_view date) { return date.substr(0, 10); }

}  // namespace

// Example: a lot of 10 units for 50 costs 5 each. A first sale of 4 takes 4 at cost 20, and a
// second sale of 10 gets the remaining 6 at cost 30, with matched 6 of 10.
std::vector<SaleCost> match_sale_costs(std::span<const SaleToCost> sales, std::span<const AcquisitionRow> lots) {
    std::unordered_map<int64_t, std::deque<Lot>> queues;
    // Skipping quantities of 0 or less also protects the division that gives the unit cost.
    for (const auto& lot : lots)
        if (lot.quantity > 0)
            queues[lot.type_id].push_back(
                {day_of(lot.date), lot.quantity, lot.amount / static_cast<double>(lot.quantity)});

    std::vector<SaleCost> out;
    out.reserve(sales.size());
    for (const auto& sale : sales) {
        SaleCost c;
        auto it = queues.find(sale.type_id);
        int64_t q = sale.quantity;
        if (it != queues.end() && q > 0) {
            auto& queue = it->second;
            const std::string_view sale_day = day_of(sale.date);
            while (!queue.empty()) {
                Lot& lot = queue.front();
                // Stops at the first lot that is too late without looking behind it, so lots of a
                // type must arrive oldest first. A lot of the sale's own day still counts.
                if (lot.day > sale_day) break;   // made after the sale: it could not supply it
                const int64_t m = std::min(q, lot.quantity);
                // Decided before the subtraction below changes lot.quantity.
                const bool used_up = q >= lot.quantity;
                lot.quantity -= m;
                // Copied because pop_front destroys the lot that the reference points to.
                const double unit_cost = lot.unit_cost;
                if (used_up) queue.pop_front();
                q -= m;
                c.matched += m;
                const double units = static_cast<double>(m);
                if (unit_cost >= 0) {
                    c.cost += units * unit_cost;
                } else {   // no known cost (also NaN): priced at the sale, so it makes no profit
                    c.cost += units * sale.unit_price;
                    c.uncosted += units * sale.unit_price;
                }
                if (q == 0) break;
            }
        }
        out.push_back(c);
    }
    return out;
}

std::map<int64_t, TypeBook> deal_candidate_filter(const std::map<int64_t, TypeBook>& books, double min_price,
                                                  double percent) {
    const double factor = 1 - percent / 100;
    std::map<int64_t, TypeBook> out;
    for (const auto& [type_id, book] : books) {
        const double p = book.best_sell, r = book.best_buy;
        // With percent 10 and a best buy of 1,000, the best sell must be below 900. An infinite
        // sell price is refused, and NaN fails the comparisons.
        if (r > 0 && p < INFINITY && p >= min_price && p < factor * r) out.emplace(type_id, book);
    }
    return out;
}

std::vector<std::pair<int64_t, double>> staple_suggestion_filter(std::span<const LedgerRow> rows,
                                                                 const std::unordered_set<int64_t>& staples) {
    std::vector<std::pair<int64_t, double>> out;
    for (const auto& r : rows)
        if (!staples.contains(r.type_id) && r.amount >= kStapleMinProfit && r.count > 0)
            out.emplace_back(r.type_id, r.amount);
    return out;
}

std::vector<size_t> positive_offer_rows(std::span<const OfferRow> rows, size_t begin, size_t end) {
    std::vector<size_t> out;
    // Lets a caller ask for a page reaching past the last row; a begin at or after the end gives
    // an empty list.
    end = std::min(end, rows.size());
    for (size_t i = begin; i < end; ++i)
        if (rows[i].cost_per_unit > 0 && rows[i].value > 0 && rows[i].limit > 0) out.push_back(i);
    return out;
}

std::vector<DayFlow> nonzero_flow_rows(std::span<const DayFlow> days) {
    // NaN compares unequal to 0, so a NaN amount or net counts as something to show.
    std::vector<DayFlow> out;
    for (const auto& day : days) {
        const FlowTotals& t = day.second;
        bool show = t.planets != 0 || t.industry != 0 || t.missions != 0 || t.trading_gross != 0;
        if (!show) {
            // The matched broker fee is taken off inside the trading part and added back in front,
            // so only the paid fee lowers the net. Tax 5, matched 3 and paid 4 give 3 - 4 - (5 +
            // 3) = -9. Other income of 100 against spending of -100 nets 0, so such a day is left
            // out if it has nothing else.
            const double net = t.broker_matched - t.broker_paid +
                               (t.industry + (t.trading_gross - (t.tax_paid + t.broker_matched) + t.missions) +
                                t.planets) +
                               t.other_income + t.spending;
            show = net != 0;
        }
        if (show) out.push_back(day);
    }
    return out;
}

std::vector<PilotRow> character_rows(std::span<const PilotRef> characters,
                                     const std::unordered_map<int64_t, PilotFigures>& figures) {
    std::vector<PilotRow> out;
    out.reserve(characters.size());
    for (const auto& c : characters) {
        PilotRow row{c.name, c.account.empty() ? std::string(kUnassigned) : c.account, {}, c.character_id};
        // A pilot without figures still gets a row, with zeros and an empty date.
        if (auto it = figures.find(c.character_id); it != figures.end()) row.figures = it->second;
        out.push_back(std::move(row));
    }
    return out;
}

std::unordered_map<int64_t, TradeTypeSummary> average_by_key(const std::unordered_map<int64_t, TradeTotals>& totals) {
    std::unordered_map<int64_t, TradeTypeSummary> out;
    out.reserve(totals.size());
    // The average covers bought units only: 300 paid for 4 units gives 75, and a key with no
    // purchases gets 0 instead of a division by zero. The initialiser is positional, so its order
    // must follow the fields of TradeTypeSummary.
    for (const auto& [key, t] : totals)
        out.emplace(key, TradeTypeSummary{t.bought_units > 0,
                                          t.bought_units > 0 ? t.bought_value / static_cast<double>(t.bought_units) : 0,
                                          t.bought_units, t.sold_units, t.profit, t.sales});
    return out;
}

}  // namespace vantrel::domain
