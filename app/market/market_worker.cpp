#include "app/market/market_worker.hpp"

#include "app/access/access_actions.hpp"
#include "app/market/flip_scan.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/sync/sync_jobs.hpp"
#include "core/storage/logger.hpp"

#include <exception>
#include <memory>
#include <mutex>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::market";

struct ScanWorkSlot {
    std::mutex mu;
    FlipScanWork work;
};

ScanWorkSlot& scan_work_slot() {
    static ScanWorkSlot* slot = new ScanWorkSlot;
    return *slot;
}

std::expected<MarketScan, std::string> scan_now() {
    FlipScanWork work;
    {
        auto& slot = scan_work_slot();
        std::scoped_lock lock(slot.mu);
        work = slot.work;
    }
    return work ? work() : run_flip_scan();
}

// The scan's outcome always reaches the state, so `running` never outlives the thread.
void worker_body() {
    try {
        auto scan = scan_now();
        if (scan)
            finish_market_scan(std::make_shared<const MarketScan>(std::move(*scan)));
        else
            fail_market_scan(std::move(scan.error()));
        return;
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the flip scan stopped: {}", e.what());
    } catch (...) {
        core::log_error(kLogTarget, "the flip scan stopped: unknown exception");
    }
    fail_market_scan(std::string(kScanStoppedText));
}

}  // namespace

void ensure_market_worker() {
    if (!claim_market_scan()) return;
    if (spawn_detached("flip scan", worker_body)) return;
    // The caller (a job, a form) carries on; the next trigger tries again.
    core::log_error(kLogTarget, "the flip scan thread could not start");
    fail_market_scan(std::string(kScanStoppedText));
}

void run_flip_scan_job() {
    if (character_count() > 0) ensure_market_worker();
}

void install_market_worker() {
    set_job_work("flip-scan", run_flip_scan_job);
    set_new_pilot_scan(NewPilotScan::Market, ensure_market_worker);
    set_market_worker_starter(ensure_market_worker);
    // The fee notes name the trader; a new scan works the fees out for the new one.
    (void)set_trader_change_step([] {
        forget_market_scan_notes();
        ensure_market_worker();
    });
}

void set_flip_scan_work_for_tests(FlipScanWork work) {
    auto& slot = scan_work_slot();
    std::scoped_lock lock(slot.mu);
    slot.work = std::move(work);
}

}  // namespace vantrel::app
