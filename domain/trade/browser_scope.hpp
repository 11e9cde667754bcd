// Whether an order lies in the market browser's reading scope (one place, within
// a number of jumps, the five hub stations, anywhere) and the orders of a list
// that do. The order reader and the Market page's lists call them.
#pragma once
#include "domain/trade/market_orders.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::domain {

struct BrowserScope {
    enum class Kind { Location, WithinJumps, Hubs, Anywhere };
    Kind kind = Kind::Anywhere;
    int64_t location_id = 0;   // Location: the station or structure
    int32_t max_jumps = 0;     // WithinJumps: systems at most this far, by the jumps map
};

// Within jumps needs the order's system in the map; an empty map matches nothing.
bool browser_scope_matches(const BrowserScope& scope, const MarketOrder& order, const SystemJumps& jumps);

// The matching orders, in order.
std::vector<MarketOrder> orders_in_browser_scope(std::span<const MarketOrder> orders, const BrowserScope& scope,
                                                 const SystemJumps& jumps);

}  // namespace vantrel::domain
