// The desktop's own threads end with the window: joined when they stop in time,
// left behind (and named in the log) when they don't.
#include "app/desktop/desktop_threads.hpp"

#include "tests/support/log_capture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DesktopThreads, JoinedWithinTheBoundOrLeftBehindWithAWarning) {
    test::LogCapture log;
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    ASSERT_TRUE(start_desktop_thread("quick", [&] { ++finished; }));
    ASSERT_TRUE(start_desktop_thread("throws", [] { throw std::runtime_error("disk gone"); }));
    ASSERT_TRUE(start_desktop_thread("stuck", [&] {
        while (!release) std::this_thread::sleep_for(1ms);
        ++finished;
    }));

    const auto start = Clock::now();
    EXPECT_FALSE(join_desktop_threads(start + 200ms));
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ERROR vantrel::desktop: throws failed: disk gone",
                                                     "WARN vantrel::desktop: stuck did not stop in time"}));
    release = true;
    while (finished < 2) std::this_thread::sleep_for(1ms);

    // What was joined or left behind is no longer waited for.
    EXPECT_TRUE(join_desktop_threads(Clock::now()));
}

}  // namespace
}  // namespace vantrel::app
