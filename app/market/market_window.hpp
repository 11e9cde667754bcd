// Opening an item's market window in a pilot's game client through ESI, then
// bringing that client to the front. The Open buttons of market rows (through
// POST /orders/open) and the trade ticket call it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kOpenWindowScope = "esi-ui.open_window.v1";
inline constexpr std::string_view kOpenWindowPath = "/ui/openwindow/marketdetails";
inline constexpr std::string_view kNoCharacterFileText = "Couldn't open the character file.";
inline constexpr std::string_view kUnknownCharacterText = "Unknown character.";

// What an action in the game client gave: the user's text, whether the game
// took it, and whether the pilot must first grant access on EVE access.
struct GameActionOutcome {
    std::string message;
    bool ok = false;
    bool needs_access = false;
    bool operator==(const GameActionOutcome&) const = default;
};

std::string open_window_grant_text(std::string_view pilot);   // "{pilot} can open a market window after ..."
std::string pilot_login_unusable_text(std::string_view pilot);   // "Couldn't use {pilot}'s login."
std::string opened_in_client_text(std::string_view pilot);     // "Opened in {pilot}'s client."
std::string open_failed_text(std::string_view esi_text);      // "Couldn't open it: {esi_text}"

// For the pilot of exactly that name, or with an empty name the first trader,
// else the first main pilot. Blocks on the characters file and ESI.
GameActionOutcome ui_open_market_details(std::string_view pilot_name, int64_t type_id);

}  // namespace vantrel::app
