/*
 * Guards the slot list with a lock but calls the functions on a copy, so a function may itself
 * call set.
 */
#include "app/server/ordered_slots.hpp"

#include "core/storage/logger.hpp"

#include <exception>
#include <utility>

namespace vantrel::app {

namespace {
constexpr std::string_view kLogTarget = "vantrel";
}

// The old function leaves as the return value instead of being destroyed under the lock. A slot
// past the count throws std::out_of_range.
std::function<void()> OrderedSlots::set(size_t slot, std::function<void()> f) {
    std::scoped_lock lock(mu_);
    return std::exchange(slots_.at(slot), std::move(f));
}

void OrderedSlots::run_each() const {
    std::vector<std::function<void()>> slots;
    {
        std::scoped_lock lock(mu_);
        slots = slots_;
    }
    for (const auto& f : slots) {
        if (!f) continue;
        try {
            f();
        } catch (const std::exception& e) {
            core::log_warn(kLogTarget, "{} failed: {}", what_, e.what());
        } catch (...) {
            core::log_warn(kLogTarget, "{} failed", what_);
        }
    }
}

}  // namespace vantrel::app
