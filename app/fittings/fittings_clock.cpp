#include "app/fittings/fittings_clock.hpp"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>

namespace vantrel::app {
namespace {

std::mutex g_lock;
std::shared_ptr<const FittingsClock> g_clock;
// Every fitting page reads the clock: until a test puts its own in place the
// real one is read without the lock.
std::atomic<bool> g_replaced{false};

// The coarse clock (a few milliseconds fine) reads in a fraction of the time of
// the precise one, and the ages kept here are whole seconds and minutes.
double real_monotonic() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0) return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

FittingsClock real_clock() { return FittingsClock{real_monotonic}; }

std::shared_ptr<const FittingsClock> current() {
    std::lock_guard g(g_lock);
    if (!g_clock) g_clock = std::make_shared<const FittingsClock>(real_clock());
    return g_clock;
}

}  // namespace

FittingsClock set_fittings_clock(FittingsClock clock) {
    if (!clock.monotonic) clock.monotonic = real_clock().monotonic;
    auto previous = current();
    std::lock_guard g(g_lock);
    g_clock = std::make_shared<const FittingsClock>(std::move(clock));
    g_replaced.store(true, std::memory_order_release);
    return *previous;
}

double fittings_monotonic() {
    if (!g_replaced.load(std::memory_order_acquire)) return real_monotonic();
    return current()->monotonic();
}

}  // namespace vantrel::app
