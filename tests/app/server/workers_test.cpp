/*
 * Checks the helpers that run work on threads, from scoped ones that return only when their
 * workers have ended to detached ones that the process owns until shutdown. For the scoped helpers
 * it looks at result order, the page's tracker, failures and the sharing out of indexes. For the
 * detached ones it follows a thread from spawn_detached through the shutdown request to the join
 * with its deadline, and then to the shutdown steps. The shutdown flag and the thread owner are
 * shared by the whole process, so these tests reset the flag and join what they started.
 */
#include "app/server/workers.hpp"

#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/owned_threads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

TEST(Workers, OneWorkerPerItemUnderThePagesTracker) {
    auto page = std::make_shared<core::RequestTracker>();
    core::TrackScope scope(std::make_pair(page, core::TrackMode::AllowStale));
    const std::vector<int> pilots = {3, 1, 2, 5};
    auto results = scoped_each(pilots, [](const int& id) {
        core::track_note_failure();   // counts for the page that started the worker
        // Later items sleep less or more by id: 3, 1, 2 and 5 wait 10, 20, 15 and 0 ms, so the
        // last item tends to finish first and results stored in finishing order would come out
        // wrong.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (5 - id)));
        return id * 10;
    });
    EXPECT_EQ(results, (std::vector<int>{30, 10, 20, 50})) << "results in item order, whatever finished first";
    std::lock_guard g(page->lock);
    EXPECT_EQ(page->misses, 4u);
}

// Item 1 throws at once while the other three sleep for 20 ms. The count is read right after the
// catch, so a scope that passed the failure on early would show fewer than 3.
TEST(Workers, AFailingWorkerFailsTheScopeOnlyOnceAllHaveEnded) {
    std::atomic<int> finished{0};
    const std::vector<int> items = {0, 1, 2, 3};
    auto run = [&] {
        return scoped_each(items, [&](const int& i) {
            if (i == 1) throw std::runtime_error("pilot 1 broke");
            std::this_thread::sleep_for(20ms);
            ++finished;
            return i;
        });
    };
    try {
        run();
        FAIL() << "the failure must reach the page";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "pilot 1 broke");
    }
    EXPECT_EQ(finished, 3);
}

TEST(Workers, APoolTakesEachIndexOnceWithNoMoreWorkersThanItems) {
    struct Case { size_t threads, count, most_workers; };
    // The last number is the smaller of threads and count: 8 threads for 3 items may use 3
    // workers, and with no items the function is not called at all.
    const Case cases[] = {{8, 50, 8}, {8, 3, 3}, {4, 0, 0}, {1, 10, 1}};
    for (const auto& c : cases) {
        std::mutex m;
        // A multiset keeps duplicates, so an index handed out twice counts as 2 instead of
        // vanishing.
        std::multiset<size_t> done;
        std::set<size_t> workers;
        scoped_pool(c.threads, c.count, [&](size_t worker, size_t index) {
            std::lock_guard g(m);
            done.insert(index);
            workers.insert(worker);
        });
        EXPECT_EQ(done.size(), c.count) << c.threads << "/" << c.count;
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(done.count(i), 1u) << i;
        // An upper bound only, since a quick worker may take several indexes before another gets
        // its first.
        EXPECT_LE(workers.size(), c.most_workers);
    }
}

TEST(Workers, DetachedWorkIsContainedAndLogged) {
    test::join_owned_threads_now();   // what earlier tests left running logs nothing into this test's sink
    reset_shutdown_for_tests();   // a thread starts only while the program is not stopping
    std::mutex m;
    std::vector<std::string> lines;
    auto previous = core::set_log_sink([&](core::Level, std::string_view target, std::string_view msg) {
        std::lock_guard g(m);
        lines.push_back(std::string(target) + ": " + std::string(msg));
    });
    std::atomic<bool> ran{false};
    EXPECT_TRUE(spawn_detached("star map download", [] { throw std::runtime_error("disk full"); }));
    EXPECT_TRUE(spawn_detached("second", [&] { ran = true; }));
    // Polls until the failure is logged and the second task has run, for at most five seconds. The
    // lock ends before the sleep because the sink needs the same mutex to add its line.
    auto until = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        {
            std::lock_guard g(m);
            if (!lines.empty() && ran) break;
        }
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(2ms);
    }
    test::join_owned_threads_now();   // before the sink and the flag they reach go
    core::set_log_sink(previous);
    EXPECT_TRUE(ran);
    std::lock_guard g(m);
    EXPECT_EQ(lines, std::vector<std::string>{"vantrel: star map download failed: disk full"});
}

bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Other tests' threads may share the process-wide owner: every name here is this test's own.
class OwnedThreads : public ::testing::Test {
protected:
    void SetUp() override { reset_shutdown_for_tests(); }
    // The release comes first; otherwise the join could wait for a stuck thread until its own 10 s
    // limit runs out.
    void TearDown() override {
        release_.set_value();
        test::join_owned_threads_now();   // the stuck one too, which a shutdown gave up on
    }
    // A wait that ignores the shutdown, as a transfer that does not watch it would.
    std::function<void()> stuck() {
        // The closure holds its own copy of the shared future, so it doesn't reach into the
        // fixture, and the 10 s limit ends it even without a release.
        return [released = released_] { (void)released.wait_for(10s); };
    }

    // Must be declared before released_, whose initializer takes the future from it.
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

TEST_F(OwnedThreads, TheShutdownJoinsThoseThatWatchItAndNamesTheOthers) {
    test::LogCapture log;
    std::atomic<bool> watcher_ended{false};
    ASSERT_TRUE(spawn_detached("owned quick", [] {}));
    ASSERT_TRUE(spawn_detached("owned watcher", [&] {
        (void)sleep_unless_shutdown(60s);
        watcher_ended = true;
    }));
    ASSERT_TRUE(spawn_detached("owned stuck", stuck()));

    request_shutdown();
    std::atomic<bool> late_ran{false};
    EXPECT_FALSE(spawn_detached("owned late", [&] { late_ran = true; })) << "nothing would wait for it";

    // The deadline is well short of the stuck thread's 10 s wait, so that thread is still running
    // when it passes and has to be in the returned names.
    const auto running = join_owned_threads(std::chrono::steady_clock::now() + 300ms);
    EXPECT_TRUE(has(running, "owned stuck"));
    EXPECT_FALSE(has(running, "owned watcher"));
    EXPECT_FALSE(has(running, "owned quick"));
    EXPECT_TRUE(watcher_ended) << "joined, so its work is over";
    EXPECT_FALSE(late_ran);
    EXPECT_TRUE(has(log.lines(), "WARN vantrel: owned stuck still running at shutdown"));

    EXPECT_FALSE(has(join_owned_threads(std::chrono::steady_clock::now() + 10s), "owned stuck"))
        << "a thread named once is not waited for again";
}

TEST_F(OwnedThreads, ShutdownStepsRunOnceTheThreadsHaveEnded) {
    std::atomic<int> written{0};
    std::vector<int> seen;
    ASSERT_TRUE(spawn_detached("owned writer", [&] {
        // Work that finishes what it holds when the program stops, as a render does.
        (void)sleep_unless_shutdown(60s);
        // Without a join first, the step would most likely run within these 20 ms and record 0
        // instead of 1.
        std::this_thread::sleep_for(20ms);
        written = 1;
    }));
    at_shutdown("flush", [&] { seen.push_back(written.load()); });
    // Nothing here calls request_shutdown, so end_owned_work has to raise the request itself;
    // otherwise the writer would sleep on past the 10 s deadline.
    end_owned_work(std::chrono::steady_clock::now() + 10s);
    EXPECT_TRUE(shutdown_requested());
    EXPECT_EQ(seen, std::vector<int>{1}) << "the step saw what the thread wrote";
    end_owned_work(std::chrono::steady_clock::now() + 10s);
    EXPECT_EQ(seen, std::vector<int>{1}) << "steps run once";
}

}  // namespace
}  // namespace vantrel::app
