/*
 * Checks that a shutdown request from another thread ends a long sleep early and stays in force
 * until it is reset.
 */
#include "base/shutdown.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using namespace vantrel;

TEST(Shutdown, CutsSleepsShortAndStaysRequested) {
    // The request outlives the calls that make it, so the test clears it first and again at the
    // end.
    reset_shutdown_for_tests();
    EXPECT_TRUE(sleep_unless_shutdown(1ms));

    const auto start = std::chrono::steady_clock::now();
    std::jthread requester([] {
        std::this_thread::sleep_for(20ms);
        request_shutdown();
    });
    EXPECT_FALSE(sleep_unless_shutdown(60s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(shutdown_requested());
    EXPECT_FALSE(sleep_unless_shutdown(60s));   // already requested: no wait at all

    reset_shutdown_for_tests();
    EXPECT_FALSE(shutdown_requested());
}
