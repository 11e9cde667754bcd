/*
 * Holds the one stop source and waits on its tokens: every access goes through the mutex in
 * signal(), and sleep_unless_shutdown is sleep_unless_stopped with the shared token.
 */
#include "base/shutdown.hpp"

#include <condition_variable>
#include <mutex>

namespace vantrel {
namespace {

// `mu` guards the replacing of `source`, not only its use: the reset assigns a new one.
struct Signal {
    std::mutex mu;
    std::stop_source source;
};

Signal& signal() {
    // Never destroyed: threads still waiting while static destructors run must
    // not find it gone.
    static Signal* s = new Signal;
    return *s;
}

}  // namespace

void request_shutdown() {
    auto& s = signal();
    std::scoped_lock lock(s.mu);
    s.source.request_stop();
}

bool shutdown_requested() { return shutdown_token().stop_requested(); }

std::stop_token shutdown_token() {
    auto& s = signal();
    std::scoped_lock lock(s.mu);
    return s.source.get_token();
}

bool sleep_unless_shutdown(std::chrono::nanoseconds d) { return sleep_unless_stopped(d, shutdown_token()); }

bool sleep_unless_stopped(std::chrono::nanoseconds d, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    // The predicate is never true, so a spurious wake-up goes back to waiting and just the stop or
    // the timeout ends it.
    cv.wait_for(lock, stop, d, [] { return false; });
    return !stop.stop_requested();
}

void reset_shutdown_for_tests() {
    auto& s = signal();
    std::scoped_lock lock(s.mu);
    // Tokens taken earlier stay tied to the old source and do not see later requests.
    s.source = std::stop_source{};
}

}  // namespace vantrel
