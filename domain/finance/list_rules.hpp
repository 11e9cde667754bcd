// The small list rules the trade calculations share: spike removal in a daily
// series, first-in-first-out costing of sales from acquisition lots, the deal,
// staple, history and offer filters, which flow days count, pilot rows and
// per-key averages. The finance summary, the trade matching, the staple
// suggestions and the market and loyalty-point rules call them.
#pragma once
#include "domain/finance/trade_matching.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct DatedValue {
    std::string date;
    double value = 0;
    bool operator==(const DatedValue&) const = default;
};

// Leaves out every inner row more than 10 % above both neighbours when those
// agree within 5 %. Neighbours are always the input's own rows.
std::vector<DatedValue> drop_price_spikes(std::span<const DatedValue> rows);

// An acquisition: what `quantity` units cost in all (`amount` below 0: unknown).
struct AcquisitionRow {
    int64_t type_id = 0;
    std::string date;
    int64_t quantity = 0;
    double amount = 0;
};
std::vector<AcquisitionRow> positive_lots(std::span<const AcquisitionRow> rows);

struct SaleToCost {
    int64_t type_id = 0;
    int64_t quantity = 0;
    double unit_price = 0;
    std::string_view date;
};
struct SaleCost {
    int64_t matched = 0;
    double cost = 0;
    double uncosted = 0;   // the value of matched units without a known cost, at sale price
    bool operator==(const SaleCost&) const = default;
};
// One SaleCost per sale, in sale order. Lots (the positive ones, in the given
// order) are used up across sales; a lot dated after a sale's day never supplies it.
std::vector<SaleCost> match_sale_costs(std::span<const SaleToCost> sales, std::span<const AcquisitionRow> lots);

struct TypeBook {
    double best_sell = 0;
    double best_buy = 0;
    bool operator==(const TypeBook&) const = default;
};
// Books whose best sell is at least `min_price` and below (1 − percent/100) of the best buy.
std::map<int64_t, TypeBook> deal_candidate_filter(const std::map<int64_t, TypeBook>& books, double min_price,
                                                  double percent);

struct LedgerRow {
    int64_t type_id = 0;
    double amount = 0;
    int64_t count = 0;
};
inline constexpr double kStapleMinProfit = 1'000'000;
// (type id, amount) of the rows not yet staples, with at least 1,000,000 ISK and a count.
std::vector<std::pair<int64_t, double>> staple_suggestion_filter(std::span<const LedgerRow> rows,
                                                                 const std::unordered_set<int64_t>& staples);

// The rows (anything with a `date` text) dated on or after the cutoff, in order.
template <class Row>
std::vector<const Row*> rows_since(std::span<const Row> rows, std::string_view cutoff) {
    std::vector<const Row*> out;
    for (const Row& r : rows)
        if (std::string_view(r.date) >= cutoff) out.push_back(&r);
    return out;
}
template <class Row>
std::vector<const Row*> rows_since(std::span<const Row* const> rows, std::string_view cutoff) {
    std::vector<const Row*> out;
    for (const Row* r : rows)
        if (std::string_view(r->date) >= cutoff) out.push_back(r);
    return out;
}

struct OfferRow {
    int64_t cost_per_unit = 0;
    double value = 0;
    int64_t limit = 0;
};
// Indices in [begin, end) whose cost, value and limit are all above 0.
std::vector<size_t> positive_offer_rows(std::span<const OfferRow> rows, size_t begin, size_t end);

// Where the ISK of one day or window came from and went. Costs (tax and both
// broker figures) are positive; spending is negative.
struct FlowTotals {
    double missions = 0;
    double trading_gross = 0;
    double tax_paid = 0;
    double broker_paid = 0;
    double broker_matched = 0;
    double other_income = 0;
    double spending = 0;
    double industry = 0;
    double planets = 0;
    bool operator==(const FlowTotals&) const = default;
};
using DayFlow = std::pair<std::string, FlowTotals>;
// The days with something to show: a source that is not zero, or a net that is not.
std::vector<DayFlow> nonzero_flow_rows(std::span<const DayFlow> days);

struct PilotRef {
    std::string name;
    int64_t character_id = 0;
    std::string account;   // empty when unassigned
};
struct PilotFigures {
    double wallet = 0;
    double assets = 0;
    double sell_orders = 0;
    double buy_escrow = 0;
    std::string date;
    bool operator==(const PilotFigures&) const = default;
};
struct PilotRow {
    std::string name;
    std::string account;   // "Unassigned" for an empty account
    PilotFigures figures;
    int64_t character_id = 0;
    bool operator==(const PilotRow&) const = default;
};
inline constexpr std::string_view kUnassigned = "Unassigned";
std::vector<PilotRow> character_rows(std::span<const PilotRef> characters,
                                     const std::unordered_map<int64_t, PilotFigures>& figures);

// Running totals of one type while trades are matched.
struct TradeTotals {
    double bought_value = 0;
    int64_t bought_units = 0;
    int64_t sold_units = 0;
    double profit = 0;
    int64_t sales = 0;
};
std::unordered_map<int64_t, TradeTypeSummary> average_by_key(const std::unordered_map<int64_t, TradeTotals>& totals);

}  // namespace vantrel::domain
