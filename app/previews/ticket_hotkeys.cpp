/*
 * Carries desktop-wide key presses to the program's own HTTP port on loopback. One long-lived
 * thread owns the key connection: it takes the combinations once, then loops, draining presses and
 * matching each id to its table row. Each press gets a short thread that builds the request,
 * exchanges it and shows the answer's message, so a slow answer can't hold up the next press. The
 * stop token ends both the loop and an exchange under way.
 */
#include "app/previews/ticket_hotkeys.hpp"

#include "app/market/trade_ticket.hpp"
#include "app/server/server.hpp"
#include "app/server/server_state.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "platform/loopback_exchange.hpp"
#include "platform/toast.hpp"
#include "platform/wake_events.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vantrel::app {

namespace {

constexpr auto kConnectLimit = std::chrono::milliseconds(500);
constexpr auto kWriteLimit = std::chrono::milliseconds(500);
constexpr auto kIdleWait = std::chrono::milliseconds(1000);

}  // namespace

// Built anew for each press by the lambda in start_ticket_hotkeys, so the port and token are asked
// for when the key is pressed, not when the thread starts.
HotkeyTarget live_hotkey_target() {
    return {.port = dashboard_port(),
            .token = session_token(),
            .show = platform::show_toast,
            .stop = shutdown_token()};
}

std::string hotkey_request_text(std::string_view command, uint16_t port, std::string_view token) {
    const std::string host = fmt::format("127.0.0.1:{}", port);
    // The commands of the key table need no escaping.
    const std::string body = fmt::format(R"({{"command":"{}"}})", command);
    // Content-Length counts the body's bytes: "ticket.skip" gives {"command":"ticket.skip"}, 25
    // bytes. Host and Origin must name the same address and port, hence the one `host` string.
    return fmt::format(
        "POST {} HTTP/1.1\r\nHost: {}\r\nOrigin: http://{}\r\nX-vantrel-Token: {}\r\nContent-Type: "
        "application/json\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
        "/hotkey", host, host, token, body.size(), body);
}

std::optional<std::string> hotkey_answer_message(std::string_view answer) {
    const size_t blank = answer.find("\r\n\r\n");
    if (blank == std::string_view::npos) return std::nullopt;
    boost::system::error_code ec;
    // Skips the four bytes of the blank line; what is left must be one whole JSON value. The
    // status line isn't looked at, so an error answer that carries a message is shown too.
    const boost::json::value body = boost::json::parse(answer.substr(blank + 4), ec);
    if (ec || !body.is_object()) return std::nullopt;
    const auto* message = body.as_object().if_contains("message");
    if (!message || !message->is_string()) return std::nullopt;
    return std::string(message->as_string());
}

void send_hotkey_command(std::string_view command, const HotkeyTarget& target) {
    const auto answer = platform::loopback_exchange(target.port, hotkey_request_text(command, target.port, target.token),
                                                    {.connect = kConnectLimit,
                                                     .write = kWriteLimit,
                                                     .read = target.read_limit,
                                                     .stop = target.stop});
    if (!answer) return;
    if (auto message = hotkey_answer_message(*answer); message && target.show)
        target.show(kTicketNoticeTitle, *message, platform::kToastSilentSound);
}

void hotkey_thread(platform::GlobalKeys& keys, const std::function<void(std::string_view command)>& send,
                   std::stop_token stop) {
    // Pointers into the constexpr table, which lasts as long as the program.
    std::vector<const TicketKey*> registered;
    std::vector<int> taken;
    for (const TicketKey& row : kTicketKeys) {
        // Relies on consecutive codes for the function keys: row F9 gives kKeyF1 + 8.
        const platform::KeyCombination combination{
            platform::kKeyControl | platform::kKeyAlt,
            static_cast<uint16_t>(platform::kKeyF1 + row.function_key - 1)};
        if (keys.grab(row.id, combination)) {
            registered.push_back(&row);
            continue;
        }
        // A key that can't be taken doesn't stop the rest; the loop goes on to the next row.
        add_hotkey_conflict(fmt::format("Ctrl+Alt+F{}", row.function_key));
        taken.push_back(row.function_key);
    }
    set_hotkeys_in_use(std::move(taken));

    platform::WakeCounter woken;
    // Wakes the wait below when a stop is requested. Declared after `woken` so that it is
    // destroyed first and can't call into a counter that is gone.
    std::stop_callback on_stop(stop, [&woken] { (void)woken.wake(); });
    const std::array<int, 2> fds = {keys.connection_fd(), woken.fd()};
    while (!stop.stop_requested()) {
        (void)platform::wait_readable(fds, kIdleWait);
        // Drained after a timeout as well as after a wake. The detached thread copies `send`,
        // because it may outlive this function and its reference parameter.
        for (int32_t id : keys.take_presses()) {
            auto row = std::ranges::find(registered, id, &TicketKey::id);
            if (row == registered.end()) continue;
            // Presses in quick succession go out side by side; nobody waits for one.
            (void)spawn_detached("ticket hotkey", [send, command = (*row)->command] { send(command); });
        }
    }
}

bool start_ticket_hotkeys(GlobalKeysOpener open) {
    // The opener runs on the new thread, so true means only that the thread started, not that a
    // display or a key was had.
    return spawn_detached("ticket hotkeys", [open = std::move(open)] {
        std::unique_ptr<platform::GlobalKeys> keys = open ? open() : nullptr;
        if (!keys) return;
        hotkey_thread(
            *keys, [](std::string_view command) { send_hotkey_command(command, live_hotkey_target()); }, shutdown_token());
    });
}

}  // namespace vantrel::app
