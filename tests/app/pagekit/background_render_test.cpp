/*
 * Tests rendering pages in the background: when a render is repeated or given up, and what
 * snapshot, freshness record and in-flight flag it leaves behind. hook_ plays the market screen
 * and gets the number of the render, from 1; calls_ counts the renders and render_seconds_ sets
 * how long one takes. prewarm_page renders before it returns, so its results are checked at once,
 * while renders started by the spawn functions have to be awaited with eventually.
 */
#include "app/pagekit/background_render.hpp"

#include "app/server/pages_changed.hpp"
#include "base/shutdown.hpp"
#include "tests/app/pagekit/render_fixture.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using test_support::RenderingTest;

TEST_F(RenderingTest, AWaitingScreenIsRenderedEveryTenSecondsUntilItsDataIsThere) {
    double start = 0;
    hook_ = [&](int n, const ScreenRequest&) {
        if (n == 1) start = clock_.monotonic();
        // The waiting mark in the page is what asks for another try. Renders take no time here and
        // a 10 s sleep precedes each retry, so the tries at 0, 10 and 20 s wait and the one at 30
        // s is done: 4 renders, 3 sleeps.
        return clock_.monotonic() - start < 30 ? std::string("<p>wait</p><!--waiting-->") : std::string();
    };
    render_seconds_ = 0;
    prewarm_page("market|0||", *split_page_key("market|0||"));
    EXPECT_EQ(calls_, 4);
    EXPECT_EQ(clock_.sleeps(), (std::vector<double>{10, 10, 10}));
    EXPECT_TRUE(page_freshness_get("market|0||"));
    EXPECT_FALSE(render_in_flight("market|0||"));
}

TEST_F(RenderingTest, AScreenStillWaitingAfterSixMinutesLeavesTheStoredCopy) {
    save_page_snapshot("market|0||", "<p>last good</p>", 400);
    hook_ = [](int, const ScreenRequest&) { return std::string("<p>wait</p><!--waiting-->"); };
    render_seconds_ = 0;
    prewarm_page("market|0||", *split_page_key("market|0||"));
    EXPECT_EQ(calls_, 37) << "renders at 0, 10, ... 360 s";
    EXPECT_EQ(snap_get("market|0||")->html, "<p>last good</p>");
}

TEST_F(RenderingTest, AChangeDuringTheRenderRendersAgain) {
    struct Case { double seconds; bool always; int renders; };
    // A render is repeated if the counter moved while it ran. At 25 s each, renders end at 25, 50
    // and 75 s; only the third is past 60 s, so it is the last, and the recorded time is 25, not
    // 75.
    const Case cases[] = {
        {1, false, 2},    // one change: rendered once more
        {25, true, 3},    // a stream of changes: stopped once 60 s have passed
    };
    for (const auto& c : cases) {
        calls_ = 0;
        render_seconds_ = c.seconds;
        hook_ = [&](int n, const ScreenRequest&) {
            if (c.always || n == 1) pages_changed_at().fetch_add(1);
            return std::string();
        };
        prewarm_page("market|0||", *split_page_key("market|0||"));
        EXPECT_EQ(calls_, c.renders) << c.seconds;
        auto rec = page_freshness_get("market|0||");
        ASSERT_TRUE(rec);
        EXPECT_NEAR(rec->render_seconds, c.seconds, 1e-9) << "the last render only";
    }
}

TEST_F(RenderingTest, ARenderTheStopCutsShortStoresNothing) {
    struct Case { std::string what; bool waiting; int stop_at; int renders; };
    const Case cases[] = {
        {"a slow render", false, 1, 1},
        {"a screen still fetching its data", true, 2, 2},
    };
    for (const auto& c : cases) {
        reset_page_cache_for_tests();
        save_page_snapshot("market|0||", "<p>last good</p>", 400);
        calls_ = 0;
        hook_ = [&](int n, const ScreenRequest&) -> std::string {
            // Raised inside the render, so the shutdown comes while a page is being made. The
            // waiting screen gets through one full try first and is stopped in its second.
            if (n == c.stop_at) request_shutdown();
            return c.waiting ? "<p>wait</p><!--waiting-->" : "<p>half of it</p>";
        };
        prewarm_page("market|0||", *split_page_key("market|0||"));
        // Cleared before the checks: a failing ASSERT returns at once and would leave the flag set
        // for later tests.
        reset_shutdown_for_tests();
        EXPECT_EQ(calls_, c.renders) << c.what;
        ASSERT_TRUE(snap_get("market|0||")) << c.what;
        EXPECT_EQ(snap_get("market|0||")->html, "<p>last good</p>") << c.what;
        EXPECT_FALSE(page_freshness_get("market|0||")) << c.what;
        EXPECT_FALSE(render_in_flight("market|0||")) << c.what;
    }
}

TEST_F(RenderingTest, AFastBackgroundRenderRecordsFreshnessButStoresNoSnapshot) {
    save_page_snapshot("market|0||", "<p>older</p>", 400);
    render_seconds_ = 0.12;
    prewarm_page("market|0||", *split_page_key("market|0||"));
    // The copy saved above has to be gone too, not merely left unreplaced.
    EXPECT_FALSE(snap_get("market|0||"));
    EXPECT_TRUE(page_freshness_get("market|0||"));
}

TEST_F(RenderingTest, OneBackgroundRenderPerKeyAndAFailureDoesNotBlockTheKey) {
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    hook_ = [&](int n, const ScreenRequest&) -> std::string {
        if (n == 1) {
            // Holds the first render open, so the key is still in flight while both ways of
            // starting another are tried; neither may add a render.
            std::unique_lock l(m);
            cv.wait(l, [&] { return go; });
            throw std::runtime_error("screen broke");
        }
        return {};
    };
    page_keys_spawn_task("market|0||");
    ASSERT_TRUE(eventually([&] { return calls_ == 1; }));
    page_keys_spawn_task("market|0||");
    spawn_refresh_thread("market|0||", *split_page_key("market|0||"));
    EXPECT_TRUE(render_in_flight("market|0||"));
    {
        std::lock_guard l(m);
        go = true;
    }
    cv.notify_all();
    ASSERT_TRUE(eventually([] { return !render_in_flight("market|0||"); }));
    EXPECT_EQ(calls_, 1);

    page_keys_spawn_task("market|0||");
    // calls_ goes up before the hook runs and the flag drops when the render is over, so waiting
    // for both means the snapshot can be checked.
    ASSERT_TRUE(eventually([&] { return calls_ == 2 && !render_in_flight("market|0||"); }));
    EXPECT_TRUE(snap_get("market|0||"));
}

TEST_F(RenderingTest, KeysTheLoaderNeverWritesStartNothing) {
    for (std::string key : {"market|00||", "market|x|tab|", "library|0||", "market|0||note=1", "login|0||"}) {
        page_keys_spawn_task(key);
        EXPECT_FALSE(render_in_flight(key)) << key;
    }
    // A wrongly started render would run on another thread; the pause gives it time to show in
    // calls_.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls_, 0);
}

TEST_F(RenderingTest, TheWarmPagesJobRendersTheDueVisitsInTurn) {
    std::vector<std::string> order;
    add_screen_for_tests("flips", [&](const ScreenRequest& r) {
        order.push_back("flips " + r.tab.value_or(""));
        return std::string("<p>flips</p>");
    });
    hook_ = [&](int, const ScreenRequest&) {
        order.push_back("market");
        return std::string();
    };
    visits_record("market|0||");
    // Moves the clock so the visits have different times: the latest one, flips, has to be
    // rendered first.
    clock_.advance(1);
    visits_record("flips|x|y|");   // does not read back: skipped
    clock_.advance(1);
    visits_record("flips|0|orders|tab=orders");
    prewarm_recent_pages();
    EXPECT_EQ(order, (std::vector<std::string>{"flips orders", "market"}));
    EXPECT_TRUE(snap_get("market|0||"));
}

}  // namespace
}  // namespace vantrel::app
