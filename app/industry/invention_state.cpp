/*
 * Runs at most one costing at a time on a worker thread and keeps its result for readers. Starting
 * marks the state as running, the worker costs without holding the state lock, and publishing
 * clears the mark and stores either a report or an error. The test replacements sit behind a
 * second lock, which is released before the state lock is taken or any work starts.
 */
#include "app/industry/invention_state.hpp"

#include "app/industry/industry_state.hpp"
#include "app/industry/invention_cost.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"

#include <exception>
#include <mutex>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::invent";

struct InventionState {
    std::mutex mu;
    InventionStateFields fields;
};

// Never destroyed: an owned worker may still publish while the program ends.
InventionState& state() {
    static InventionState* s = new InventionState;
    return *s;
}

// An empty function here means the real costing or the real thread starter is used.
struct Injected {
    std::mutex mu;
    std::function<Result<domain::InventionReport>()> work;
    std::function<bool(std::function<void()>)> start_thread;
};

Injected& injected() {
    static Injected* i = new Injected;
    return *i;
}

using Outcome = std::optional<Result<domain::InventionReport>>;   // none: the costing ended early

Result<domain::InventionReport> run_costing() {
    // The function is copied out so the lock is free while the costing runs; otherwise the test
    // setters would wait for the whole costing.
    std::function<Result<domain::InventionReport>()> work;
    {
        auto& i = injected();
        std::scoped_lock lock(i.mu);
        work = i.work;
    }
    return work ? work() : cost_invention();
}

void publish(Outcome outcome) {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    // Cleared before the shutdown check, so every path through here leaves the state ready for
    // another start.
    s.fields.running = false;
    // A costing cut short by the end of the program may be partial: the tab keeps the last good one.
    if (shutdown_requested()) return;
    if (!outcome) {
        s.fields.error = kInventionStoppedText;
    } else if (!*outcome) {
        // Only the error changes: an earlier report stays and can still be shown below the
        // message.
        s.fields.error = std::move(outcome->error().text);
    } else {
        s.fields.report = std::move(**outcome);
    }
}

void invention_worker() {
    // Stays empty if the costing throws, which publish turns into the stopped text. Both handlers
    // are needed, since an exception leaving a thread's function ends the program.
    Outcome outcome;
    try {
        outcome = run_costing();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the invention costing stopped: {}", e.what());
    } catch (...) {
        core::log_error(kLogTarget, "the invention costing stopped: unknown exception");
    }
    publish(std::move(outcome));
}

}  // namespace

void with_invention_state(const std::function<void(const InventionStateFields&)>& read) {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    read(s.fields);
}

void ensure_invention_worker() {
    auto& s = state();
    {
        // Test and set share one lock, so two callers can't both start a worker. The mark is set
        // before the thread exists because a quick worker may publish before the starter returns,
        // and setting it later would overwrite that worker's false.
        std::scoped_lock lock(s.mu);
        if (s.fields.running) return;
        s.fields.running = true;
        s.fields.error.clear();
    }
    std::function<bool(std::function<void()>)> start;
    {
        auto& i = injected();
        std::scoped_lock lock(i.mu);
        start = i.start_thread;
    }
    bool started = false;
    // The state lock is not held here, so even a starter that runs the worker at once on this
    // thread can publish without deadlock. If the starter throws, `started` stays false.
    run_contained("starting the invention costing", [&] {
        started = start ? start(invention_worker) : spawn_detached("invention costing", invention_worker);
    });
    if (started) return;
    // Only the worker clears `running`: without one, no costing would ever start again.
    core::log_error(kLogTarget, "the invention costing thread could not start");
    std::scoped_lock lock(s.mu);
    s.fields.running = false;
    s.fields.error = kInventionStoppedText;
}

void install_invention_worker() {
    set_invention_worker_hook(ensure_invention_worker);
}

void reset_invention_state_for_tests() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    // The injected work and starter are kept; they go back to the real ones only when set to empty
    // functions.
    s.fields = InventionStateFields{};
}

void set_invention_work_for_tests(std::function<Result<domain::InventionReport>()> work) {
    auto& i = injected();
    std::scoped_lock lock(i.mu);
    i.work = std::move(work);
}

void set_invention_thread_starter_for_tests(std::function<bool(std::function<void()>)> start) {
    auto& i = injected();
    std::scoped_lock lock(i.mu);
    i.start_thread = std::move(start);
}

}  // namespace vantrel::app
