/*
 * Lets a test's hook decide the outcome of a named step, at the cost of one atomic load when none
 * is set.
 */
#include "core/db/fault_point.hpp"

#include <atomic>
#include <mutex>

namespace vantrel::core {
namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
FaultHook g_hook;

}  // namespace

void set_fault_hook_for_tests(FaultHook hook) {
    std::scoped_lock lock(g_mutex);
    g_hook = std::move(hook);
    g_armed = static_cast<bool>(g_hook);
}

Status fault_point(std::string_view point) {
    if (!g_armed.load(std::memory_order_relaxed)) return ok();
    FaultHook hook;
    {
        // Copied under the lock but called outside it, so a hook may replace itself without
        // deadlock.
        std::scoped_lock lock(g_mutex);
        hook = g_hook;
    }
    return hook ? hook(point) : ok();
}

}  // namespace vantrel::core
