// The trade ticket's hotkeys: Ctrl+Alt+F9 to F12 taken for the whole desktop by
// a thread of their own, each press sent to the dashboard's POST /hotkey over
// loopback exactly as the ticket page would send it (with the session token),
// and the answer's message shown as a silent notice "Trade ticket". Keys
// another program holds are reported to the ticket page. The desktop start-up
// starts the thread once the server answers.
#pragma once
#include "platform/global_keys.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace vantrel::app {

struct TicketKey {
    int32_t id = 0;
    int function_key = 0;   // Ctrl+Alt+F{n}
    std::string_view keys, description, command;
};
inline constexpr std::array<TicketKey, 4> kTicketKeys = {{
    {1, 9, "Ctrl+Alt+F9", "Next (marks this one done)", "ticket.next"},
    {2, 10, "Ctrl+Alt+F10", "Copy quantity", "ticket.copy_qty"},
    {3, 11, "Ctrl+Alt+F11", "Switch mode: buy / sell / re-price", "ticket.cycle_mode"},
    {4, 12, "Ctrl+Alt+F12", "Skip this item", "ticket.skip"},
}};

inline constexpr std::string_view kTicketNoticeTitle = "Trade ticket";

// Where a press goes and how its answer is shown.
struct HotkeyTarget {
    uint16_t port = 0;
    std::string token;
    std::function<void(std::string_view title, std::string_view body, std::string_view sound)> show;
    std::chrono::milliseconds read_limit{8000};
    std::stop_token stop;
};
// The dashboard's own port and session token, the desktop's notices and the
// program's end.
HotkeyTarget live_hotkey_target();

// The request a press sends, byte for byte.
std::string hotkey_request_text(std::string_view command, uint16_t port, std::string_view token);
// The notice's text: the `message` string of the JSON object after the first
// blank line; none for anything else.
std::optional<std::string> hotkey_answer_message(std::string_view answer);

// One command and its notice; failures show and log nothing.
void send_hotkey_command(std::string_view command, const HotkeyTarget& target);

// The thread's body: takes the four keys (the ones another program holds go to
// add_hotkey_conflict and set_hotkeys_in_use), then hands each press, repeats
// included, to `send` on a short thread of its own, until `stop` (the program's
// end).
void hotkey_thread(platform::GlobalKeys& keys, const std::function<void(std::string_view command)>& send,
                   std::stop_token stop);

using GlobalKeysOpener = std::function<std::unique_ptr<platform::GlobalKeys>()>;
// Starts the thread on a connection of its own; false when it could not start.
// Without a display it ends at once.
bool start_ticket_hotkeys(GlobalKeysOpener open);

}  // namespace vantrel::app
