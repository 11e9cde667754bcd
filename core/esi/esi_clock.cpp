#include "core/esi/esi_clock.hpp"

#include "base/shutdown.hpp"
#include "core/storage/config.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace vantrel::core {

namespace {

// Far beyond any wait a header may ask for, and far from overflowing nanoseconds.
constexpr double kLongestSleep = 1e6;

thread_local std::optional<EsiDeadline> t_deadline;

void real_sleep(double seconds) {
    if (!(seconds > 0)) return;
    const auto d = std::chrono::duration<double>(std::min(seconds, kLongestSleep));
    (void)sleep_unless_shutdown(std::chrono::duration_cast<std::chrono::nanoseconds>(d));
}

// Behind a lock rather than std::atomic<std::shared_ptr>: libstdc++ 12 lets go of
// that one's inner lock after a load with relaxed order, so a swap that follows is
// not ordered after the reader's copy of the pointer.
struct ClockSlot {
    std::shared_mutex mutex;
    std::shared_ptr<const EsiClock> clock = std::make_shared<const EsiClock>(EsiClock{unix_now_f64, real_sleep});
};

ClockSlot& clock_slot() {
    static ClockSlot slot;
    return slot;
}

// The clock in use; called outside the lock, since a fake's sleep may wait for a
// test that sets another clock meanwhile.
std::shared_ptr<const EsiClock> current_clock() {
    auto& slot = clock_slot();
    std::shared_lock lock(slot.mutex);
    return slot.clock;
}

}  // namespace

double esi_now() { return current_clock()->now(); }

void esi_sleep(double seconds) {
    if (auto left = esi_time_left()) seconds = std::min(seconds, *left);
    if (!(seconds > 0)) return;
    current_clock()->sleep(seconds);
}

EsiClock set_esi_clock(EsiClock clock) {
    if (!clock.now) clock.now = unix_now_f64;
    if (!clock.sleep) clock.sleep = real_sleep;
    auto fresh = std::make_shared<const EsiClock>(std::move(clock));
    auto& slot = clock_slot();
    std::unique_lock lock(slot.mutex);
    auto prev = std::exchange(slot.clock, std::move(fresh));
    lock.unlock();
    return *prev;
}

std::optional<EsiDeadline> esi_deadline() { return t_deadline; }

std::optional<double> esi_time_left() {
    if (!t_deadline) return std::nullopt;
    const std::chrono::duration<double> left = *t_deadline - std::chrono::steady_clock::now();
    return std::max(left.count(), 0.0);
}

EsiDeadlineScope::EsiDeadlineScope(std::optional<EsiDeadline> deadline) : previous_(t_deadline) {
    if (deadline && (!t_deadline || *deadline < *t_deadline)) t_deadline = deadline;
}

EsiDeadlineScope::~EsiDeadlineScope() { t_deadline = previous_; }

}  // namespace vantrel::core
