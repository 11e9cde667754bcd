/*
 * Tests single orders against a reading scope and filters lists with the same test, so both give
 * the same answer. The jumps map matters only to the scope by distance.
 */
#include "domain/trade/browser_scope.hpp"

#include "domain/trade/trade_hubs.hpp"


namespace vantrel::domain {

bool browser_scope_matches(const BrowserScope& scope, const MarketOrder& order, const SystemJumps& jumps) {
    switch (scope.kind) {
        case BrowserScope::Kind::Location: return order.location_id == scope.location_id;
        case BrowserScope::Kind::WithinJumps: {
            // A system missing from the map counts as out of reach, whatever the limit.
            auto it = jumps.find(order.system_id);
            return it != jumps.end() && it->second <= scope.max_jumps;
        }
        case BrowserScope::Kind::Hubs:
            // Compares the order's own location, so another station in a hub's system does not
            // match.
            return find_trade_hub(order.location_id) != nullptr;
        case BrowserScope::Kind::Anywhere: return true;
    }
    return false;
}

std::vector<MarketOrder> orders_in_browser_scope(std::span<const MarketOrder> orders, const BrowserScope& scope,
                                                 const SystemJumps& jumps) {
    std::vector<MarketOrder> out;
    for (const auto& o : orders)
        if (browser_scope_matches(scope, o, jumps)) out.push_back(o);
    return out;
}

}  // namespace vantrel::domain
