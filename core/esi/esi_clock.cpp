#include "core/esi/esi_clock.hpp"

#include "core/storage/config.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace vantrel::core {

namespace {

void real_sleep(double seconds) {
    if (!(seconds > 0)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::atomic<std::shared_ptr<const EsiClock>>& clock_slot() {
    static std::atomic<std::shared_ptr<const EsiClock>> slot{
        std::make_shared<const EsiClock>(EsiClock{unix_now_f64, real_sleep})};
    return slot;
}

}  // namespace

double esi_now() { return clock_slot().load()->now(); }

void esi_sleep(double seconds) { clock_slot().load()->sleep(seconds); }

EsiClock set_esi_clock(EsiClock clock) {
    if (!clock.now) clock.now = unix_now_f64;
    if (!clock.sleep) clock.sleep = real_sleep;
    auto prev = clock_slot().exchange(std::make_shared<const EsiClock>(std::move(clock)));
    return *prev;
}

}  // namespace vantrel::core
