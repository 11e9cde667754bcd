/*
 * Checks when the background jobs run, mostly in virtual time, so that hours of schedule pass
 * without waiting for them. The runner is given a dispatch that writes down each start and end
 * before and after calling the test's own work, and a test moves the timer to a chosen second and
 * compares the lists. Halting the timer ends the waits still open, so it comes before stopping the
 * runner wherever runs may still be waiting. The later tests cover the real timer, the registry of
 * job work and the server's switch for the jobs.
 */
#include "app/server/jobs.hpp"

#include "app/bin/cli.hpp"
#include "app/bin/wiring.hpp"
#include "app/server/runtime.hpp"
#include "app/server/server.hpp"
#include "base/shutdown.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/virtual_job_timer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using Starts = std::map<std::string, std::vector<int64_t>>;

// Each job's run starts and ends in virtual time, and the most runs of one job
// that were ever under way at once.
class JobSchedule : public ::testing::Test {
protected:
    test::VirtualJobTimer timer{job_table.size()};
    // Jobs run at the same time on different threads, and this guards the records below while they
    // write to them.
    std::mutex mu;
    Starts starts, ends;
    std::map<std::string, int> running, most_at_once;
    // What each job does, given its id; nothing by default. Set it before the runner is made.
    std::function<void(std::string_view)> work = [](std::string_view) {};

    JobRunner::Dispatch recorder() {
        return [this](std::string_view id) {
            const std::string name(id);
            {
                // The lock ends before the work begins. Work may wait for a long time, and one
                // test's work takes the same lock, which would deadlock if it were still held
                // here.
                std::scoped_lock lock(mu);
                starts[name].push_back(timer.now());
                // Counts this run in before comparing, so two overlapping runs of one job leave a
                // 2 behind.
                most_at_once[name] = std::max(most_at_once[name], ++running[name]);
            }
            // A destructor records the end, so a run that throws is recorded too while its
            // exception travels on to the runner.
            struct Done {
                JobSchedule* self;
                std::string name;
                ~Done() {
                    std::scoped_lock lock(self->mu);
                    --self->running[name];
                    self->ends[name].push_back(self->timer.now());
                }
            } done{this, name};
            work(id);
        };
    }

    void TearDown() override { timer.halt(); }
};

TEST(JobTable, NamesTheJobsInTheConsolesOrder) {
    std::vector<std::string_view> ids;
    for (const JobSpec& job : job_table) ids.push_back(job.id);
    const auto names = cli::job_names();
    // Compares in order, so a swapped pair fails as well as a missing name.
    EXPECT_EQ(ids, std::vector<std::string_view>(names.begin(), names.end()));
}

TEST_F(JobSchedule, FirstRunsAreStaggeredTenSecondsUnlessTheIntervalIsShorter) {
    JobRunner runner(job_table, timer, recorder());
    ASSERT_EQ(runner.started(), job_table.size());
    // The last first run is due at 195 s, and a run due at the very second counts as started.
    ASSERT_TRUE(timer.run_until(195));
    timer.halt();
    runner.stop();

    // Place n in the table, counted from 0, starts at 5 + 10n seconds: mining-sync is at place 3
    // and starts at 35. The tracker would start at 145 and gank-feed at 155, but their intervals
    // of 5 and 6 seconds are shorter and decide instead.
    const std::map<std::string, int64_t> want = {
        {"library-sync", 5},  {"warm-pages", 15},    {"finance-sync", 25}, {"mining-sync", 35},
        {"overview-check", 45}, {"ice-watch", 55},   {"flip-scan", 65},    {"industry-scan", 75},
        {"pi-scan", 85},      {"pi-sync", 95},       {"pi-restart", 105},  {"lp-scan", 115},
        {"industry-sync", 125}, {"notifier", 135},   {"tracker", 5},       {"gank-feed", 6},
        {"gank-sweep", 165},  {"haul-scan", 175},    {"update-check", 185}, {"site-check", 195},
    };
    for (const auto& [id, first] : want) {
        ASSERT_FALSE(starts[id].empty()) << id;
        EXPECT_EQ(starts[id].front(), first) << id;
    }
}

TEST_F(JobSchedule, EachPauseCountsFromTheRunsEndAndAFailingJobKeepsItsInterval) {
    work = [this](std::string_view id) {
        // The empty stop token can't be triggered, so this wait ends when its time is up or the
        // timer is halted.
        if (id == "tracker") (void)timer.wait(8s, {});   // a run that takes 8 s
        if (id == "gank-feed") throw std::runtime_error("feed down");
    };
    test::LogCapture log;
    JobRunner runner(job_table, timer, recorder());
    ASSERT_TRUE(timer.run_until(45));
    timer.halt();
    runner.stop();

    // The tracker starts at 5, works for 8 seconds until 13, pauses for 5 and starts again at 18.
    // Counted from start to start it would have been due at 10, in the middle of its own run. The
    // whole map is compared, so a job that isn't due by 45 s must not appear.
    const Starts want = {
        {"library-sync", {5}},
        {"warm-pages", {15, 35}},
        {"finance-sync", {25}},
        {"mining-sync", {35}},
        {"overview-check", {45}},
        {"tracker", {5, 18, 31, 44}},
        {"gank-feed", {6, 12, 18, 24, 30, 36, 42}},
    };
    EXPECT_EQ(starts, want);
    // The fourth run, begun at 44, is cut short by the halt, so its end isn't compared.
    EXPECT_EQ((std::vector<int64_t>(ends["tracker"].begin(), ends["tracker"].begin() + 3)),
              (std::vector<int64_t>{13, 26, 39}));
    for (const auto& [id, most] : most_at_once) EXPECT_EQ(most, 1) << id << " ran twice at once";

    int failures = 0;
    for (const std::string& line : log.lines()) {
        if (line.starts_with("ERROR")) {
            EXPECT_EQ(line, "ERROR vantrel: job gank-feed failed: feed down");
            ++failures;
        }
    }
    // One for each of gank-feed's starts from 6 to 42: a failure neither stops the job nor changes
    // its pause.
    EXPECT_EQ(failures, 7);
}

TEST_F(JobSchedule, AtShutdownEveryWaitEndsAndNoRunStartsAfterTheOneUnderWay) {
    // The tracker's second run is long; the shutdown comes while it is under way.
    work = [this](std::string_view id) {
        if (id != "tracker") return;
        size_t runs;
        {
            std::scoped_lock lock(mu);
            runs = starts["tracker"].size();
        }
        if (runs == 2) {
            // True means the full time passed, so the shutdown didn't cut the run short.
            EXPECT_TRUE(timer.wait(100s, {}));
        }
    };
    JobRunner runner(job_table, timer, recorder());
    ASSERT_TRUE(timer.run_until(30));
    const Starts before = starts;
    ASSERT_EQ(before.at("tracker"), (std::vector<int64_t>{5, 10}));

    request_shutdown();
    // The waiting loops end by themselves; the run under way ends at its own time,
    // and whatever falls due meanwhile does not start.
    timer.jump_to(110);
    runner.stop();
    // The shutdown request holds for the whole process and would stop the jobs of later tests.
    reset_shutdown_for_tests();

    EXPECT_EQ(starts, before);
    // The second run began at 10 and took its full 100 seconds.
    EXPECT_EQ(ends["tracker"].back(), 110);
}

TEST_F(JobSchedule, TwentyLongRunsLeavePageRequestsTheirPool) {
    Router router;
    router.get("/page", [](Request, const ServerState&) -> Reply {
        // A blocking reply needs a free worker, so the page would hang if the jobs' long runs used
        // up the same pool.
        return Reply::blocking([] { return plain_text(200, "page"); });
    });
    test::ServedRouter served(std::move(router));
    ASSERT_TRUE(served.listening());

    work = [this](std::string_view) { (void)timer.wait(100000s, {}); };
    JobRunner runner(job_table, timer, recorder());
    // By 195 s every job has had its first start, and none of those runs has ended.
    ASSERT_TRUE(timer.run_until(195));
    int under_way = 0;
    {
        std::scoped_lock lock(mu);
        for (const auto& [id, n] : running) under_way += n;
    }
    ASSERT_EQ(under_way, 20);

    auto page = served.get("/page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "page");
    // The runs still have almost all of their 100000 seconds to go; halting first lets them end.
    timer.halt();
    runner.stop();
}

TEST_F(JobSchedule, RunSoonBringsOneRunForwardAndThePauseCountsFromIt) {
    // finance-sync's run at 3700 s takes 10 s, and is asked for twice during it.
    work = [this](std::string_view id) {
        if (id == "finance-sync" && timer.now() == 3700) (void)timer.wait(10s, {});
    };
    JobRunner runner(job_table, timer, recorder());
    ASSERT_TRUE(timer.run_until(2));
    EXPECT_TRUE(runner.run_soon("finance-sync"));   // before its first run, due at 25 s
    // An id must match in full; the beginning of one isn't enough.
    EXPECT_FALSE(runner.run_soon("finance"));
    ASSERT_TRUE(timer.run_until(100));
    EXPECT_TRUE(runner.run_soon("finance-sync"));   // in its pause, due at 3602 s
    ASSERT_TRUE(timer.run_until(3703));
    EXPECT_TRUE(runner.run_soon("finance-sync"));
    EXPECT_TRUE(runner.run_soon("finance-sync"));
    ASSERT_TRUE(timer.run_until(8000));
    timer.halt();
    runner.stop();

    // The pause is 3600 s. The request at 2 replaces the run due at 25, the one at 100 replaces
    // 3602 and moves the next to 3700. The two requests during that run become a single run when
    // it ends at 3710, and the next follows at 7310.
    EXPECT_EQ(starts["finance-sync"], (std::vector<int64_t>{2, 100, 3700, 3710, 7310}));
    EXPECT_EQ(starts["mining-sync"], (std::vector<int64_t>{35, 635, 1235, 1835, 2435, 3035, 3635, 4235, 4835, 5435,
                                                           6035, 6635, 7235, 7835}))
        << "the other jobs keep their schedule";
    for (const auto& [id, most] : most_at_once) EXPECT_EQ(most, 1) << id << " ran twice at once";
}

TEST_F(JobSchedule, TheServersJobsRunSoonOnlyWhileTheyRun) {
    // With no runner started there is nothing to bring forward, and the call says so instead of
    // failing.
    EXPECT_FALSE(run_job_soon("finance-sync"));
    spawn_jobs_for_tests(timer, recorder());
    ASSERT_TRUE(timer.run_until(3));
    EXPECT_TRUE(run_job_soon("pi-sync"));
    EXPECT_FALSE(run_job_soon("pi"));
    ASSERT_TRUE(timer.run_until(4));
    timer.halt();
    stop_jobs();
    EXPECT_FALSE(run_job_soon("pi-sync"));
    // Its ordinary first start would have been at 95 s.
    EXPECT_EQ(starts["pi-sync"], std::vector<int64_t>{3});
}

TEST(SteadyJobTimer, WaitsTheTimeOrEndsAtOnceOnStop) {
    // True means the time ran out, false that a stop ended the wait.
    EXPECT_TRUE(steady_job_timer().wait(0s, {}));

    std::stop_source already;
    already.request_stop();
    // A stop requested before the wait counts as well; if it were missed, the test would sit here
    // for an hour.
    EXPECT_FALSE(steady_job_timer().wait(1h, already.get_token()));

    std::stop_source later;
    std::thread stopper([&] {
        std::this_thread::sleep_for(10ms);
        later.request_stop();
    });
    // Here the stop comes from another thread, normally while the wait is already under way, and
    // has to wake it.
    EXPECT_FALSE(steady_job_timer().wait(1h, later.get_token()));
    stopper.join();
}

TEST(JobDispatcher, RunsWhatAJobOfTheTableRegistered) {
    test::TempHome home;   // the tracker's own work reads the characters file
    reset_job_work_for_tests();   // the features earlier tests installed registered theirs
    for (const JobSpec& job : job_table)
        EXPECT_EQ(job_has_work(job.id), job.id == "warm-pages") << job.id << ": only warm-pages has work of its own yet";

    int runs = 0;
    // An unknown id is refused and nothing is kept for it, so running it below does nothing.
    EXPECT_FALSE(set_job_work("no-such-job", [&] { ++runs; }));
    EXPECT_FALSE(job_has_work("no-such-job"));
    run_job("no-such-job");
    run_job("tracker");
    EXPECT_EQ(runs, 0);

    ASSERT_TRUE(set_job_work("tracker", [&] { ++runs; }));
    run_job("tracker");
    run_job("tracker");
    EXPECT_EQ(runs, 2);
    // New work replaces the old: 2 + 10 = 12, where keeping both would give 13.
    ASSERT_TRUE(set_job_work("tracker", [&] { runs += 10; }));
    run_job("tracker");
    EXPECT_EQ(runs, 12);
    // Empty work takes the registration away again.
    ASSERT_TRUE(set_job_work("tracker", {}));
    EXPECT_FALSE(job_has_work("tracker"));
    // The registered work refers to a local variable of this test, so none of it may stay behind.
    reset_job_work_for_tests();
}

// The server starts the jobs only when the switch is on, and stops them when it stops.
TEST(ServerJobs, StartOnlyWithTheJobsSwitchOn) {
    for (bool on : {false, true}) {
        test::TempHome home;
        const std::uint16_t port = test::free_loopback_port();
        ASSERT_NE(port, 0);
        home.set_env("VANTREL_PORT", std::to_string(port));
        // The variable switches the jobs off, so it is set for the off case and left without a
        // value for the on case.
        home.set_env("VANTREL_NO_JOBS", on ? std::nullopt : std::optional<std::string>("1"));
        // The data sources point at this machine, so jobs that start here don't reach the real
        // services.
        home.set_env("VANTREL_SDE_BASE", "http://127.0.0.1:9");
        home.set_env("VANTREL_ESI_BASE", "http://127.0.0.1:9");
        home.set_env("VANTREL_FUZZWORK_BASE", "http://127.0.0.1:9");
        Runtime runtime(1, 2);
        Status served;
        // The server thread writes its result to served, which is read only after the join.
        std::thread server([&] { served = serve_dashboard(runtime); });
        // The jobs are counted once the server answers; earlier, a count of 0 would prove nothing.
        EXPECT_TRUE(test::wait_for_health(port, 10s));
        EXPECT_EQ(running_jobs(), on ? job_table.size() : 0u) << "switch on: " << on;
        runtime.stop();
        server.join();
        EXPECT_TRUE(served) << served.error().text;
        EXPECT_EQ(running_jobs(), 0u) << "stopped with the server";
    }
}

}  // namespace
}  // namespace vantrel::app
