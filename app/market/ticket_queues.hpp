// The trade ticket's three queues: the best flips of the last scan sized into
// buy orders (staples first), the trader's loose hangar stock at the hub to
// sell, and the trader's orders there that others have beaten. The ticket runs
// the loader of its mode, under its own lock, whenever it needs the next chore.
#pragma once
#include "domain/trade/order_ticket.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNoFlipScanText = "No flip scan yet.";
inline constexpr std::string_view kNoPilotToSellAsText = "No pilot to sell as.";
inline constexpr size_t kMostBuyChores = 40;
inline constexpr size_t kMostSellChores = 30;

using TicketItems = std::expected<std::vector<domain::trade::TicketItem>, std::string>;

TicketItems best_flips_queue();

// `undercut`: the beaten orders; otherwise the hangar stock to sell.
TicketItems sell_or_undercut_queue(bool undercut);

}  // namespace vantrel::app
