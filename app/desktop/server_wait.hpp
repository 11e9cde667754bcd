// The desktop program's own dashboard server: the thread that runs it and reports
// its end over a one-message channel, the wait of up to 15 seconds for its
// /health answer, the reason texts that end the start-up, and stopping it when
// the window closes. Called by the desktop start-up.
#pragma once
#include "base/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::chrono::seconds kServerWaitLimit{15};
inline constexpr std::chrono::milliseconds kServerWaitPause{100};

inline constexpr std::string_view kServerExitedText = "dashboard server exited before ready";
inline constexpr std::string_view kServerThreadStoppedText = "dashboard server thread stopped";
inline constexpr std::string_view kServerNotReadyText = "dashboard did not become ready within 15 seconds";

// "port {} is held by another program (process {}); close it and start Vantrel again"
std::string port_held_text(std::uint16_t port, std::uint32_t pid);

// The reason for a server that ended with an error: the port text when the port
// is in use (EADDRINUSE, or the text names it), else "dashboard server failed: {}".
std::string server_error_text(std::uint16_t port, const Error& error);

// Carries at most one message from the server thread: its outcome, an error or
// none. The main thread only polls it.
class StartupChannel {
public:
    enum class Poll { Empty, Message, SenderGone };
    void send(std::optional<Error> outcome);   // a second message is dropped
    void drop_sender();
    Poll poll(std::optional<Error>& outcome);

private:
    struct State;
    std::shared_ptr<State> state_ = make_state();
    static std::shared_ptr<State> make_state();
};

// The body of the server thread: builds the runtime, serves the dashboard until it
// is stopped and sends the outcome. `after_end` runs once it has ended.
void server_thread(StartupChannel channel, std::function<void()> after_end);

// Stops a running server (or one about to start) from any thread.
void stop_desktop_server();

// What the wait asks of the system; tests pass doubles.
struct ServerWaitDeps {
    std::function<std::optional<std::uint32_t>(std::uint16_t port)> port_owner;
    std::function<bool(std::uint16_t port)> health_answered;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::uint32_t own_pid = 0;
};
ServerWaitDeps system_server_wait_deps();

// Success once the server answered /health, else the reason text (as the error).
Status wait_for_dashboard(StartupChannel& channel, std::uint16_t port, const ServerWaitDeps& deps);

// One /health request to 127.0.0.1: ready when the answer holds "200" and "ok".
bool health_answered(std::uint16_t port);

}  // namespace vantrel::app
