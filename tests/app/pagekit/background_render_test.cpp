#include "app/pagekit/background_render.hpp"

#include "app/pagekit/page_cache.hpp"
#include "app/server/pages_changed.hpp"
#include "app/pagekit/screens.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

std::string note_of(const std::string& html) {
    const std::string open = "<p class=\"muted small\" id=\"snap-note\">";
    auto at = html.find(open);
    if (at == std::string::npos) return "(no note)";
    at += open.size();
    return html.substr(at, html.find("</p>", at) - at);
}

// A screen that takes `render_seconds` on the page clock and reads one ESI reply
// that expires an hour after the clock's now, like a market page would.
class RenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_page_cache_for_tests();
        register_screen("market", [this](const ScreenRequest& r) { return render(r); });
    }
    void TearDown() override {
        // Background renders use the fake clock: they must be over before it goes.
        EXPECT_TRUE(eventually([] { return !render_in_flight("market|0||"); }));
        reset_page_cache_for_tests();
        reset_screens_for_tests();
    }

    std::string render(const ScreenRequest& r) {
        const int n = ++calls_;
        clock_.advance(render_seconds_);
        if (hook_) {
            std::string special = hook_(n, r);
            if (!special.empty()) return special;
        }
        core::track_note_reply("/markets/10000002/orders/?", 7, clock_.now() + 3600, clock_.now());
        return "<p>market v" + std::to_string(n) + "</p>";
    }

    test::TempHome home_;
    test::FakePageClock clock_{1'700'006'400.0 + 3600};   // 01:00 UTC
    std::atomic<int> calls_{0};
    double render_seconds_ = 0.3;
    std::function<std::string(int, const ScreenRequest&)> hook_;
};

TEST_F(RenderingTest, ARepeatedVisitIsAnsweredFromTheSnapshotAndRefreshedBehindIt) {
    const std::string first = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(first.starts_with("<p>market v1</p><p class=\"muted small\" id=\"snap-note\"></p><script>")) << first;
    ASSERT_TRUE(snap_get("market|0||"));

    clock_.advance(30);
    const std::string second = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(second.starts_with("<p>market v1</p>")) << second;
    EXPECT_EQ(note_of(second), "");
    EXPECT_EQ(calls_, 1) << "a fresh snapshot is answered without rendering";

    clock_.advance(30.5);   // 60.5 s old
    const std::string third = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(third.starts_with("<p>market v1</p>")) << third;
    EXPECT_EQ(note_of(third), "Shown from 1 min ago · updating…");
    ASSERT_TRUE(eventually([&] { return calls_ == 2 && !render_in_flight("market|0||"); }));
    ASSERT_TRUE(snap_get("market|0||"));
    EXPECT_EQ(snap_get("market|0||")->html, "<p>market v2</p>");
    auto rec = page_freshness_get("market|0||");
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->has_expiry);
    EXPECT_NEAR(rec->render_seconds, 0.3, 1e-9);
    EXPECT_EQ(rec->content_stamp, page_fingerprint("<p>market v2</p>"));

    const std::string fourth = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(fourth.starts_with("<p>market v2</p>")) << fourth;
    EXPECT_EQ(calls_, 2);
}

TEST_F(RenderingTest, TheAgeInTheNoteIsRoundedToWholeMinutes) {
    struct Case { double age; std::string note; };
    const Case cases[] = {
        {60, ""}, {61, "Shown from 1 min ago · updating…"}, {89, "Shown from 1 min ago · updating…"},
        {90, "Shown from 2 min ago · updating…"}, {150, "Shown from 3 min ago · updating…"},
        {7200, "Shown from 120 min ago · updating…"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(eventually([] { return !render_in_flight("market|0||"); }));
        save_page_snapshot("market|0||", "<p>stored</p>", 400);
        clock_.advance(c.age);
        const int before = calls_;
        EXPECT_EQ(note_of(render_page_content("market", {}, {}, {})), c.note) << c.age;
        if (c.note.empty()) { EXPECT_EQ(calls_, before) << "no re-render before a minute"; }
    }
}

TEST_F(RenderingTest, ViewsThatAreNeverServedFromTheStore) {
    register_screen("library", [](const ScreenRequest&) { return std::string("<p>library</p>"); });
    register_screen("mail", [](const ScreenRequest&) { return std::string("<p>mail</p>"); });

    const std::string refreshed = render_page_content("market", {}, {}, {{"refresh", "1"}});
    EXPECT_EQ(refreshed, "<p>market v1</p>") << "no key: no note and nothing stored";
    EXPECT_FALSE(snap_get("market|0||"));

    save_page_snapshot("market|0||", "<p>stored</p>", 400);
    const std::string noted = render_page_content("market", {}, {}, {{"note", "Saved"}});
    EXPECT_TRUE(noted.starts_with("<p class=\"alert\" role=\"status\">Saved</p><p>market v2</p>")) << noted;
    EXPECT_NE(noted.find("p.append(\"key\",\"market|0||\")"), std::string::npos) << "the same key as without the note";
    EXPECT_EQ(snap_get("market|0||")->html, "<p>stored</p>") << "a message page is never stored";

    EXPECT_EQ(render_page_content("library", {}, {}, {}), "<p>library</p>");
    EXPECT_EQ(render_page_content("mail", {}, "compose", {}), "<p>mail</p>");
    EXPECT_EQ(snap_recent_visits(), std::vector<std::string>{"market|0||"}) << "library and compose keep no visit";
}

TEST_F(RenderingTest, WhatARenderCarriesDecidesTheNoteAndTheStore) {
    struct Case { std::string html; bool with_expiry; double seconds; std::string note; bool stored; };
    const Case cases[] = {
        {"<p>placeholder</p><!--loading-->", true, 0.5, "(no note)", false},
        {"<p>no esi</p>", false, 0.5, "(no note)", true},
        {"<p>quick</p>", true, 0.1, "", false},
        {"<p>quick but kept</p><!--keep-->", true, 0.1, "", true},
    };
    for (const auto& c : cases) {
        forget_all_snapshots();
        reset_page_cache_for_tests();
        render_seconds_ = c.seconds;
        hook_ = [&](int, const ScreenRequest&) {
            if (c.with_expiry) core::track_note_reply("/x/?", 1, clock_.now() + 60, clock_.now());
            return c.html;
        };
        const std::string got = render_page_content("market", {}, {}, {});
        EXPECT_TRUE(got.starts_with(c.html)) << c.html;
        EXPECT_EQ(note_of(got), c.note) << c.html;
        EXPECT_EQ(snap_get("market|0||").has_value(), c.stored) << c.html;
        EXPECT_EQ(page_freshness_get("market|0||").has_value(), c.with_expiry && c.note == "") << c.html;
    }
}

TEST_F(RenderingTest, AStaleRenderIsShownMarkedAndRenderedAgainWithFreshData) {
    hook_ = [&](int, const ScreenRequest&) {
        // Served from expired stored replies while stale data is allowed, fetched afresh otherwise.
        const bool stale = core::track_allows_stale();
        core::track_note_reply("/x/?", 1, stale ? clock_.now() - 5 : clock_.now() + 600, clock_.now());
        return std::string(stale ? "<p>old data</p>" : "<p>new data</p>");
    };
    const std::string got = render_page_content("market", {}, {}, {});
    EXPECT_TRUE(got.starts_with("<p>old data</p>"));
    EXPECT_EQ(note_of(got), "Checking for newer data…");
    ASSERT_TRUE(eventually([&] { return calls_ == 2 && !render_in_flight("market|0||"); }));
    ASSERT_TRUE(snap_get("market|0||"));
    EXPECT_EQ(snap_get("market|0||")->html, "<p>new data</p>");
}

TEST_F(RenderingTest, AWaitingScreenIsRenderedEveryTenSecondsUntilItsDataIsThere) {
    double start = 0;
    hook_ = [&](int n, const ScreenRequest&) {
        if (n == 1) start = clock_.monotonic();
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

TEST_F(RenderingTest, AFastBackgroundRenderRecordsFreshnessButStoresNoSnapshot) {
    save_page_snapshot("market|0||", "<p>older</p>", 400);
    render_seconds_ = 0.12;
    prewarm_page("market|0||", *split_page_key("market|0||"));
    EXPECT_FALSE(snap_get("market|0||"));
    EXPECT_TRUE(page_freshness_get("market|0||"));
}

TEST_F(RenderingTest, OneBackgroundRenderPerKeyAndAFailureDoesNotBlockTheKey) {
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    hook_ = [&](int n, const ScreenRequest&) -> std::string {
        if (n == 1) {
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
    ASSERT_TRUE(eventually([&] { return calls_ == 2 && !render_in_flight("market|0||"); }));
    EXPECT_TRUE(snap_get("market|0||"));
}

TEST_F(RenderingTest, KeysTheLoaderNeverWritesStartNothing) {
    for (std::string key : {"market|00||", "market|x|tab|", "library|0||", "market|0||note=1", "login|0||"}) {
        page_keys_spawn_task(key);
        EXPECT_FALSE(render_in_flight(key)) << key;
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls_, 0);
}

TEST_F(RenderingTest, TheWarmPagesJobRendersTheDueVisitsInTurn) {
    std::vector<std::string> order;
    register_screen("flips", [&](const ScreenRequest& r) {
        order.push_back("flips " + r.tab.value_or(""));
        return std::string("<p>flips</p>");
    });
    hook_ = [&](int, const ScreenRequest&) {
        order.push_back("market");
        return std::string();
    };
    visits_record("market|0||");
    clock_.advance(1);
    visits_record("flips|x|y|");   // does not read back: skipped
    clock_.advance(1);
    visits_record("flips|0|orders|tab=orders");
    prewarm_recent_pages();
    EXPECT_EQ(order, (std::vector<std::string>{"flips orders", "market"}));
    EXPECT_TRUE(snap_get("market|0||"));
}

TEST(SnapshotNote, TheKeyIsSafeInsideTheScriptAndTheNumbersExact) {
    const std::string html = render_snapshot_note("search|0||q=</script>\xE2\x80\xA8&", "Shown <soon>", 1700000000.25,
                                                  std::nullopt, 18446744073709551615ull);
    EXPECT_TRUE(html.starts_with("<p class=\"muted small\" id=\"snap-note\">Shown &lt;soon&gt;</p><script>"));
    EXPECT_NE(html.find(R"(p.append("key","search|0||q=\u003c/script\u003e\u2028\u0026");)"), std::string::npos);
    EXPECT_NE(html.find(R"(p.append("built","1700000000.25");p.append("data","");p.append("shown","18446744073709551615");)"),
              std::string::npos);
    EXPECT_EQ(html.find("</script>"), html.size() - 9) << "only the closing tag";
    const std::string big = render_snapshot_note("k", "", 1e21, 42, 0);
    EXPECT_NE(big.find(R"(p.append("built","1000000000000000000000");p.append("data","42");)"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
