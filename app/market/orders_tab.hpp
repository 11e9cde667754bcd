// The Flips screen's My orders tab: every open order the pilots have at the
// trade hub, whether another trader has beaten it, the price that beats them
// back, and the controls to open, mark re-priced or undo. The Flips screen renders it.
#pragma once
#include "domain/trade/trade_hubs.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kMyOrdersNoteText =
    "Click a price to copy it. Open copies the price to beat: right-click your order, Modify order, then Ctrl+V. ✓ "
    "Re-priced hides the row until the market data catches up.";

// Never fails: what can't be read is named on the tab.
std::string render_orders_tab(const domain::TradeHub& hub);

}  // namespace vantrel::app
