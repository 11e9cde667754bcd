/*
 * Keeps one replaceable clock for the whole process behind a mutex; the file-time count is derived
 * from whatever that clock returns.
 */
#include "app/game_settings/settings_clock.hpp"

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

struct ClockSlot {
    std::mutex lock;
    SettingsClock clock;
};

ClockSlot& slot() {
    static auto* s = new ClockSlot;   // job threads may still ask at exit
    return *s;
}

}  // namespace

std::chrono::system_clock::time_point settings_clock_now() {
    // Copied out so the clock runs with the lock released: one that itself called
    // set_settings_clock would otherwise deadlock.
    SettingsClock clock;
    {
        std::scoped_lock guard(slot().lock);
        clock = slot().clock;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

SettingsClock set_settings_clock(SettingsClock clock) {
    std::scoped_lock guard(slot().lock);
    return std::exchange(slot().clock, std::move(clock));
}

uint64_t now_filetime() {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(settings_clock_now().time_since_epoch());
    if (since.count() < 0) return kFiletimeAt1970;
    // Parts of a tick are dropped: 250 ns past 1970 adds 2.
    return kFiletimeAt1970 + static_cast<uint64_t>(since.count()) / 100;
}

}  // namespace vantrel::app
