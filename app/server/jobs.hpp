// The twenty background jobs: their table, the dispatcher that features register
// their work with, and the runner that keeps each job going on a thread of its own
// (the first wait, the run, the pause counted from the run's end), never on the
// pool that answers page requests. The server start calls spawn_jobs with the
// programs' dispatch (app/bin/wiring) and, once it stops serving, stop_jobs;
// features call set_job_work.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::app {

struct JobSpec {
    std::string_view id;           // the name the dispatcher finds the work by
    uint64_t every_secs;           // the pause after each run
    std::string_view description;  // for the user
};

inline constexpr std::array<JobSpec, 20> job_table{{
    {"library-sync", 3600, "Keep the Library current (the wiki is asked once a day)"},
    {"warm-pages", 20, "Keep the screens you use current while they are closed"},
    {"finance-sync", 3600, "Archive wallets and take a net-worth snapshot"},
    {"mining-sync", 600, "Record mining ledger increases"},
    {"overview-check", 21600, "Add groups CCP added to Vantrel's overview (accounts logged out)"},
    {"ice-watch", 60, "Toast with sound before each ice belt timer ends"},
    {"flip-scan", 900, "Rescan the trade hub's order book"},
    {"industry-scan", 1800, "Cost every buildable item at home: hub prices, trade hub history, pilots"},
    {"pi-scan", 3600, "Price every self-contained P2+ chain on the PI system's planets"},
    {"pi-sync", 3600, "Record what each PI colony is set to make today (pi_daily)"},
    {"pi-restart", 300, "Toast before a PI colony's extractors stop, and when they have"},
    {"lp-scan", 1800, "Value every LP store offer your pilots can use: trade hub prices, history, balances"},
    {"industry-sync", 900, "Archive industry jobs with their material cost for the ledger"},
    {"notifier", 600, "Toast new queue, loss, order, and staple alerts"},
    {"tracker", 5, "Poll online locations and record wormhole jumps"},
    {"gank-feed", 6, "Follow zKillboard's live feed for ganks near home"},
    {"gank-sweep", 600, "Re-check recent ganks and sync contact standings"},
    {"haul-scan", 1800, "Price the trade hub's busiest items at the other hubs for hauling"},
    {"update-check", 86400, "Look for a newer Vantrel release (only when this build has an update address)"},
    {"site-check", 86400, "Read who to support with ISK from the Vantrel site (only when this build has a site address)"},
}};

// Staggers the first runs 10 s apart in table order; a job whose interval is
// shorter than its slot runs first after its interval.
std::chrono::seconds first_job_wait(const JobSpec& job, size_t index);

// ---- the dispatcher ----

using JobWork = std::function<void()>;

// Registers (or replaces) the work of a job of the table; false for any other id.
bool set_job_work(std::string_view id, JobWork work);
bool job_has_work(std::string_view id);
// Tests: the dispatcher as the program starts with it, every registration since forgotten.
void reset_job_work_for_tests();
// Runs the work registered for the job on the calling thread; a job without work
// does nothing.
void run_job_work(std::string_view id);

// ---- the runner ----

// The waits of the job loops. Tests put a clock of virtual time in.
class JobTimer {
public:
    virtual ~JobTimer() = default;
    // Waits `d`; false when `stop` ended the wait first (or had already).
    virtual bool wait(std::chrono::seconds d, std::stop_token stop) = 0;
};

// Waits on the steady clock.
JobTimer& steady_job_timer();

class JobRunner {
public:
    using Dispatch = std::function<void(std::string_view id)>;

    // Starts one thread per job of `table` (which outlives the runner); each waits,
    // runs `dispatch` with its id, pauses and repeats. The shutdown signal stops
    // the runner like stop() does.
    JobRunner(std::span<const JobSpec> table, JobTimer& timer, Dispatch dispatch);
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Ends every wait at once and starts no new run; returns once the runs in
    // progress have ended and every thread is joined.
    void stop();
    size_t started() const { return threads_.size(); }

    // Has the job run its work now instead of at the end of its wait; its next
    // pause counts from that run's end. A job whose run is under way runs once
    // more as soon as it ends, however often it was asked meanwhile. False for an
    // id not in the table.
    bool run_soon(std::string_view id);

    struct Slot;   // one job's wait, which run_soon ends early

private:
    struct Link;
    std::span<const JobSpec> table_;
    Dispatch dispatch_;
    std::stop_source stop_;
    std::unique_ptr<Link> shutdown_link_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::jthread> threads_;
};

// The server's jobs: the table on the steady clock, each run through `dispatch`
// (run_job_work when it is empty). A second call while they run starts nothing.
void spawn_jobs(JobRunner::Dispatch dispatch);
// Stops and joins them; nothing when none run.
void stop_jobs();
// How many job threads the server's jobs keep (0 when none run).
size_t running_jobs();
// JobRunner::run_soon on the server's jobs: for work that is due at once because
// of something the user did (a pilot added, a contact saved). False when the jobs
// don't run.
bool run_job_soon(std::string_view id);

// Tests: the server's jobs on their own clock and dispatch (stop_jobs ends them).
void spawn_jobs_for_tests(JobTimer& timer, JobRunner::Dispatch dispatch);

}  // namespace vantrel::app
