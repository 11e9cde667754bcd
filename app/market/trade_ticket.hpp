// The trade ticket of the whole program: its one state under the ticket lock,
// the desk that opens market windows, copies and marks for it, the commands of
// the hotkeys and the panel's buttons, the panel, and the routes GET /ticket,
// POST /ticket/action and POST /hotkey. The route table adds the routes; the
// desktop's hotkey layer reports the keys another program holds.
#pragma once
#include "app/server/router.hpp"
#include "domain/trade/order_ticket.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kUnknownTicketActionText = "Unknown ticket action.";
inline constexpr std::string_view kTicketActionFailedText = "Ticket action failed.";
inline constexpr std::string_view kHotkeyFailedText = "Hotkey failed.";
inline constexpr std::string_view kTicketFailedHtml = "<p>The trade ticket failed.</p>";

// (done, text for the player).
using TicketAnswer = std::pair<bool, std::string>;

// "ticket.next", "ticket.skip", "ticket.cycle_mode" or "ticket.copy_qty".
TicketAnswer ticket_command(std::string_view name);
// The panel's words: "next", "skip", "mode", "qty", "price" and "reset".
TicketAnswer ticket_action(std::string_view word);

std::string render_ticket_panel();

// The ticket hotkeys (9 to 12 for Ctrl+Alt+F9 to F12) another program holds.
std::vector<int> hotkeys_in_use();
void set_hotkeys_in_use(std::vector<int> keys);

void add_ticket_routes(Router& router);

// Tests: the desk the ticket uses (null: the game and the clipboard), and a
// fresh ticket with the queues of the market pages.
void set_ticket_desk_for_tests(std::shared_ptr<domain::trade::TicketHost> desk);
void reset_ticket_for_tests();

}  // namespace vantrel::app
