// The small routes every market page shares: POST /orders/open (the rows' Open
// buttons: price on the clipboard, market window in the game), GET /market/types
// (the item boxes' type-ahead list) and POST /copy (the shell script's clipboard
// fallback), with their blocking bodies. The route table adds them.
#pragma once
#include "app/market/market_window.hpp"
#include "app/readmodel/market_search.hpp"
#include "app/server/router.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kOpenWindowFailedText = "Couldn't open the market window.";
inline constexpr std::string_view kCopiedText = "Copied.";
inline constexpr std::string_view kCopyFailedText = "Copy failed.";
inline constexpr int64_t kMarketTypeChoices = 15;
// The longest text the page may ask the program to copy, in UTF-8 bytes.
inline constexpr size_t kCopyLimitBytes = 500;

struct OpenOrderOutcome {
    GameActionOutcome outcome;
    bool copied = false;   // the price went on the clipboard
};

// The trimmed price on the clipboard when there is one, then the market window.
OpenOrderOutcome open_order_task(std::string_view pilot_name, int64_t type_id, std::string_view price);

// At most 15 market types for the typed text, best first.
std::vector<MarketTypeHit> market_types_task(std::string_view query);

// Copies a text of 1 to 500 bytes; anything else is not copied and nothing starts.
bool copy_text_task(std::string_view text);

void add_market_action_routes(Router& router);

}  // namespace vantrel::app
