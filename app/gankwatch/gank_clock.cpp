/*
 * Keeps one process-wide clock behind a lock and routes time and sleep calls through it, so a
 * replacement takes effect for the next call on any thread.
 */
#include "app/gankwatch/gank_clock.hpp"

#include "base/shutdown.hpp"
#include "core/storage/config.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

// Longer than any wait of the watch, short of overflowing the nanoseconds.
constexpr double kLongestSleep = 1e6;

void sleep_for_real(double seconds) {
    // Written as a negation so that NaN returns here too, before the conversion to nanoseconds.
    if (!(seconds > 0)) return;
    (void)sleep_unless_shutdown(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::min(seconds, kLongestSleep))));
}

GankClock real_clock() { return {core::unix_now_f64, sleep_for_real}; }

struct ClockSlot {
    std::mutex lock;
    GankClock clock = real_clock();
};

ClockSlot& slot() {
    static auto* s = new ClockSlot;   // job threads may still ask at exit
    return *s;
}

// Returns a copy, so the lock is free again before the clock is called; otherwise one long sleep
// would block every other caller.
GankClock current() {
    std::lock_guard guard(slot().lock);
    return slot().clock;
}

}  // namespace

double gank_now() { return current().now(); }

void gank_sleep(double seconds) { current().sleep(seconds); }

GankClock set_gank_clock(GankClock clock) {
    GankClock real = real_clock();
    // Filling empty members keeps both functions callable.
    if (!clock.now) clock.now = real.now;
    if (!clock.sleep) clock.sleep = real.sleep;
    std::lock_guard guard(slot().lock);
    return std::exchange(slot().clock, std::move(clock));
}

}  // namespace vantrel::app
