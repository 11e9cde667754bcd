// The runtime's pools: a task never waits while a thread of the pool is free
// (however many wait on something else or look for work), a task that throws
// costs no thread, and a stopped pool starts nothing more.
#include "app/server/work_pool.hpp"

#include "tests/support/log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

TEST(WorkPool, AFreeThreadTakesEachTaskWhileTheOthersWait) {
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        WorkPool pool(threads);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // All threads but one are held by work that waits (an ESI read, say).
        std::vector<std::future<void>> holding;
        for (unsigned i = 0; i + 1 < threads; ++i) {
            auto started = std::make_shared<std::promise<void>>();
            holding.push_back(started->get_future());
            pool.post([started, released] {
                started->set_value();
                released.wait();
            });
        }
        for (auto& h : holding) ASSERT_EQ(h.wait_for(10s), std::future_status::ready) << threads;
        // Bursts and single tasks, some right after another, some after a pause
        // long enough for the free thread to fall asleep.
        for (int round = 0; round < 3; ++round) {
            std::atomic<int> ran{0};
            std::promise<void> all;
            constexpr int kTasks = 50;
            for (int i = 0; i < kTasks; ++i)
                pool.post([&] {
                    if (++ran == kTasks) all.set_value();
                });
            EXPECT_EQ(all.get_future().wait_for(10s), std::future_status::ready) << threads << " threads";
            std::this_thread::sleep_for(5ms);
        }
        release.set_value();
    }

    // The thread that has just finished a task looks for the next; it takes one
    // that blocks, and the task posted right behind must wake the sleeping
    // thread rather than wait for the looker.
    WorkPool pool(2);
    std::this_thread::sleep_for(5ms);   // both threads asleep
    for (int round = 0; round < 20; ++round) {
        std::promise<void> quick;
        pool.post([&] { quick.set_value(); });
        quick.get_future().wait();
        std::promise<void> release, behind;
        std::shared_future<void> released = release.get_future().share();
        pool.post([released] { released.wait(); });
        pool.post([&] { behind.set_value(); });
        EXPECT_EQ(behind.get_future().wait_for(5s), std::future_status::ready) << round;
        release.set_value();
    }
}

TEST(WorkPool, ATaskThatThrowsIsLoggedAndItsThreadGoesOn) {
    test::LogCapture log;
    WorkPool pool(1);
    pool.post([] { throw std::runtime_error("no such station"); });
    std::promise<void> next;
    pool.post([&] { next.set_value(); });
    ASSERT_EQ(next.get_future().wait_for(10s), std::future_status::ready);
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR vantrel: pool task failed: no such station"), lines.end());
}

TEST(WorkPool, AStoppedPoolFinishesWhatRunsAndStartsNothingMore) {
    std::atomic<bool> queued_ran{false}, late_ran{false}, running_ended{false};
    {
        WorkPool pool(1);
        std::promise<void> started, go_on;
        pool.post([&] {
            started.set_value();
            go_on.get_future().wait();
            running_ended = true;
        });
        started.get_future().wait();
        pool.post([&] { queued_ran = true; });
        pool.stop();
        pool.post([&] { late_ran = true; });
        go_on.set_value();
        pool.join();
        EXPECT_TRUE(running_ended);
    }
    EXPECT_FALSE(queued_ran);
    EXPECT_FALSE(late_ran);
}

}  // namespace
}  // namespace vantrel::app
