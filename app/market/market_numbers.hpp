// How the market pages write prices: the short ISK amounts of lists and
// callouts, the clipboard text the game's order window accepts, and the button
// that copies a price. The item list, the side panel and the item view call them.
#pragma once
#include "domain/trade/order_ticket.hpp"

#include <string>

namespace vantrel::app {

// 1.23B, 2.50M, 12.3k; below 10,000 two decimals with grouping. The sign stays.
std::string format_isk_short(double amount);

// Exactly two decimals, no grouping (the ticket's rule, reached through here too).
using domain::trade::format_copy_number;

// The price grouped with two decimals on a button that copies it.
std::string render_copy_price_button(double price);

}  // namespace vantrel::app
