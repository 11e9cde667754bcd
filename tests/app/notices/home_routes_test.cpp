// The home page and "Clear read" through the whole server, on a fresh home.
#include "app/notices/home_routes.hpp"

#include "app/bin/wiring.hpp"
#include "app/industry/industry_state.hpp"
#include "app/lp/lp_state.hpp"
#include "app/market/hauling.hpp"
#include "app/market/market_state.hpp"
#include "app/notices/attention.hpp"
#include "app/notices/notify_state.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// The four scan states are process-wide, so what one test leaves there would show on the next
// test's home page. The fixture clears them before building the router and again on teardown.
void reset_scans() {
    reset_industry_state_for_tests();
    reset_market_state_for_tests();
    reset_haul_state_for_tests();
    reset_lp_state_for_tests();
}

// Member order matters: home is constructed before server, whose initializer calls router(), so
// the router is built with the temporary home in place. Destruction runs the other way: the
// destructor body first, then server, then home.
class HomeServed : public ::testing::Test {
protected:
    test::TempHome home;

    static Router router() {
        reset_scans();
        return MUST(build_router());
    }
    ~HomeServed() override {
        // Joined before the reset, so a thread that is still finishing can't write into state that
        // was just cleared. The deadline is ten seconds from now.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_scans();
    }

    // With no answer it returns a marker text, so a search for expected markup fails with a
    // message instead of reading an empty result. A status other than 200 is recorded and the body
    // still returned.
    std::string page(std::string_view target) {
        auto r = server.get(target);
        if (!r) return "(no answer)";
        EXPECT_EQ(r->status, 200) << target;
        return r->body;
    }
    static void notifier_items(std::string_view items) {
        ASSERT_TRUE(core::write_sealed_file(notify_state_path(), "{\"items\":" + std::string(items) + "}"));
    }
    static bool has(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }

    test::ServedRouter server{router()};
};

TEST_F(HomeServed, AFreshHomeShowsWhatToDoFirst) {
    ASSERT_TRUE(server.listening());
    EXPECT_TRUE(job_has_work("notifier"));
    const std::string html = page("/");
    for (std::string_view part : {
             "<h2>Best moves now</h2>",
             "The scans fill this in: Flip finder, Industry, Hauling, LP store and Planets each add their best move once "
             "they have run.",
             "<h2>Get started</h2>",
             "<b>Save a contact email or URL</b>",
             "<p class=\"small muted\">after the first Industry scan</p>",
             "<span class=\"count\">0</span></header><div class=\"scroll\"><p class=\"muted empty-state\">Nothing needs "
             "you right now.",
             "No characters yet. Add one on <a href=\"/access\">EVE access</a>.",
         })
        EXPECT_TRUE(has(html, part)) << part;
    EXPECT_FALSE(has(html, "Clear read"));
    EXPECT_FALSE(has(html, "This screen is in the shell registry"));

    struct Case {
        std::string target;
        std::string_view on;
    };
    // An unlisted, non-numeric, empty or absent range falls back to 30: /?range=14 must highlight
    // the 30D link.
    const Case cases[] = {{"/?range=7", "7"}, {"/?range=90", "90"}, {"/?range=30", "30"},
                          {"/?range=14", "30"}, {"/?range=abc", "30"}, {"/?range=", "30"}, {"/", "30"}};
    for (const Case& c : cases) {
        const std::string body = page(c.target);
        // The three links are checked for each target, so a second highlighted link fails as
        // surely as a missing one.
        for (std::string_view value : {"7", "30", "90"}) {
            const std::string link = "<a href=\"/?range=" + std::string(value) + "\" class=\"" +
                                     (value == c.on ? "on" : "") + "\">" + std::string(value) + "D</a>";
            EXPECT_TRUE(has(body, link)) << c.target << " " << link;
        }
    }
}

TEST_F(HomeServed, ClearReadHidesTheListedItemsUntilTheirKeysChange) {
    ASSERT_TRUE(server.listening());
    // The last number of an entry is its sighting time, so the loss at 2 is newer than the empty
    // queue at 1.
    notifier_items(R"({"queue-empty:1":["Ann: skill queue empty","Nothing is training.",1],)"
                   R"("loss:1:5":["Ann: ship lost","Check the Alerts tab.",2]})");
    std::string html = page("/");
    EXPECT_TRUE(has(html, "<span class=\"count\">2</span><form method=\"post\" action=\"/command/read\""));
    EXPECT_TRUE(has(html, "<b>Ann: ship lost</b>"));

    // The form body is empty: the request names no items, and the server works out the keys to
    // mark.
    auto cleared = server.post("/command/read", "application/x-www-form-urlencoded", "");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 303);
    EXPECT_EQ(cleared->header("location"), "/?note=Cleared.%20They%20come%20back%20if%20they%20change.");
    EXPECT_EQ(test::raw_setting(kAttentionReadKey), R"(["loss:1:5","queue-empty:1"])") << "newest first";

    html = page("/?note=Cleared.%20They%20come%20back%20if%20they%20change.");
    // A missing banner makes find return npos, the largest value, so the comparison fails then
    // too.
    EXPECT_TRUE(html.find("<p class=\"alert\" role=\"status\">Cleared. They come back if they change.</p>") <
                html.find("<div class=\"kpis cmd-kpis\">"))
        << "the note banner comes before the body";
    EXPECT_TRUE(has(html, "<span class=\"count\">0</span></header>"));
    EXPECT_FALSE(has(html, "Ann: ship lost"));

    // The queue alert keeps its key and stays hidden. The loss has the same texts as before but
    // the key loss:1:6, which isn't marked, so one of the two items is listed.
    notifier_items(R"({"queue-empty:1":["Ann: skill queue empty","Nothing is training.",1],)"
                   R"("loss:1:6":["Ann: ship lost","Check the Alerts tab.",3]})");
    html = page("/");
    EXPECT_TRUE(has(html, "<span class=\"count\">1</span>"));
    EXPECT_TRUE(has(html, "<b>Ann: ship lost</b>"));
    EXPECT_FALSE(has(html, "Ann: skill queue empty"));
}

TEST_F(HomeServed, AMarkThatCantBeStoredComesBackAsABadNote) {
    ASSERT_TRUE(server.listening());
    notifier_items(R"({"loss:1:5":["Ann: ship lost","Check the Alerts tab.",2]})");
    std::optional<test::RawResponse> answer;
    {
        // The inner scope limits the broken table to the post, so it has ended when raw_setting
        // looks for a stored mark below.
        test::BrokenSettingsTable broken;
        answer = server.post("/command/read", "application/x-www-form-urlencoded", "");
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 303);
    const std::string location = answer->header("location").value_or("");
    // The wording of the failure note is left open; what is fixed is that it isn't the success
    // text and carries the bad flag.
    EXPECT_TRUE(location.starts_with("/?note=")) << location;
    EXPECT_TRUE(location.ends_with("&bad=1")) << location;
    EXPECT_FALSE(location.starts_with("/?note=Cleared")) << location;
    EXPECT_EQ(test::raw_setting(kAttentionReadKey), std::nullopt);
}

}  // namespace
}  // namespace vantrel::app
