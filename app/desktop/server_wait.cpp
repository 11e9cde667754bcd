/*
 * Runs the dashboard server on a thread and lets the start-up wait until it answers or fails. The
 * thread reports through a channel that carries one message, sent when serving has ended or
 * couldn't begin; readiness is seen from outside, by a health request to the port. So a message
 * that arrives during the wait means failure, even without an error in it. A slot shared between
 * threads lets a stop reach the server at any point, also before its runtime exists.
 */
#include "app/desktop/server_wait.hpp"

#include "app/bin/wiring.hpp"
#include "app/server/runtime.hpp"
#include "app/server/server.hpp"
#include "platform/loopback_exchange.hpp"
#include "platform/port_owner.hpp"
#include "platform/process.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>

namespace vantrel::app {

namespace {

constexpr auto kConnectLimit = std::chrono::milliseconds(300);
constexpr auto kReadWriteLimit = std::chrono::milliseconds(500);
// Windows' code for a port in use: a server error may still carry it in its text.
constexpr std::string_view kWindowsInUseCode = "10048";
constexpr std::string_view kInUsePhrase = "address already in use";

// `runtime` is set only around the call that serves, and `stop_asked` is never cleared, so a stop
// that comes early still counts when the thread gets there. The mutex guards both.
struct ServerSlot {
    std::mutex mutex;
    Runtime* runtime = nullptr;
    bool stop_asked = false;
};

ServerSlot& server_slot() {
    // Never deleted, so a server thread still running at exit doesn't find its mutex destroyed.
    static ServerSlot* slot = new ServerSlot;
    return *slot;
}

}  // namespace

std::string port_held_text(std::uint16_t port, std::uint32_t pid) {
    return fmt::format("port {} is held by another program (process {}); close it and start Vantrel again", port,
                       pid);
}

std::string server_error_text(std::uint16_t port, const Error& error) {
    // The error may carry the system's code or only mention it in its text, so a taken port is
    // recognised in either form.
    const bool in_use = error.is_os(EADDRINUSE) || error.text.find(kWindowsInUseCode) != std::string::npos ||
                        error.text.find(kInUsePhrase) != std::string::npos;
    if (in_use)
        return fmt::format("Another program is using port {} on this PC. Close it and start Vantrel again ({}).", port,
                           error.text);
    return fmt::format("dashboard server failed: {}", error.text);
}

struct StartupChannel::State {
    std::mutex mutex;
    // The outer optional tells whether a message is waiting, the inner one whether it holds an
    // error. A server that ended without one still sends a message, with an empty inner value.
    std::optional<std::optional<Error>> message;
    bool sender_gone = false;
};

std::shared_ptr<StartupChannel::State> StartupChannel::make_state() { return std::make_shared<State>(); }

void StartupChannel::send(std::optional<Error> outcome) {
    std::scoped_lock lock(state_->mutex);
    // The first message wins; later ones are ignored while it waits and also after it was taken,
    // since poll then marks the sender as gone.
    if (!state_->message && !state_->sender_gone) state_->message = std::move(outcome);
}

void StartupChannel::drop_sender() {
    std::scoped_lock lock(state_->mutex);
    state_->sender_gone = true;
}

StartupChannel::Poll StartupChannel::poll(std::optional<Error>& outcome) {
    std::scoped_lock lock(state_->mutex);
    // Looked at before `sender_gone`, because the thread sends and then drops the sender at once;
    // the other way round its error would be lost.
    if (state_->message) {
        outcome = std::move(*state_->message);
        state_->message.reset();
        // The one message has been taken: what follows is the closed channel.
        state_->sender_gone = true;
        return Poll::Message;
    }
    return state_->sender_gone ? Poll::SenderGone : Poll::Empty;
}

void server_thread(StartupChannel channel, std::function<void()> after_end) {
    // Its destructor runs on each way out of the function, after the message was sent, so a waiter
    // isn't left polling a channel that nobody will fill.
    struct Ended {
        StartupChannel& channel;
        std::function<void()>& after;
        ~Ended() {
            channel.drop_sender();
            if (after) after();
        }
    } ended{channel, after_end};

    // Declared after `ended` and so destroyed before it: when `after_end` runs, the runtime is
    // already gone.
    std::optional<Runtime> runtime;
    try {
        runtime.emplace();
    } catch (const std::exception& e) {
        channel.send(Error{e.what()});
        return;
    }
    auto& slot = server_slot();
    {
        std::scoped_lock lock(slot.mutex);
        // The check and the setting of the pointer share one lock. A stop comes either before, and
        // is seen here, or after, and finds the runtime; it can't fall in between.
        if (slot.stop_asked) {
            channel.send(std::nullopt);
            return;
        }
        slot.runtime = &*runtime;
    }
    auto served = serve_dashboard(*runtime, served_features());
    {
        std::scoped_lock lock(slot.mutex);
        // Cleared before the runtime is destroyed at the end of the function, so a late stop can't
        // call into a dead object.
        slot.runtime = nullptr;
    }
    channel.send(served ? std::nullopt : std::optional<Error>(served.error()));
}

void stop_desktop_server() {
    auto& slot = server_slot();
    // Kept during the call to stop(), because the server thread needs the same lock to clear the
    // pointer and so can't destroy the runtime meanwhile.
    std::scoped_lock lock(slot.mutex);
    slot.stop_asked = true;
    if (slot.runtime) slot.runtime->stop();
}

// wait_for_dashboard reaches the clock, the port and the process id only through these members, so
// a caller can put its own in their place.
ServerWaitDeps system_server_wait_deps() {
    return {
        .port_owner = platform::port_owner,
        .health_answered = health_answered,
        .now = [] { return std::chrono::steady_clock::now(); },
        .sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); },
        .own_pid = platform::current_process_id(),
    };
}

Status wait_for_dashboard(StartupChannel& channel, std::uint16_t port, const ServerWaitDeps& deps) {
    const auto deadline = deps.now() + kServerWaitLimit;
    std::optional<Error> outcome;
    for (;;) {
        switch (channel.poll(outcome)) {
            case StartupChannel::Poll::Message:
                if (outcome) return fail(server_error_text(port, *outcome));
                // An empty outcome means the server ended without an error, which is still a
                // failure while the start-up waits for it.
                return fail(std::string(kServerExitedText));
            case StartupChannel::Poll::SenderGone: return fail(std::string(kServerThreadStoppedText));
            case StartupChannel::Poll::Empty: break;
        }
        // Only our own listener is asked: another program on the port may answer
        // anything, and must not be taken for the dashboard.
        const auto owner = deps.port_owner(port);
        if (owner && *owner == deps.own_pid && deps.health_answered(port)) return ok();
        // Checked after the attempt, so the port is tried at least once, however late it is.
        if (deps.now() >= deadline) break;
        deps.sleep(kServerWaitPause);
    }
    // A last look, since an error may have arrived during the final attempt and explains more than
    // the general texts below. A message without an error falls through to them.
    if (channel.poll(outcome) == StartupChannel::Poll::Message && outcome)
        return fail(server_error_text(port, *outcome));
    // Asked again to choose the sentence: a foreign owner is named by its process id, while no
    // owner or our own process gives the plain "not ready" text.
    const auto owner = deps.port_owner(port);
    if (owner && *owner != deps.own_pid) return fail(port_held_text(port, *owner));
    return fail(std::string(kServerNotReadyText));
}

bool health_answered(std::uint16_t port) {
    // "Connection: close" asks the server to end the connection after its answer, so the read can
    // finish then instead of running into its time limit.
    const std::string request =
        fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nConnection: close\r\n\r\n", "/health", port);
    // A peer that never closes must not hold the start-up beyond a few reads.
    const auto answer = platform::loopback_exchange(
        port, request, {.connect = kConnectLimit, .write = kReadWriteLimit, .read = kReadWriteLimit, .most = 65536});
    return answer && answer->find("200") != std::string::npos && answer->find("ok") != std::string::npos;
}

}  // namespace vantrel::app
