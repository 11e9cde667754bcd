/*
 * Lets one industry scan run at a time and hands its outcome to the pages. ensure_industry_worker
 * marks the state as running and starts a thread; the worker does the injected work without a
 * lock, and publish then stores the new scan or the error and clears the mark. The hooks sit
 * behind a second lock and are copied out before the state's lock is taken, so this code never
 * holds both itself.
 */
#include "app/industry/industry_state.hpp"

#include "app/market/flip_routes.hpp"
#include "app/market/market_state.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"

#include <exception>
#include <mutex>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::industry";

// The error and the last scan are independent: a failed scan sets the error and leaves the older
// scan readable.
struct IndustryState {
    std::mutex mu;
    std::string status;
    std::string error;
    std::shared_ptr<const IndustryScan> last_scan;
    bool running = false;
};

// Never destroyed: an owned worker may still publish while the program ends.
IndustryState& state() {
    static IndustryState* s = new IndustryState;
    return *s;
}

// Empty members are allowed: without work a scan fails with a fixed text, without an invention
// hook nothing follows a scan, and without a starter spawn_detached is used.
struct Injected {
    std::mutex mu;
    IndustryScanWork work;
    std::function<void()> invention;
    IndustryThreadStarter start_thread;
};

Injected& injected() {
    static Injected* i = new Injected;
    return *i;
}

// Returns a copy so that the hook runs after the lock is released and may take as long as it
// likes.
template <class T>
T injected_copy(T Injected::*member) {
    auto& i = injected();
    std::scoped_lock lock(i.mu);
    return i.*member;
}

template <class T>
void inject(T Injected::*member, T value) {
    auto& i = injected();
    std::scoped_lock lock(i.mu);
    i.*member = std::move(value);
}

using ScanOutcome = std::expected<IndustryScan, std::string>;

ScanOutcome run_scan() {
    auto work = injected_copy(&Injected::work);
    if (!work) return std::unexpected(std::string(kNoIndustryScanText));
    return work();
}

// Takes the outcome of a scan, good or failed, and is the worker's last step.
void publish(ScanOutcome outcome) {
    auto invention = injected_copy(&Injected::invention);
    auto& s = state();
    std::scoped_lock lock(s.mu);
    // Cleared before the early returns, so no outcome can leave the state marked as running and
    // block later scans.
    s.running = false;
    // A scan cut short by the end of the program may be partial: the pages keep the last good one.
    if (shutdown_requested()) return;
    if (!outcome) {
        s.error = std::move(outcome.error());
        s.status.clear();
        return;
    }
    // The elapsed time has to be read before the next line moves the scan away.
    s.status = scan_finished_text(outcome->elapsed);
    // A new object replaces the pointer, so a page still rendering the previous scan keeps it
    // intact.
    s.last_scan = std::make_shared<const IndustryScan>(std::move(*outcome));
    // The hook must not call industry_view or set_industry_status_text on this thread: the mutex
    // is held and isn't recursive.
    if (invention) run_contained("starting the invention worker", invention);
}

// An exception from the work ends in a failed outcome too. Otherwise the running mark would stay
// set and every later start would report success without scanning. The details go to the log, and
// the page gets a fixed text.
void industry_scan_worker() {
    try {
        publish(run_scan());
        return;
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the industry scan stopped: {}", e.what());
    } catch (...) {
        core::log_error(kLogTarget, "the industry scan stopped: unknown exception");
    }
    publish(std::unexpected(std::string(kIndustryScanStoppedText)));
}

// Fits the triggers' plain void signature. A failed start still shows through the state's error.
void start_discarding_outcome() {
    (void)ensure_industry_worker();
}

}  // namespace

IndustryView industry_view() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    return IndustryView{s.status, s.error, s.last_scan, s.running};
}

void set_industry_status_text(std::string_view text) {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.status = text;
}

Status ensure_industry_worker() {
    {
        auto& s = state();
        std::scoped_lock lock(s.mu);
        // The test and the mark happen under one lock, so two callers can't both start a thread.
        if (s.running) return ok();
        s.running = true;
        s.status = kReadingPilotsText;
        s.error.clear();
    }
    // The state's lock is already released here, since a starter may run the worker at once on
    // this thread and publish needs that lock.
    auto start = injected_copy(&Injected::start_thread);
    bool started = false;
    run_contained("starting the industry scan", [&] {
        started = start ? start(industry_scan_worker) : spawn_detached("industry scan", industry_scan_worker);
    });
    if (started) return ok();
    core::log_error(kLogTarget, "the industry scan thread could not start");
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.running = false;
    s.status.clear();
    s.error = kSpawnFailedText;
    return fail(std::string(kSpawnFailedText));
}

void set_industry_scan_work(IndustryScanWork work) {
    inject(&Injected::work, std::move(work));
}

void set_invention_worker_hook(std::function<void()> start) {
    inject(&Injected::invention, std::move(start));
}

// A trigger that arrives during a scan is neither queued nor repeated afterwards, as they all go
// through ensure_industry_worker.
void install_industry_worker() {
    set_job_work("industry-scan", start_discarding_outcome);
    set_new_pilot_scan(NewPilotScan::Industry, start_discarding_outcome);
    (void)set_star_map_follow_up(StarMapFollowUp::Industry, start_discarding_outcome);
    set_fee_follower(FeeFollower::Industry, start_discarding_outcome);
}

// The injected hooks stay as they are. A worker still running would publish into the reset state.
void reset_industry_state_for_tests() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.status.clear();
    s.error.clear();
    s.last_scan.reset();
    s.running = false;
}

void set_industry_thread_starter_for_tests(IndustryThreadStarter start) {
    inject(&Injected::start_thread, std::move(start));
}

}  // namespace vantrel::app
