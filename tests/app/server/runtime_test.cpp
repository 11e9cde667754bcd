// The runtime's pools at the end of serving: what runs is waited for within the
// bound and named when it outlasts it, what is queued never starts.
#include "app/server/runtime.hpp"

#include "base/shutdown.hpp"
#include "tests/support/log_capture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

TEST(RuntimeShutDown, WaitsForRunningTasksAndNamesThoseThatOutlastTheBound) {
    reset_shutdown_for_tests();
    test::LogCapture log;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> render_started, read_started;
    std::atomic<bool> queued_ran{false}, watcher_ended{false};
    {
        Runtime runtime(1, 2, 1);
        // One task ends when the shutdown is asked for, one ignores it; with both
        // threads taken, the third waits in the queue.
        spawn_blocking("page render", [&] {
            render_started.set_value();
            (void)sleep_unless_shutdown(60s);
            watcher_ended = true;
        });
        spawn_blocking("esi read", [&, released] {
            read_started.set_value();
            (void)released.wait_for(10s);
        });
        render_started.get_future().wait();
        read_started.get_future().wait();
        spawn_blocking("queued", [&] { queued_ran = true; });

        const auto running = runtime.shut_down(std::chrono::steady_clock::now() + 300ms);
        EXPECT_EQ(running, std::vector<std::string>{"esi read"});
        EXPECT_TRUE(shutdown_requested());
        EXPECT_TRUE(watcher_ended);
        const auto lines = log.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "WARN vantrel: esi read still running at shutdown"), lines.end());
        release.set_value();
        EXPECT_TRUE(runtime.shut_down(std::chrono::steady_clock::now() + 10s).empty()) << "and now it has ended";
    }
    EXPECT_FALSE(queued_ran) << "a stopped pool starts nothing new";
    reset_shutdown_for_tests();
}

}  // namespace
}  // namespace vantrel::app
