/*
 * Sends requests to the industry routes through a router and checks the redirects, the stored
 * settings and the number of scans started. The scan work is replaced by a counter, so a form that
 * starts a scan can be told from one that only saves. Scans run on other threads, so the tests
 * join them before reading the count.
 */
#include "app/industry/industry_routes.hpp"

#include "app/industry/industry_settings_tab.hpp"
#include "app/industry/industry_state.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

class IndustryRoutes : public ::testing::Test {
protected:
    test::TempHome home;
    Router router;
    ScreenTable screens;
    // Raised on the worker's thread and read on the test's, hence atomic.
    std::atomic<int> scans = 0;

    IndustryRoutes() {
        reset_industry_state_for_tests();
        router.set_state(std::make_shared<ServerState>());
        add_industry_routes(router, screens);
        set_industry_scan_work([this] {
            ++scans;
            return std::expected<IndustryScan, std::string>(IndustryScan{});
        });
    }
    // The scan work holds a pointer to this fixture, so running threads are joined before the
    // members go away.
    ~IndustryRoutes() override {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        set_industry_scan_work({});
        reset_industry_state_for_tests();
    }
    static std::string location(const Response& r) { return std::string(r.headers.get("location").value_or("")); }
};

TEST_F(IndustryRoutes, RescanStartsAScanAndReturnsToAKnownTab) {
    struct Case { std::string body, location; };
    // A missing or empty tab becomes projects. An unknown one gives an empty value, so the posted
    // text is not repeated in the header: the last body decodes to a slash, a word and a line
    // break, and none of it appears.
    const Case cases[] = {
        {"", "/industry?tab=projects"},
        {"tab=", "/industry?tab=projects"},
        {"tab=ledger", "/industry?tab=ledger"},
        {"tab=research", "/industry?tab=research"},
        {"tab=slots", "/industry?tab=slots"},
        {"tab=Ledger", "/industry?tab="},
        {"tab=%2Fevil%0D%0Ax", "/industry?tab="},
    };
    for (const auto& c : cases) {
        auto r = test::post_form(router, "/industry/rescan", c.body);
        EXPECT_EQ(r.status, 303) << c.body;
        EXPECT_EQ(location(r), c.location) << c.body;
        // Each scan must end before the next post. The count below expects one scan for each of
        // the seven posts, and a post made during a running scan might not start another.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    }
    EXPECT_EQ(scans, static_cast<int>(std::size(cases)));
    EXPECT_NE(industry_view().last_scan, nullptr);
}

TEST_F(IndustryRoutes, TheScreenReadsItsQueryAndShowsItsOwnNote) {
    const auto* entry = screens.find("industry");
    ASSERT_NE(entry, nullptr);
    // The screen places the note itself, under its own bar, so the general banner has to stay off
    // or the note could show twice.
    EXPECT_FALSE(entry->note_banner);
    ScreenRequest request{"industry", {}, {}, {{"tab", "settings"}, {"type_id", "+34"}, {"note", "  <b>  "}}};
    const std::string html = entry->render(request);
    EXPECT_NE(html.find("<a class=\"tab on\" href=\"/industry?tab=settings\">Settings</a>"), std::string::npos);
    // The blanks around the note are trimmed before it is escaped.
    EXPECT_NE(html.find("<p class=\"alert\">&lt;b&gt;</p>"), std::string::npos);
    EXPECT_TRUE(html.ends_with("<p class=\"alert\">&lt;b&gt;</p>" + render_industry_settings_tab_now(nullptr)))
        << "the Settings tab body follows the note";
}

TEST_F(IndustryRoutes, TheFormsReturnToTheirTabWithTheOutcome) {
    MUST(core::open_db(core::db_path()));
    struct Case { std::string path, body, location; };
    // When tab is sent twice the first one counts, and a tab the kinds form doesn't serve, such as
    // ledger, leads back to make. A successful kinds post carries no note.
    const Case cases[] = {
        {"/industry/settings", "facility=azbel",
         "/industry?tab=settings&note=Saved.%20Rescanning%20with%20the%20new%20settings."},
        {"/industry/make", "shown=1000", "/industry?tab=make&note=Bar%20updated."},
        {"/industry/kinds", "all=Ships&all=Rigs&show=Rigs", "/industry?tab=make"},
        {"/industry/kinds", "tab=slots&tab=build&all=Ships", "/industry?tab=slots"},
        {"/industry/kinds", "tab=build", "/industry?tab=build"},
        {"/industry/kinds", "tab=ledger", "/industry?tab=make"},
    };
    for (const auto& c : cases) {
        auto r = test::post_form(router, c.path, c.body);
        EXPECT_EQ(r.status, 303) << c.path << " " << c.body;
        EXPECT_EQ(location(r), c.location) << c.path << " " << c.body;
    }
    EXPECT_EQ(test::raw_setting("industry"), R"({"facility":"azbel"})");
    // The last two posts name no kinds, and the stored list ends up empty.
    EXPECT_EQ(test::raw_setting("industry_hidden_kinds"), "[]");
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    EXPECT_EQ(scans, 1) << "only the settings start a scan";

    // From here to the end of the test the settings can't be saved. The form still redirects to
    // its tab, now with a note and the bad mark.
    test::BrokenSettingsTable broken;
    auto failed = test::post_form(router, "/industry/kinds", "all=Ships");
    EXPECT_TRUE(location(failed).starts_with("/industry?tab=make&note=")) << location(failed);
    EXPECT_TRUE(location(failed).ends_with("&bad=1")) << location(failed);
}

}  // namespace
}  // namespace vantrel::app
