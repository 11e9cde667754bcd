// The flip scan: the hub region's whole order book without the player's own
// orders, the items worth station trading and the deals on offer, 30 days of
// history for each, and the rows the flip finder shows. The market worker runs it.
#pragma once
#include "app/market/market_state.hpp"

#include <expected>
#include <string>

namespace vantrel::app {

// The scan's result, or the text of why it could not read the book.
std::expected<MarketScan, std::string> run_flip_scan();

}  // namespace vantrel::app
