// The Flips screen at /flips: the bar (tabs, Rescan, trade hub, fees, Trade
// ticket, scan status), an item's price chart, and the Flips and Deals tabs over
// the last flip scan, plus the small builders its tabs share. The screen table
// renders the pages "flips" and "orders" with render_flips_screen.
#pragma once
#include "app/market/market_state.hpp"
#include "app/pagekit/forms.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNothingToShowText =
    "Nothing to show yet: the first scan starts about a minute after the app does. Rescan (above) starts one now.";
inline constexpr std::string_view kNoMatchText = "Nothing matches these filters. Try a lower margin or volume.";
inline constexpr std::string_view kNoDealsText = "No deals in the last scan. The app looks again every 15 minutes.";

// Never fails: what goes wrong inside shows as text on the screen.
std::string render_flips_screen(std::string_view tab, std::optional<int64_t> type_id, const QueryMap& query);

// The Flips and Deals tabs over one scan result (null: none yet).
std::string render_flips_tab(const std::shared_ptr<const MarketScan>& scan, const QueryMap& query);
std::string render_deals_tab(const std::shared_ptr<const MarketScan>& scan);

// A "mini" button that copies `copy` when pressed; all three texts escaped.
std::string copy_button(std::string_view display, std::string_view copy, std::string_view title);
std::string copy_price_button(double price, std::string_view title);
std::string copy_quantity_button(int64_t quantity);
// Three (two) decimals, then trailing zeros and a trailing point dropped.
std::string format_trimmed3(double value);
std::string format_trimmed2(double value);

std::string render_trade_hub_options(const domain::TradeHub& current);

}  // namespace vantrel::app
