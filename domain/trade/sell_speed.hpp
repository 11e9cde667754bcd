// How fast an item sells and what the hub's book holds once the trader's own
// orders are set aside: the per-type station books, the own-order widening by
// recent marks, and the market-history statistics with their median. Pure; the
// flip scan, the My orders tab, the hauling scan and the item view call them.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// A nested namespace: the finance rules already own a smaller domain::TypeBook.
namespace vantrel::domain::trade {

struct BookOrder {
    std::optional<std::string> issued;   // ESI's time text, when the reply held one
    int64_t order_id = 0;
    int64_t type_id = 0;
    double price = 0;
    int64_t volume_remain = 0;
    int64_t location_id = 0;
    bool is_buy_order = false;
    // The region book keeps issue times as Unix seconds; used when `issued` is absent.
    double issued_seconds = 0;
    bool operator==(const BookOrder&) const = default;
};

struct TypeBook {
    std::vector<std::pair<double, int64_t>> sells;   // (price, volume), cheapest first
    int64_t type_id = 0;
    double best_buy = 0;
    int64_t best_buy_volume = 0;
    double lowest_sell = 0;   // +infinity without a sell order (set by book_by_type)
    int32_t buy_orders = 0;
    int32_t sell_orders = 0;
    bool operator==(const TypeBook&) const = default;
};

struct PlacedMark {
    int64_t type_id = 0;
    double price = 0;
    double time = 0;   // Unix seconds of the mark
    bool is_buy = false;
    bool operator==(const PlacedMark&) const = default;
};

struct HistoryDay {
    std::string date;   // "YYYY-MM-DD"
    double average = 0;
    double volume = 0;
    double highest = 0;
    double lowest = 0;
    bool operator==(const HistoryDay&) const = default;
};

struct HistoryStats {
    double daily_volume = 0;
    double vwap = 0;
    double median_high = 0;
    double median_low = 0;
    double trend_pct = 0;
    double week_vwap = 0;
    double buy_share = 0;
    int32_t days = 0;
    bool operator==(const HistoryStats&) const = default;
};

using OrderIdSet = std::unordered_set<int64_t>;

// The books of every type with an order at the location that is not in `own`.
std::unordered_map<int64_t, TypeBook> book_by_type(std::span<const BookOrder> orders, const OrderIdSet& own,
                                                   int64_t location_id);

// `own` plus every order a mark of its type and side names: priced within 0.005
// of the mark and issued no earlier than 180 seconds before it. ESI lists a
// freshly placed order late, so the mark stands in for it meanwhile.
OrderIdSet own_orders_from_marks(std::span<const BookOrder> orders, const OrderIdSet& own,
                                 std::span<const PlacedMark> marks);

// The statistics of the days dated on or after `today` minus `window_days`;
// nothing when no day falls in that window.
std::optional<HistoryStats> history_stats(std::span<const HistoryDay> days, int32_t window_days,
                                          const std::string& today);

// The median under the floating-point total order; 0 for no values.
double median_f64(std::vector<double> values);

}  // namespace vantrel::domain::trade
