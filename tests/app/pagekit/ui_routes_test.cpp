/*
 * Drives the UI routes through a served router over HTTP, and calls snap_fresh directly where
 * exact query values or a fake clock matter. A freshness request answers from the stored record
 * and the render state, and may start a background render as a side effect. Page cache, screens
 * and render threads are shared by the process, so the fixture resets them around each test and
 * joins the threads before the temporary home goes away. Tests that start renders wait for them
 * with a deadline, so a hang fails instead of blocking the run.
 */
#include "app/pagekit/ui_routes.hpp"

#include "app/pagekit/background_render.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/server_state.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "base/json_text.hpp"
#include "core/db/settings.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// Returns a fresh router by value, which the fixture hands to its server, so no routes carry over
// between tests.
Router ui_router() {
    Router r;
    add_ui_routes(r);
    return r;
}

// Members are built before SetUp and destroyed after TearDown, so the home and the server are
// there during both.
class UiRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the first request, so a record or screen left by an earlier test
        // cannot answer it.
        reset_page_cache_for_tests();
        reset_screens_for_tests();
        ASSERT_TRUE(server_.listening());
    }
    void TearDown() override {
        // The renders /snap/fresh started end with the test that asked for them.
        EXPECT_EQ(join_owned_threads(std::chrono::steady_clock::now() + 10s), std::vector<std::string>{});
        reset_page_cache_for_tests();   // nothing of this test is written once its home is gone
        reset_screens_for_tests();
    }

    // Reads the setting from the database and not through a route, so it shows what was really
    // kept. Sorted keys make the text independent of the stored order, and "(none)" covers both a
    // failed lookup and an absent value.
    std::string stored_memory() {
        auto v = core::setting_get(core::db_path(), "page_memory");
        return v && *v ? json_text(**v, {.sort_keys = true}) : std::string("(none)");
    }

    // Declared before the server, so the home exists when the server starts and is destroyed after
    // it.
    test::TempHome home_;
    test::ServedRouter server_{ui_router()};
};

TEST_F(UiRoutes, StatusGivesTheStatusLineAndTheUpdateLine) {
    set_status_text("Checking the star map…");
    auto r = server_.get("/ui/status");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("content-type"), "application/json");
    EXPECT_EQ(r->body, R"({"note":"Checking the star map…","update":""})");
    set_status_text("");
    // An empty text gives an empty note; the key stays in the reply.
    EXPECT_EQ(server_.get("/ui/status")->body, R"({"note":"","update":""})");
}

TEST_F(UiRoutes, RememberKeepsAnObjectOfTextsWhateverItsType) {
    // The wrapping {"k":" and "} take 6 + 2 = 8 bytes, hence the subtraction.
    const std::string kBig = R"({"k":")" + std::string(200'000 - 8, 'x') + R"("})";   // exactly 200,000 bytes
    ASSERT_EQ(kBig.size(), 200'000u);
    struct Case { std::optional<std::string> type; std::string body; int status; std::string stored; };
    // The rows build on each other, so their order matters: a refused body must leave the value of
    // the last accepted row in place. A repeated key keeps its last value, "3". The final row is
    // the largest accepted body plus one space; it is still valid JSON, so it is the count of raw
    // bytes, blanks included, that refuses it.
    const Case cases[] = {
        {"application/json", "{}", 204, "{}"},
        {"text/plain", R"({"b":"2","a":"1"})", 204, R"({"a":"1","b":"2"})"},
        {std::nullopt, R"( {"a":"1","a":"3"} )", 204, R"({"a":"3"})"},
        {"application/json", R"({"a":1})", 400, R"({"a":"3"})"},
        {"application/json", R"({"a":null})", 400, R"({"a":"3"})"},
        {"application/json", R"(["a"])", 400, R"({"a":"3"})"},
        {"application/json", R"({"a":"1"} x)", 400, R"({"a":"3"})"},
        {"application/json", "", 400, R"({"a":"3"})"},
        {"application/json", kBig, 204, R"({"k":")" + std::string(200'000 - 8, 'x') + R"("})"},
        {"application/json", kBig + " ", 400, R"({"k":")" + std::string(200'000 - 8, 'x') + R"("})"},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> type;
        // The view points into the case's own string, which outlives the request. Left empty, it
        // stands for a request without a content type.
        if (c.type) type = *c.type;
        auto r = server_.post("/ui/remember", type, c.body);
        // Messages are cut to 40 characters, as one body is 200,000 bytes long.
        ASSERT_TRUE(r) << c.body.substr(0, 40);
        EXPECT_EQ(r->status, c.status) << c.body.substr(0, 40);
        EXPECT_EQ(r->body, "") << c.body.substr(0, 40);
        EXPECT_EQ(stored_memory(), c.stored) << c.body.substr(0, 40);
    }
}

TEST_F(UiRoutes, RememberRefusesABodyOverTheServerLimitWhileReadingIt) {
    // One byte over the server's own limit gives 413 with a text, unlike the empty 400 that the
    // route gives for a body over its smaller limit.
    auto r = server_.post("/ui/remember", "application/json", std::string(kRequestBodyLimit + 1, ' '));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_EQ(r->body, "Failed to buffer the request body: length limit exceeded");
}

TEST_F(UiRoutes, StaticFilesAreServedByTheirExactNames) {
    auto icon = server_.get("/static/icon.ico");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->header("content-type"), "image/x-icon");
    EXPECT_FALSE(icon->header("cache-control")) << "pictures keep the handler's (absent) cache header";
    // The length is passed because the literal starts with a zero byte; without it the string
    // would be empty.
    EXPECT_EQ(icon->body.substr(0, 4), std::string("\0\0\1\0", 4)) << "an ICO file";
    // The list covers another letter case, an unknown font name, a file from the parent folder and
    // an encoded way up to that folder. All must look the same from outside: 404 with no body.
    for (auto bad : {"/static/fonts/Inter-400.woff2", "/static/fonts/inter-700.woff2", "/static/fonts/icon.ico",
                     "/static/fonts/..%2Ficon.ico"}) {
        auto r = server_.get(bad);
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->status, 404) << bad;
        EXPECT_EQ(r->body, "") << bad;
    }
    // The query does not take part in finding the file. The replies are compared with each other
    // and not with a fixed text, so editing the script does not break the test.
    auto a = server_.get("/static/shell.js"), b = server_.get("/static/shell.js?v=0.7.23");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->status, b->status);
    EXPECT_EQ(a->body, b->body);
}

TEST_F(UiRoutes, FreshWithoutAKeyIsTheStandardQueryRejection) {
    // Of the parameters only key is required: other requests here leave out built, data and shown
    // and still get 200.
    auto r = server_.get("/snap/fresh?built=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body, "Failed to deserialize query string: missing field `key`");
}

TEST_F(UiRoutes, FreshStartsARenderOnlyForKeysThePageLoaderWrites) {
    std::atomic<int> renders{0};
    // Counting happens inside the screen function, so a render that should not have started is
    // seen even if its result is never stored.
    add_screen_for_tests("login", [&](const ScreenRequest&) { return std::string(++renders ? "x" : ""); });
    add_screen_for_tests("library", [&](const ScreenRequest&) { return std::string(++renders ? "x" : ""); });
    // %7C is the encoded bar, so the first key reads login|0||. The market keys have a registered
    // form of screen name but differ in the second or last field: 00 in place of 0, or an added
    // note=x. A refused key gets the ordinary "nothing new" reply, not an error.
    for (std::string key : {"login%7C0%7C%7C", "library%7C0%7C%7C", "market%7C00%7C%7C", "market%7C0%7C%7Cnote%3Dx",
                            "nonsense"}) {
        auto r = server_.get("/snap/fresh?key=" + key);
        ASSERT_TRUE(r) << key;
        EXPECT_EQ(r->status, 200) << key;
        EXPECT_EQ(r->body, R"({"building":false,"newer":false,"offline":false})") << key;
    }
    // Renders run on other threads, so a wrong one needs a moment to show up before the count is
    // read.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(renders, 0);
    EXPECT_FALSE(render_in_flight("login|0||"));
}

TEST_F(UiRoutes, FreshStartsTheFirstRenderAndReportsItAtTheNextAsk) {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m. It holds the render open, so the second request is sure to arrive while it is
    // running.
    bool go = false;
    std::atomic<int> renders{0};
    add_screen_for_tests("market", [&](const ScreenRequest&) {
        ++renders;
        std::unique_lock l(m);
        cv.wait(l, [&] { return go; });
        return std::string("<p>market</p>");
    });
    auto first = server_.get("/snap/fresh?key=market%7C0%7C%7C&built=0&data=&shown=1");
    ASSERT_TRUE(first);
    // The first reply says false although this request starts the render: it describes the state
    // found on arrival.
    EXPECT_EQ(first->body, R"({"building":false,"newer":false,"offline":false})");
    auto second = server_.get("/snap/fresh?key=market%7C0%7C%7C&built=0&data=&shown=1");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, R"({"building":true,"newer":false,"offline":false})");
    {
        // The flag is set under the lock, so the render cannot miss the change between testing it
        // and going to sleep.
        std::lock_guard l(m);
        go = true;
    }
    cv.notify_all();
    // Waiting here also keeps the mutex, the condition variable and the counter alive while the
    // screen function uses them by reference.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (render_in_flight("market|0||") && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    auto third = server_.get("/snap/fresh?key=market%7C0%7C%7C&built=0&data=&shown=1");
    ASSERT_TRUE(third);
    // The request still says built=0, so the finished render counts as newer.
    EXPECT_EQ(third->body, R"({"building":false,"newer":true,"offline":false})");
    EXPECT_EQ(renders, 1) << "a record without an expiry starts nothing more";
}

TEST_F(UiRoutes, NewerNeedsALaterBuildAnotherContentAndOtherData) {
    // In order: has data with an expiry, the expiry, the build time, a number for the data (77),
    // one for the content (88), the render time in seconds and the offline flag. The expiry lies
    // far ahead, so asking does not start a render.
    PageFreshness rec{true, 4'000'000'000.0, 1'700'000'100.0, 77, 88, 0.5, true};
    freshness_put("market|0||", rec);
    struct Case { double built; std::string data, shown; bool newer; };
    // A page is newer if it was built later, its content number differs from shown and its data
    // number differs from data. A data text that is not a number drops the last condition: -77 has
    // a sign that is not accepted, and 18446744073709551616 is 2^64, one more than 64 bits can
    // hold. An equal build time is not later.
    const Case cases[] = {
        {1'700'000'000, "", "1", true},
        {1'700'000'000, "76", "1", true},
        {1'700'000'000, "+76", "1", true},
        {1'700'000'000, "77", "1", false},    // the same replies
        {1'700'000'000, "+77", "1", false},
        {1'700'000'000, "-77", "1", true},    // not a number: only content and time count
        {1'700'000'000, "18446744073709551616", "1", true},
        {1'700'000'000, "", "88", false},     // the same content
        {1'700'000'000, "", "x", true},       // not a number counts as 0
        {1'700'000'100, "", "1", false},      // not built later
    };
    for (const auto& c : cases) {
        // Called directly, so "+77" arrives with its plus sign; in a query string a plain plus
        // would be read as a space.
        SnapFreshQuery q{"market|0||", c.built, c.data, c.shown};
        Response r = snap_fresh(q);
        const std::string want = std::string(R"({"building":false,"newer":)") + (c.newer ? "true" : "false") +
                                 R"(,"offline":true})";
        EXPECT_EQ(r.body, want) << c.built << " " << c.data << " " << c.shown;
    }
    EXPECT_FALSE(render_in_flight("market|0||")) << "the data is valid for a long time yet";
}

TEST_F(UiRoutes, FreshRefreshesAtTheLaterOfExpiryAndTwentyRenderTimes) {
    test::FakePageClock clock(1'700'000'000.0);
    std::atomic<int> renders{0};
    add_screen_for_tests("market", [&](const ScreenRequest&) {
        ++renders;
        return std::string("<p>m</p>");
    });
    const double built = clock.now();
    // wait is the number of seconds after the build at which a refresh is due: the later of the
    // expiry and 20 * render_seconds, the latter held between 20 and 300. A render time of 2 s
    // gives 40, and 30 s gives 600, held at 300.
    struct Case { double expiry, render_seconds, wait; };
    const Case cases[] = {
        {built - 100, 0.5, 20},     // twenty renders are 10 s: at least 20
        {built - 100, 30, 300},     // 600 s: at most 300
        {built - 100, 2, 40},
        {built + 120, 0.5, 120},    // the data expires later still
    };
    for (const auto& c : cases) {
        const int before = renders;
        // Half a second early nothing may start; at the exact second it must. The pair pins the
        // limit from both sides.
        clock.set_now(built + c.wait - 0.5);
        // The record is put back for each row, because the render of the row before has stored its
        // own.
        freshness_put("market|0||", PageFreshness{true, c.expiry, built, 1, 2, c.render_seconds, false});
        (void)snap_fresh(SnapFreshQuery{"market|0||", 0, "", ""});
        EXPECT_FALSE(render_in_flight("market|0||")) << c.wait;
        clock.set_now(built + c.wait);
        (void)snap_fresh(SnapFreshQuery{"market|0||", 0, "", ""});
        auto until = std::chrono::steady_clock::now() + 10s;
        // Both conditions are needed: the count shows that the render began, and the flight check
        // that it has ended, so it cannot overlap the next row.
        while ((renders == before || render_in_flight("market|0||")) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(renders, before + 1) << c.wait;
    }
    // With the first flag off, even 100,000 s after the build no render starts, far beyond the 300
    // s limit of the rows above.
    freshness_put("market|0||", PageFreshness{false, 0, built, 1, 2, 0.5, false});
    clock.set_now(built + 100'000);
    (void)snap_fresh(SnapFreshQuery{"market|0||", 0, "", ""});
    EXPECT_FALSE(render_in_flight("market|0||")) << "a page without ESI data is refreshed only when visited";
}

}  // namespace
}  // namespace vantrel::app
