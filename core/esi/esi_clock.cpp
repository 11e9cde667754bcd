#include "core/esi/esi_clock.hpp"

#include "base/shutdown.hpp"
#include "core/storage/config.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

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

std::atomic<std::shared_ptr<const EsiClock>>& clock_slot() {
    static std::atomic<std::shared_ptr<const EsiClock>> slot{
        std::make_shared<const EsiClock>(EsiClock{unix_now_f64, real_sleep})};
    return slot;
}

}  // namespace

double esi_now() { return clock_slot().load()->now(); }

void esi_sleep(double seconds) {
    if (auto left = esi_time_left()) seconds = std::min(seconds, *left);
    if (!(seconds > 0)) return;
    clock_slot().load()->sleep(seconds);
}

EsiClock set_esi_clock(EsiClock clock) {
    if (!clock.now) clock.now = unix_now_f64;
    if (!clock.sleep) clock.sleep = real_sleep;
    auto prev = clock_slot().exchange(std::make_shared<const EsiClock>(std::move(clock)));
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
