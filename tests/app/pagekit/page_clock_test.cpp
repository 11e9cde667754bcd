#include "app/pagekit/page_clock.hpp"

#include "base/shutdown.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vantrel::app {
namespace {

// A background render waiting out a screen that is still fetching must not hold
// up the program's stop.
TEST(PageClock, TheRealSleepEndsWhenTheProgramStops) {
    auto sleeper = std::async(std::launch::async, [] { page_sleep(3600); });
    request_shutdown();
    const bool ended = sleeper.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    reset_shutdown_for_tests();
    EXPECT_TRUE(ended);
    if (!ended) sleeper.wait();
}

}  // namespace
}  // namespace vantrel::app
