/*
 * Runs each job of the table on its own thread: job_loop waits, calls the dispatch and waits again
 * until the stop token is set. Work reaches the threads through the dispatcher, an array of
 * functions parallel to job_table under a shared lock. run_soon and stop both cut a wait short,
 * run_soon through the job's Slot and stop through stop_, which the shutdown signal also sets. The
 * server's one runner lives in g_jobs, which spawn_jobs fills and stop_jobs empties.
 */
#include "app/server/jobs.hpp"

#include "app/pagekit/background_render.hpp"
#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <system_error>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel";

std::optional<size_t> job_index(std::string_view id) {
    for (size_t i = 0; i < job_table.size(); ++i)
        if (job_table[i].id == id) return i;
    return std::nullopt;
}

struct Dispatcher {
    std::shared_mutex mu;
    std::array<JobWork, job_table.size()> work;

    // This id has to stay in job_table, because its index is dereferenced here. The other entries
    // start empty, so run_job_work does nothing for them until set_job_work fills them.
    Dispatcher() { work[*job_index("warm-pages")] = [] { prewarm_recent_pages(); }; }
};

Dispatcher& dispatcher() {
    static Dispatcher* d = new Dispatcher;   // jobs may still run while statics go
    return *d;
}

class SteadyJobTimer final : public JobTimer {
public:
    bool wait(std::chrono::seconds d, std::stop_token stop) override { return sleep_unless_stopped(d, std::move(stop)); }
};

// A run that throws is logged and the job carries on after its pause, like any run.
void run_contained(const JobRunner::Dispatch& dispatch, std::string_view id) {
    // An exception that left the thread's function would end the whole program through
    // std::terminate.
    try {
        dispatch(id);
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "job {} failed: {}", id, e.what());
    } catch (...) {
        core::log_error(kLogTarget, "job {} failed: unknown exception", id);
    }
}

}  // namespace

struct JobRunner::Slot {
    std::mutex mu;
    std::stop_source* wait = nullptr;   // the wait under way, if any
    bool soon = false;                  // asked to run before its wait ends
};

namespace {

// The wait before a run: true when the run is due, because the time has come or
// run_soon asked for it; false when the runner stops.
bool wait_for_run(JobRunner::Slot& slot, JobTimer& timer, std::chrono::seconds d, const std::stop_token& stop) {
    std::stop_source ends;
    {
        std::scoped_lock lock(slot.mu);
        // A request made while the job was running is taken here and skips the wait. Several
        // requests set the same flag, so together they give one run.
        if (slot.soon) {
            slot.soon = false;
            return !stop.stop_requested();
        }
        slot.wait = &ends;
    }
    bool due;
    {
        // If the stop has already come, the callback fires at once and the wait ends early. The
        // inner scope removes the callback before ends is destroyed.
        std::stop_callback on_stop(stop, [&ends] { ends.request_stop(); });
        due = timer.wait(d, ends.get_token());
    }
    std::scoped_lock lock(slot.mu);
    // run_soon uses this pointer under the same lock, so clearing it here keeps run_soon from
    // reaching ends after this function returns.
    slot.wait = nullptr;
    if (stop.stop_requested()) return false;
    // run_soon cuts the wait through ends, so the timer answers false; the flag tells that apart
    // from a stop, which is tested first.
    if (slot.soon) {
        slot.soon = false;
        return true;
    }
    return due;
}

void job_loop(const JobSpec& job, size_t index, JobRunner::Slot& slot, JobTimer& timer,
              const JobRunner::Dispatch& dispatch, std::stop_token stop) {
    if (!wait_for_run(slot, timer, first_job_wait(job, index), stop)) return;
    const std::chrono::seconds pause(job.every_secs);
    // Checked again after every wait: a wait that ended just as the stop came must
    // not start a run.
    while (!stop.stop_requested()) {
        run_contained(dispatch, job.id);
        if (!wait_for_run(slot, timer, pause, stop)) return;
    }
}

// Shared, so that run_job_soon, which a job's own run may call, never waits on
// the lock that stop_jobs holds: the runner is stopped outside it.
std::mutex g_jobs_mu;
std::shared_ptr<JobRunner> g_jobs;

}  // namespace

// "library-sync" at index 0 waits min(3600, 5) = 5 s, "ice-watch" at index 5 waits min(60, 55) =
// 55 s, and "tracker" at index 14 waits min(5, 145) = 5 s.
std::chrono::seconds first_job_wait(const JobSpec& job, size_t index) {
    const uint64_t slot = 10 * static_cast<uint64_t>(index) + 5;
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(std::min(job.every_secs, slot)));
}

bool set_job_work(std::string_view id, JobWork work) {
    auto index = job_index(id);
    if (!index) return false;
    auto& d = dispatcher();
    std::unique_lock lock(d.mu);
    d.work[*index] = std::move(work);
    return true;
}

bool job_has_work(std::string_view id) {
    auto index = job_index(id);
    if (!index) return false;
    auto& d = dispatcher();
    std::shared_lock lock(d.mu);
    return static_cast<bool>(d.work[*index]);
}

void reset_job_work_for_tests() {
    // Declared before the lock, so the functions swapped into it are destroyed after the lock is
    // released.
    auto start = Dispatcher().work;
    auto& d = dispatcher();
    std::unique_lock lock(d.mu);
    d.work.swap(start);
}

void run_job_work(std::string_view id) {
    auto index = job_index(id);
    if (!index) return;
    JobWork work;
    {
        auto& d = dispatcher();
        std::shared_lock lock(d.mu);
        // The copy lets the work run outside the lock, so it may call set_job_work itself, and
        // replacing the work during a run leaves that run untouched.
        work = d.work[*index];
    }
    if (work) work();
}

JobTimer& steady_job_timer() {
    static SteadyJobTimer* timer = new SteadyJobTimer;
    return *timer;
}

struct JobRunner::Link {
    Link(std::stop_token token, std::function<void()> f) : on_shutdown(std::move(token), std::move(f)) {}
    std::stop_callback<std::function<void()>> on_shutdown;
};

JobRunner::JobRunner(std::span<const JobSpec> table, JobTimer& timer, Dispatch dispatch)
    : table_(table), dispatch_(std::move(dispatch)) {
    shutdown_link_ = std::make_unique<Link>(shutdown_token(), [this] { stop_.request_stop(); });
    // All slots exist before the first thread starts, because the threads index slots_ without a
    // lock.
    slots_.reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i) slots_.push_back(std::make_unique<Slot>());
    threads_.reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const JobSpec& job = table[i];
        try {
            // A thread that fails to start leaves no entry, so threads_ can be shorter than the
            // table and its positions needn't match; slots_ does match by index.
            threads_.emplace_back([this, &job, i, &timer, token = stop_.get_token()] {
                job_loop(job, i, *slots_[i], timer, dispatch_, token);
            });
        } catch (const std::system_error& e) {
            // The other jobs keep going; this one stays off until the next start.
            core::log_error(kLogTarget, "job {} could not start its thread: {}", job.id, e.what());
        }
    }
}

JobRunner::~JobRunner() { stop(); }

void JobRunner::stop() {
    stop_.request_stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

bool JobRunner::run_soon(std::string_view id) {
    for (size_t i = 0; i < table_.size(); ++i) {
        if (table_[i].id != id) continue;
        Slot& slot = *slots_[i];
        std::scoped_lock lock(slot.mu);
        slot.soon = true;
        if (slot.wait) slot.wait->request_stop();
        return true;
    }
    return false;
}

void spawn_jobs(JobRunner::Dispatch dispatch) {
    if (!dispatch) dispatch = [](std::string_view id) { run_job_work(id); };
    std::scoped_lock lock(g_jobs_mu);
    if (g_jobs) return;
    g_jobs = std::make_shared<JobRunner>(job_table, steady_job_timer(), std::move(dispatch));
}

void spawn_jobs_for_tests(JobTimer& timer, JobRunner::Dispatch dispatch) {
    std::scoped_lock lock(g_jobs_mu);
    if (g_jobs) return;
    g_jobs = std::make_shared<JobRunner>(job_table, timer, std::move(dispatch));
}

bool run_job_soon(std::string_view id) {
    std::shared_ptr<JobRunner> jobs;
    {
        std::scoped_lock lock(g_jobs_mu);
        jobs = g_jobs;
    }
    return jobs && jobs->run_soon(id);
}

// Must not be called from a job's own run, whose thread would then join itself. g_jobs is emptied
// before the join, so run_job_soon answers false meanwhile.
void stop_jobs() {
    std::shared_ptr<JobRunner> jobs;
    {
        std::scoped_lock lock(g_jobs_mu);
        jobs = std::move(g_jobs);
    }
    if (jobs) jobs->stop();
}

size_t running_jobs() {
    std::scoped_lock lock(g_jobs_mu);
    return g_jobs ? g_jobs->started() : 0;
}

}  // namespace vantrel::app
