// The staple restock check over the stored staples: the player's open buy
// orders, the hub's books (cached 5 minutes) and 30 days of history per item,
// turned into one row each by the staple rule; and the notifier's alerts for the
// staples that are due. The Staples tab, the notifier and the ticket call them.
#pragma once
#include "app/market/order_check.hpp"
#include "app/market/staples.hpp"
#include "base/result.hpp"
#include "domain/trade/staple_row.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kStaplePricesUnreachableText = "Couldn't reach ESI for staple prices.";

// The rows in display order, or why the check couldn't run: the ledger's
// failure, or kStaplePricesUnreachableText. No staples: no rows and no reads.
// Reads ESI on the calling thread, one request after another.
std::expected<std::vector<domain::trade::StapleRow>, std::string> staple_restock_check();

using StapleLedger = std::unordered_map<int64_t, domain::TradeTypeSummary>;

// The player's trading in the 30 days up to `now` (Unix seconds): what the check
// weighs each staple against and what the Staples tab suggests from.
Result<StapleLedger> staple_window_ledger(double now);

// The check's rows of these staples on a ledger already read, at `now`.
std::expected<std::vector<domain::trade::StapleRow>, std::string> staple_rows_of(
    const std::vector<StapleEntry>& staples, const StapleLedger& ledger, double now);

// One alert per due staple: "staple:{type id}", "Staple due: {name}", its
// reason, and no unread pilots. A failed check gives none.
MarketAlerts staple_stock_alerts();

// The alerts of these rows, as staple_stock_alerts makes them.
MarketAlerts staple_alerts_of(const std::vector<domain::trade::StapleRow>& rows);

}  // namespace vantrel::app
