// The Market page (`/market`): reads its query and remembered choices, the
// pilots and where they are, turns the range into a reading scope, starts the
// player-structure search, reads the structure books in range and lays out the
// side panel, range bar and item list. The screen table renders it.
#pragma once
#include "app/market/market_context.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/screens.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

class Router;

inline constexpr std::string_view kStarMapMissingPanel =
    "<section class=\"panel\"><header><h2>Market</h2></header><p class=\"body muted\">The star map isn't loaded yet "
    "(EVE access starts it).</p></section>";

// Never fails: every problem becomes text on the page.
std::string render_market_page(const QueryMap& pairs);

// The self-reload that follows the page: soon after a stale copy, slower while
// the structure search runs, else none.
std::string market_reload_script(bool saw_stale, bool search_running);

// What shows an item once one is chosen. Until the item view is installed the
// item list stands in.
using MarketItemView = std::function<std::string(const MarketContext&, int64_t type_id)>;
MarketItemView set_market_item_view(MarketItemView view);

// The "market" screen.
void add_market_page_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
