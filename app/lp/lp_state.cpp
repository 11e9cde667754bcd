/*
 * Runs the scan and moves its outcome into the shared state. ensure_lp_worker sets running under
 * the state lock, then a thread goes through run_lp_refresh and scan_now to finish, which clears
 * running again. The scan itself is called with neither lock held, so readers can still get at the
 * old snapshot and the progress text.
 */
#include "app/lp/lp_state.hpp"

#include "app/lp/lp_scan.hpp"
#include "app/market/flip_routes.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "core/storage/logger.hpp"

#include <exception>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::lp";

struct WorkSlot {
    std::mutex mu;
    LpScanWork work;
};

// Allocated once and not deleted, so a scan thread still running at process exit can't touch a
// destroyed mutex.
WorkSlot& work_slot() {
    static WorkSlot* slot = new WorkSlot;
    return *slot;
}

std::expected<LpSnapshot, std::string> scan_now() {
    LpScanWork work;
    {
        auto& slot = work_slot();
        std::scoped_lock lock(slot.mu);
        // Copied out so that the slot's lock is released before the scan, which may take long.
        work = slot.work;
    }
    return work ? work() : build_lp_snapshot();
}

void finish(std::expected<LpSnapshot, std::string> outcome) {
    std::scoped_lock lock(lp_state_lock());
    auto& s = lp_state();
    s.running = false;
    s.progress.clear();
    // A failure leaves the last snapshot in place beside the error. Success needn't clear the
    // error, as ensure_lp_worker did so at the start.
    if (outcome)
        s.snapshot = std::move(*outcome);
    else
        s.error = std::move(outcome.error());
}

}  // namespace

std::mutex& lp_state_lock() {
    static std::mutex* mu = new std::mutex;
    return *mu;
}

LpState& lp_state() {
    static LpState* state = new LpState;
    return *state;
}

void run_lp_refresh() {
    try {
        finish(scan_now());
        return;
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the LP scan stopped: {}", e.what());
    } catch (...) {
        core::log_error(kLogTarget, "the LP scan stopped: unknown exception");
    }
    finish(std::unexpected(std::string(kLpScanStoppedText)));
}

void ensure_lp_worker() {
    {
        std::scoped_lock lock(lp_state_lock());
        auto& s = lp_state();
        // The test and the set share one lock, so two callers at once can't both start a scan.
        if (s.running) return;
        s.running = true;
        s.progress = kLpStartProgressText;
        s.error.clear();
    }
    if (spawn_detached("LP scan", run_lp_refresh)) return;
    // Left running, no later call could start a scan.
    core::log_error(kLogTarget, "the LP scan thread could not start");
    finish(std::unexpected(std::string(kLpScanStoppedText)));
}

void lp_progress_set(std::string_view text) {
    std::string copy(text);
    std::scoped_lock lock(lp_state_lock());
    lp_state().progress = std::move(copy);
}

void install_lp_worker() {
    set_job_work("lp-scan", ensure_lp_worker);
    set_fee_follower(FeeFollower::LoyaltyPoints, ensure_lp_worker);
    set_star_map_follow_up(StarMapFollowUp::LoyaltyPoints, ensure_lp_worker);
    set_new_pilot_scan(NewPilotScan::LoyaltyPoints, ensure_lp_worker);
}

void set_lp_scan_work_for_tests(LpScanWork work) {
    auto& slot = work_slot();
    std::scoped_lock lock(slot.mu);
    slot.work = std::move(work);
}

void reset_lp_state_for_tests() {
    std::scoped_lock lock(lp_state_lock());
    lp_state() = LpState{};
}

}  // namespace vantrel::app
