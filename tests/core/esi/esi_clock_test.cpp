/*
 * Checks that a pause in ESI work is cut short by a deadline or by a stop request. Deadlines
 * belong to a thread and nest through scope objects, which esi_sleep consults before it waits. Two
 * tests need no real waiting, as the fake clock records the sleeps; the last one installs an empty
 * clock and really sleeps on a second thread.
 */
#include "core/esi/esi_clock.hpp"

#include "base/shutdown.hpp"
#include "tests/support/fake_esi_clock.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vantrel::core {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

TEST(EsiDeadline, AScopeNeverExtendsAnEarlierDeadlineAndPutsTheOldOneBack) {
    const auto soon = Steady::now() + 10s;
    const auto later = soon + 50s;
    const auto sooner = soon - 5s;
    EXPECT_FALSE(esi_deadline());
    EXPECT_FALSE(esi_time_left());
    {
        EsiDeadlineScope outer(soon);
        EXPECT_EQ(esi_deadline(), soon);
        struct Case { const char* what; std::optional<EsiDeadline> inner; EsiDeadline in_force; };
        const Case cases[] = {
            {"a later deadline", later, soon},
            {"an earlier deadline", sooner, sooner},
            {"no deadline", std::nullopt, soon},
        };
        for (const auto& c : cases) {
            {
                EsiDeadlineScope inner(c.inner);
                EXPECT_EQ(esi_deadline(), c.in_force) << c.what;
            }
            EXPECT_EQ(esi_deadline(), soon) << c.what << ": the outer deadline is back";
        }
        // Another thread has a deadline only when it is given one.
        std::thread([] { EXPECT_FALSE(esi_deadline()); }).join();
    }
    EXPECT_FALSE(esi_deadline());

    // Time left stops at zero once the deadline has passed, rather than going negative.
    EsiDeadlineScope passed(Steady::now() - 1s);
    EXPECT_EQ(esi_time_left(), 0.0);
}

TEST(EsiDeadline, SleepsEndAtTheDeadline) {
    test::FakeEsiClock clock;
    esi_sleep(700);
    {
        EsiDeadlineScope scope(Steady::now() + 60s);
        esi_sleep(700);
        esi_sleep(5);
    }
    {
        EsiDeadlineScope scope(Steady::now() - 1s);
        esi_sleep(5);   // past the deadline: no sleep at all
    }
    // Four calls leave three records, as the one past its deadline never reaches the clock. The
    // second is 60 seconds less the time already spent, hence a range.
    const auto sleeps = clock.sleeps();
    ASSERT_EQ(sleeps.size(), 3u);
    EXPECT_EQ(sleeps[0], 700);
    EXPECT_GT(sleeps[1], 50);
    EXPECT_LE(sleeps[1], 60);
    EXPECT_EQ(sleeps[2], 5);
}

TEST(EsiClock, TheRealSleepEndsWhenTheProgramIsAskedToStop) {
    // The stop request is shared by the whole program, so it is cleared on every way out. Declared
    // before the future, this guard is destroyed after it, and the future's destructor waits for
    // the sleeper.
    struct ResetStop {
        ~ResetStop() { reset_shutdown_for_tests(); }
    } reset;
    reset_shutdown_for_tests();
    const EsiClock previous = set_esi_clock({});
    auto slept = std::async(std::launch::async, [] { esi_sleep(600); });
    std::this_thread::sleep_for(50ms);   // most likely asleep by now; either way it must end
    request_shutdown();
    const bool ended = slept.wait_for(15s) == std::future_status::ready;
    set_esi_clock(previous);
    EXPECT_TRUE(ended) << "a ten-minute ESI pause outlived the stop";
}

}  // namespace
}  // namespace vantrel::core
