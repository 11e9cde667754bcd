// One market order as ESI lists it and the rules the market pages apply to
// order lists: reading a reply page, joining pages and books, choosing the orders
// of one type at a place, per-type summaries and the nearest seller. Pure; the
// order books, the market browser and the flip scan call them.
#pragma once
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// A region's book holds hundreds of thousands of these, so the range text is a
// view of one shared copy rather than a string of its own.
struct MarketOrder {
    double price = 0;
    double issued = 0;           // Unix seconds; 0 when missing or no valid time
    int64_t order_id = 0;
    int64_t type_id = 0;
    int64_t volume_remain = 0;
    int64_t location_id = 0;     // a station, or a player structure above 999,999,999,999
    int64_t system_id = 0;
    int64_t min_volume = 1;
    int64_t duration = 0;
    std::string_view range;      // as ESI writes it; lives as long as the program
    bool is_buy_order = false;
    bool operator==(const MarketOrder&) const = default;
};

// The one kept copy of a range text, for building orders outside ESI's replies.
std::string_view order_range_text(std::string_view text);

// Nothing when "price" (a number), "order_id", "type_id", "volume_remain",
// "location_id" (signed 64-bit integers) or "is_buy_order" (a boolean) is
// missing or of another kind; the other members fall back to their defaults.
std::optional<MarketOrder> browser_order_from_json(const boost::json::value& element);

// The readable orders of a reply array in order, the first of each order id
// only; anything but an array gives none.
std::vector<MarketOrder> orders_from_json_page(const boost::json::value& page);

// All of `first` (repeats kept), then each order of the further lists whose id
// neither `first` nor an earlier further list held.
std::vector<MarketOrder> merge_order_pages(const std::vector<MarketOrder>& first,
                                           std::span<const std::vector<MarketOrder>> further);

enum class OrderPlace { Location, System, Anywhere };

// The orders of the type at the place (a location or system id; Anywhere ignores
// it), sellers cheapest first and buyers dearest first, the older order first at
// one price (stable, over the floating-point total order).
std::pair<std::vector<MarketOrder>, std::vector<MarketOrder>> filter_orders_by_scope(
    std::span<const MarketOrder> orders, int64_t type_id, OrderPlace place, int64_t place_id);

struct OrderBookSummary {
    bool has_sell = false;
    double best_sell = 0;
    bool has_buy = false;
    double best_buy = 0;
    bool spread_known = false;   // both sides, and a best sell above 0
    double spread_pct = 0;
    int64_t sell_units = 0;
    int64_t buy_units = 0;
    bool operator==(const OrderBookSummary&) const = default;
};

OrderBookSummary order_book_summary(std::span<const MarketOrder> sells, std::span<const MarketOrder> buys);

struct TypeOrderSummary {
    int64_t type_id = 0;
    std::optional<double> lowest_sell;
    std::optional<double> highest_buy;
    int64_t units_for_sale = 0;
    int64_t sell_orders = 0;
    int64_t units_wanted = 0;
    int64_t buy_orders = 0;
    bool operator==(const TypeOrderSummary&) const = default;
};

// One summary per type with an order at the place, by ascending type id.
std::vector<TypeOrderSummary> order_summaries(std::span<const MarketOrder> orders, OrderPlace place,
                                              int64_t place_id);

using SystemJumps = std::unordered_map<int64_t, int32_t>;

// Type id to the fewest jumps to a system holding a sell order of it; sell
// orders in systems the map lacks don't count.
std::unordered_map<int64_t, int32_t> nearest_sell_jumps(std::span<const MarketOrder> orders,
                                                        const SystemJumps& jumps);

}  // namespace vantrel::domain
