// The player's own orders against the rest of the hub's book: the hub's best
// prices of many types with the player's orders (and those just placed) left
// out, and the notifier's check of outbid and undercut orders. The My orders
// tab and the notifier call them.
#pragma once
#include "app/market/market_state.hpp"
#include "domain/trade/sell_speed.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>

namespace vantrel::app {

inline constexpr size_t kHubBookThreads = 6;

// What the notifier shows for the market: alert key to (title, body), and the
// pilots whose orders couldn't be read.
struct MarketAlerts {
    std::map<std::string, std::pair<std::string, std::string>> alerts;
    std::set<int64_t> unread;
    bool operator==(const MarketAlerts&) const = default;
};

// (best buy, best sell) per type at the hub's station from the region book the
// market pages read within 5 minutes, else each type's book from ESI on up to
// six threads (a type whose book can't be read has no entry).
HubBestPrices hub_best_prices(const domain::TradeHub& hub, std::span<const int64_t> type_ids,
                              const domain::trade::OrderIdSet& own_order_ids);

// One alert per order at the hub another trader has beaten, keyed
// "order:{character}:{order}", unless it was marked re-priced in the last 25
// minutes; the pilots that couldn't be read are in `unread`.
MarketAlerts check_order_undercuts();

}  // namespace vantrel::app
