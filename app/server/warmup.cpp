/*
 * Runs the start-up work in one pass on a pool thread: status line, star map check, then the
 * lookup slots that features filled through set_warmup_lookup. A missing star map database or a
 * requested shutdown ends the pass before any lookup is built.
 */
#include "app/server/warmup.hpp"

#include "app/server/ordered_slots.hpp"
#include "app/server/runtime.hpp"
#include "app/server/server_state.hpp"
#include "base/shutdown.hpp"
#include "core/sde/sde_update.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/logger.hpp"

#include <chrono>
#include <filesystem>
#include <utility>

namespace vantrel::app {

namespace {

constexpr std::string_view kTimingTarget = "vantrel::timing";

// A lookup that fails is built again by the first page that needs it.
OrderedSlots& lookups() {
    // Allocated and never deleted, so a pool thread still building during process exit doesn't
    // meet a destroyed object.
    static auto* l = new OrderedSlots(kWarmupLookups, "warm-up lookup");
    return *l;
}

}  // namespace

std::function<void()> set_warmup_lookup(WarmupLookup slot, std::function<void()> build) {
    return lookups().set(static_cast<size_t>(slot), std::move(build));
}

void startup_warmup_task(const std::function<void()>& check_star_map) {
    set_status_text(std::string(core::kSdeCheckingText));
    if (check_star_map) check_star_map();
    std::error_code ec;
    // With the error code overload a failed file query doesn't throw; it counts as missing.
    if (!std::filesystem::exists(core::universe_db_path(), ec)) return;
    if (shutdown_requested()) return;

    // Timing starts here, so the logged figure leaves out the star map check.
    const auto start = std::chrono::steady_clock::now();
    lookups().run_each();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    core::log_info(kTimingTarget, "warm-up {} ms", ms.count());
}

void spawn_startup_warmup(std::function<void()> check_star_map) {
    spawn_blocking("start-up warm-up", [check = std::move(check_star_map)] { startup_warmup_task(check); });
}

}  // namespace vantrel::app
