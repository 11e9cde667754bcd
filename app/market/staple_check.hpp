// The staple restock check over the stored staples: the player's open buy
// orders, the hub's books (cached 5 minutes) and 30 days of history per item,
// turned into one row each by the staple rule; and the notifier's alerts for the
// staples that are due. The Staples tab, the notifier and the ticket call them.
#pragma once
#include "domain/trade/staple_row.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kStaplePricesUnreachableText = "Couldn't reach ESI for staple prices.";

// The rows in display order, or why the check couldn't run: the ledger's
// failure, or kStaplePricesUnreachableText. No staples: no rows and no reads.
// Reads ESI on the calling thread, one request after another.
std::expected<std::vector<domain::trade::StapleRow>, std::string> staple_restock_check();

// What the notifier shows for the market: alert key to (title, body), and the
// pilots whose orders couldn't be read (the staple alerts name none).
struct MarketAlerts {
    std::map<std::string, std::pair<std::string, std::string>> alerts;
    std::set<int64_t> unread;
    bool operator==(const MarketAlerts&) const = default;
};

// One alert per due staple: "staple:{type id}", "Staple due: {name}", its
// reason. A failed check gives none.
MarketAlerts staple_stock_alerts();

// The alerts of these rows, as staple_stock_alerts makes them.
MarketAlerts staple_alerts_of(const std::vector<domain::trade::StapleRow>& rows);

}  // namespace vantrel::app
