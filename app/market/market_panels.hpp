// The visible pieces of the Market page from its render's context: the item
// list (best prices in range), the range bar (pilot, jumps, hubs, coverage) and
// the side panel (search, Recent, the category tree). The Market page places them.
#pragma once
#include "app/market/market_context.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr size_t kItemListRows = 600;
inline constexpr double kLoadedNoteSeconds = 3;
inline constexpr std::string_view kReadingBooksAlert =
    "<p class=\"alert\">Reading the order books now. This page fills in by itself.</p>";
inline constexpr std::string_view kNoPilotLocationWarning =
    " <span class=\"warnc small\">Couldn't read where your pilot is: counting from the trade hub.</span>";

std::string render_market_item_list(const MarketContext& context);
std::string render_market_range_bar(const MarketContext& context);
std::string render_market_side_panel(const MarketContext& context);

// The list's pieces that the tests fix on their own.
std::string market_list_alert(const std::vector<std::string>& failures);
std::string market_list_notes(size_t shown, size_t total, double read_seconds);
// " · books {n} min old", " · books under a minute old", or nothing for no age.
std::string books_age_note(std::optional<double> oldest_seconds);
// The range bar's structure status from the search state and the context's counts.
std::string range_bar_structure_status(const MarketContext& context);

}  // namespace vantrel::app
