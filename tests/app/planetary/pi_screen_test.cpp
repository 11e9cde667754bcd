/*
 * Renders the planetary page and checks its HTML, the view it stores and whether it starts a scan.
 * The fixture swaps the worker start for a counter and fixes the clock, so pages come out the same
 * on every run. Tests set up saved settings and the shared report state first, then call
 * render_pi_screen or go through the page loader. Shared state is changed under pi_shared_lock,
 * and that lock must be released before rendering, which reads the same state.
 */
#include "app/planetary/pi_screen.hpp"

#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_key.hpp"
#include "app/pagekit/page_loader.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/server/workers.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_read.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/pi_report_fixture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

namespace vantrel::app {
namespace {

constexpr double kNow = 1'709'640'000;   // 2024-03-05 12:00 UTC, a Tuesday

// The exact bytes a page must be, kept beside this test.
std::string golden(std::string_view name) { return test::golden_text(fmt::format("app/planetary/golden/{}", name)); }

class PiScreen : public ::testing::Test {
protected:
    void SetUp() override {
        reset_pi_views_for_tests();
        // A started worker is only counted: the page shows it running.
        set_pi_thread_start_for_tests([this](std::function<void()>) {
            // The function handed in is dropped, so nothing ever finishes the scan: once started,
            // it counts as running until the state is reset.
            ++starts;
            return true;
        });
    }
    // The hooks can capture the fixture or a test's locals, so they are cleared before those go
    // out of scope.
    void TearDown() override {
        set_pi_money_renderer_for_tests({});
        set_pi_thread_start_for_tests({});
        reset_pi_views_for_tests();
    }
    // The JSON has to be valid, since the parse result is dereferenced unchecked.
    static void save(std::string_view key, std::string_view json) { ASSERT_TRUE(settings_set(key, *parse_json(json))); }
    // The key "" holds the report for the view of all systems; a single system's report sits under
    // its lowercase name, such as "jita".
    static void put_report(const std::string& key, PiReport report) {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().views[key] = std::make_shared<const PiReport>(std::move(report));
    }
    test::TempHome home;
    test::FakePageClock clock{kNow};
    // Atomic because a page may be rendered on another thread, as the std::async test below does.
    std::atomic<int> starts = 0;
};

// The cases run in order on one stored setting, so each builds on the one before. "ALL" leaves
// "jita" from the first case in place, and the last three leave "Amarr". A match ignores case and
// outer spaces; the trimmed text is stored as typed, while the tab shows the name from the
// settings.
TEST_F(PiScreen, ViewValuesStoreOnlyAllOrASavedSystem) {
    save(kPiSettingsKey, R"({"systems":["Jita","Amarr"]})");
    struct Case { std::optional<std::string> value; std::optional<std::string> stored; std::string active_tab; };
    const Case cases[] = {
        {"jita", "\"jita\"", "Jita"},
        {"ALL", "\"jita\"", "Jita"},         // only "all" itself is the all view
        {"all", "null", "all"},
        {"  Amarr ", "\"Amarr\"", "Amarr"},
        {"unknown", "\"Amarr\"", "Amarr"},
        {"", "\"Amarr\"", "Amarr"},
        {std::nullopt, "\"Amarr\"", "Amarr"},
    };
    for (const auto& c : cases) {
        const std::string page = render_pi_screen(c.value, "");
        EXPECT_EQ(test::raw_setting(kPiViewSettingKey), c.stored) << c.value.value_or("(none)");
        EXPECT_NE(page.find("<a class=\"tab on\" href=\"/pi?view=" + c.active_tab + "\">"), std::string::npos)
            << c.value.value_or("(none)");
    }
}

TEST_F(PiScreen, AFailedScanStartsNoWorkerAndARunningOneNoSecond) {
    save(kPiSettingsKey, R"({"systems":["Jita"]})");
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().error = "ESI <down> & out";
    }
    // A stored error holds back the automatic start, so reloading the page after a failure does
    // not scan again and again.
    std::string page = render_pi_screen(std::nullopt, "");
    EXPECT_EQ(starts, 0);
    EXPECT_NE(page.find("</form><span class=\"bad\">ESI &lt;down&gt; &amp; out</span></div>"), std::string::npos);
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().error.clear();
    }
    page = render_pi_screen(std::nullopt, "");
    // With the error gone the same request starts the worker, which shows that the error alone had
    // held it back.
    EXPECT_EQ(starts, 1);
    page = render_pi_screen(std::string("Jita"), "");   // its view is missing too, but one runs
    EXPECT_EQ(starts, 1);
    EXPECT_NE(page.find("<span class=\"muted\">Reading planets…</span><!--loading--><script>setTimeout(() => "
                        "(window.softReload ? softReload() : location.reload()), 4000);</script></div>"),
              std::string::npos);
}

TEST_F(PiScreen, AStatusUpdateIsNotHeldUpByARenderingSection) {
    save(kPiSettingsKey, R"({"systems":["Jita"]})");
    // The money renderer takes a report, so one has to be stored for the render to reach it;
    // otherwise entered.wait() would hang.
    put_report("", test::pi_fixture_report());
    // The first latch tells the test that the render is inside the section, the second keeps it
    // there. The status update therefore surely happens in the middle of a render.
    std::latch entered(1), release(1);
    set_pi_money_renderer_for_tests([&](const PiReport&, const PiSettings&) {
        entered.count_down();
        release.wait();
        return std::string("<!--money-->");
    });
    auto render = std::async(std::launch::async, [] { return render_pi_screen(std::nullopt, ""); });
    entered.wait();
    auto status = std::async(std::launch::async, [] { pi_status_set("Reading prices…"); });
    // The limit of 10 seconds turns a held lock into a failed check. The release has to come
    // before any assertion, because futures from std::async wait for their thread when destroyed.
    const bool returned = status.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.count_down();
    EXPECT_TRUE(returned);
    EXPECT_NE(render.get().find("<!--money-->"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

TEST_F(PiScreen, GoldenWithoutSettingsTheFirstVisitStartsAScan) {
    EXPECT_EQ(render_pi_screen(std::nullopt, ""), golden("pi_no_settings.html"));
    EXPECT_EQ(starts, 1);
}

TEST_F(PiScreen, GoldenWhileAScanRunsWithANote) {
    save(kPiSettingsKey, R"({"systems":["Jita"]})");
    {
        std::scoped_lock lock(pi_shared_lock());
        // Marked as running by hand, so the page shows progress and the start counter stays at
        // zero.
        pi_shared().running = true;
        pi_shared().status = "Reading planets…";
    }
    EXPECT_EQ(render_pi_screen(std::nullopt, "  Saved. "), golden("pi_running.html"));
    EXPECT_EQ(starts, 0);
}

TEST_F(PiScreen, GoldenAfterAFailedScanReloadsStartNothing) {
    save(kPiSettingsKey, R"({"systems":["Jita"]})");
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().error = "ESI didn't answer.";
    }
    EXPECT_EQ(render_pi_screen(std::nullopt, ""), golden("pi_failed.html"));
    // The second render has to match the first: showing the error does not use it up.
    EXPECT_EQ(render_pi_screen(std::nullopt, ""), golden("pi_failed.html"));
    EXPECT_EQ(starts, 0);
}

TEST_F(PiScreen, GoldenTwoSystemsWithAReport) {
    save(kPiSettingsKey, R"({"systems":["Jita","Amarr"],"system_terms":{"jita":{"tax_pct":5},)"
                         R"("Dodixie":{"per_head":350}},"restart_lead_hours":1.5})");
    put_report("", test::pi_fixture_report());
    // Times are set relative to kNow, which the fake clock also returns, so ages and countdowns in
    // the golden page stay fixed. The state was read 1800 seconds ago, Ava's two times lie 600
    // seconds either side of now, and Bo's lies 3600 ahead.
    RestartState restart;
    restart.read_at = kNow - 1800;
    restart.colonies = {{test::kAva, "Ava", test::kJitaI, "Jita I", 2, kNow - 600, kNow + 600},
                        {test::kBo, "Bo", test::kAmarrIII, "Amarr III", 1, kNow + 3600, std::nullopt}};
    pi_restart_state_save(restart);
    pi_colony_state_save(test::pi_fixture_colonies(kNow - 1800));
    EXPECT_EQ(render_pi_screen(std::nullopt, ""), golden("pi_two_systems.html"));
    EXPECT_EQ(starts, 0);
}

}  // namespace
}  // namespace vantrel::app


namespace vantrel::app {
namespace {

// The third click repeats the first. If it were answered from a kept page without storing the
// view, the setting would still hold the null left by "all", and the check for "Jita" would fail.
TEST_F(PiScreen, EveryTabClickThroughThePageLoaderStoresItsView) {
    reset_page_cache_for_tests();
    ScreenTable table;
    add_pi_screen(table);
    install_screens(std::move(table));
    save(kPiSettingsKey, R"({"systems":["Jita","Amarr"]})");
    // With their reports the pages carry the keep marker: the store keeps every one it is offered.
    put_report("", test::pi_fixture_report());
    put_report("jita", test::pi_fixture_report());
    for (const char* view : {"Jita", "all", "Jita"}) {
        (void)render_page_content("pi", std::nullopt, std::nullopt, QueryMap{{"view", view}});
        // This pause is real time, giving the background store a chance to finish, while
        // clock.advance moves just the page's own time.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // snapshots are stored behind the answer
        clock.advance(5);
    }
    EXPECT_EQ(test::raw_setting(kPiViewSettingKey), "\"Jita\"");
    EXPECT_TRUE(page_snapshot_key("pi", std::nullopt, std::nullopt, {}).has_value());   // plain /pi stays cached
    // Waits up to 10 seconds for the storing threads and expects none left over. It has to come
    // before the resets, so that no thread still works on the cache while it is cleared.
    EXPECT_EQ(join_owned_threads(std::chrono::steady_clock::now() + std::chrono::seconds(10)), std::vector<std::string>{});
    reset_page_cache_for_tests();
    reset_screens_for_tests();
}

}  // namespace
}  // namespace vantrel::app
