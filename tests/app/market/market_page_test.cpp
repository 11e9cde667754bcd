/*
 * Renders the whole market page under different starting conditions and looks for the text a
 * player would see. The cases cover a home without the star map, choices saved between renders, a
 * home without pilots, and a pilot docked in a structure. The structure search runs in the
 * background, so its state is set at the start of the tests that use it and awaited where its
 * result matters. The last test covers the script that reloads a page whose data is still being
 * fetched.
 */
#include "app/market/market_page.hpp"

#include "app/market/structure_markets.hpp"
#include "app/pagekit/page_cache.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vantrel::app {
namespace {

TEST(MarketPage, WithoutTheStarMapOnlyTheNoticeShows) {
    test::EsiTestEnv env;
    EXPECT_EQ(render_market_page({}), kStarMapMissingPanel);
}

TEST(MarketPage, OnlyAForegroundRenderRemembersTheChoices) {
    test::EsiTestEnv env;
    // A background re-render of an old address must not put its range back.
    (void)render_market_page({{"jumps", "5"}, {"avail", "0"}});
    EXPECT_EQ(test::raw_setting("market_range"), std::nullopt);
    EXPECT_EQ(test::raw_setting("market_available_only"), std::nullopt);
    {
        // Choices are saved even though this home has no star map and the page shows only its
        // notice. The range is trimmed and stored in its standard spelling, so " JITA " becomes
        // "Jita".
        ForegroundRender foreground;
        (void)render_market_page({{"jumps", " JITA "}, {"avail", "0"}});
        EXPECT_EQ(test::raw_setting("market_range"), "\"Jita\"");
        EXPECT_EQ(test::raw_setting("market_available_only"), "false");
        (void)render_market_page({{"jumps", "here"}, {"avail", "yes"}});
        // The range changes, but "yes" is no valid value for avail, so the false saved earlier
        // stays.
        EXPECT_EQ(test::raw_setting("market_range"), "\"here\"");
        EXPECT_EQ(test::raw_setting("market_available_only"), "false");
    }
    (void)render_market_page({{"jumps", "7"}});
    // The foreground scope has ended, so a range of 7 applies to that render alone.
    EXPECT_EQ(test::raw_setting("market_range"), "\"here\"");
}

// Polls for about five seconds at most and then returns without failing, so a search that hangs
// shows up in the checks that follow and doesn't block the run.
void wait_for_structure_search() {
    for (int i = 0; i < 500 && structure_scan_state().running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(MarketPage, WithoutContactOrPilotsTheListCountsFromTheTradeHub) {
    test::EsiTestEnv env{std::nullopt, ""};
    set_structure_scan_for_tests({});
    test::write_market_universe();
    const std::string html = render_market_page({});
    EXPECT_NE(html.find("<span class=\"muted\">your trade hub (no pilots yet)</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"/market?avail=1&amp;jumps=Jita\""), std::string::npos);
    EXPECT_NE(html.find("<p class=\"alert bad\">Some orders couldn't be read: Couldn&#39;t reach ESI.</p>"),
              std::string::npos);
    // With no saved range, the page falls back to 10 jumps, counted from the trade hub because
    // there is no pilot to count from.
    EXPECT_NE(html.find("<p class=\"muted body\">Nothing within 10 jumps of Jita yet.</p>"), std::string::npos);
    EXPECT_TRUE(html.starts_with("<div class=\"mb2\"><aside class=\"mb-side\">"));
    EXPECT_FALSE(structure_scan_state().running);   // no pilot, no search

    // A search that names one item opens it and empties the box.
    const std::string item = render_market_page({{"q", "TRITANIUM"}});
    EXPECT_NE(item.find("name=\"q\" value=\"\""), std::string::npos);
    EXPECT_NE(item.find(">Anywhere</a>"), std::string::npos);
}

TEST(MarketPage, APilotDockedInAStructureCountsFromThereAndRemembersIt) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    // Token refresh state is shared by the whole process, so what an earlier test left behind
    // could affect this pilot's calls.
    core::reset_token_refresh_state_for_tests();
    set_structure_scan_for_tests({});
    test::write_market_universe();
    // The angle brackets in the pilot's and the structure's names are there to check that both are
    // escaped in the page.
    auto pilot = test::pilot_record(91000001, "Dock <er>");
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, {{91000001, pilot}}));
    fake.reply("GET", "/characters/91000001/location",
               test::FakeReply::json(200, R"({"solar_system_id":30000144,"structure_id":1000000000777})"));
    fake.reply("GET", "/universe/structures/1000000000777",
               test::FakeReply::json(200, R"({"name":"Perimeter - <Tower>","solar_system_id":30000144})"));
    // The public list is empty, so the structure can become known only through the pilot's own
    // location.
    fake.reply("GET", "/universe/structures", test::FakeReply::json(200, "[]"));

    const std::string html = render_market_page({{"jumps", "here"}});
    // Wait before reading anything, because the search may still be using the fake server and the
    // test's home.
    wait_for_structure_search();
    // Neither reply names a region. It is looked up from the solar system, 30000144, and stored
    // beside it.
    EXPECT_EQ(test::raw_setting("market_structures"), R"({"1000000000777":{"system":30000144,"region":10000002}})");
    EXPECT_NE(html.find("<option value=\"91000001\" selected>Dock &lt;er&gt; · Perimeter - &lt;Tower&gt;</option>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("Nothing in Perimeter - &lt;Tower&gt; yet."), std::string::npos);
    // No pilot may read structure markets: the note says what to do.
    EXPECT_NE(html.find(" Private structure markets need one more permission: EVE access, Update on EVE for each pilot."),
              std::string::npos);
}

TEST(MarketPage, ReloadScriptFollowsStaleCopiesAndARunningSearch) {
    // The first flag alone picks the faster timing: 2.5 seconds when it is set, and 8 seconds when
    // only the second is. With neither, no script is sent and the page stays still.
    EXPECT_EQ(market_reload_script(false, false), "");
    const std::string soon = market_reload_script(true, true);
    // While the cursor is in a form field, the script only sets another timer, so a reload doesn't
    // wipe out what the player is typing.
    EXPECT_EQ(soon,
              "<!--loading--><script>setTimeout(function again() { const a = document.activeElement; if (a && "
              "/^(INPUT|SELECT|TEXTAREA)$/.test(a.tagName)) { setTimeout(again, 2000); return; } (window.softReload ? "
              "softReload() : location.reload()); }, 2500);</script>");
    EXPECT_EQ(market_reload_script(false, true),
              "<!--loading--><script>setTimeout(function again() { const a = document.activeElement; if (a && "
              "/^(INPUT|SELECT|TEXTAREA)$/.test(a.tagName)) { setTimeout(again, 4000); return; } (window.softReload ? "
              "softReload() : location.reload()); }, 8000);</script>");
}

}  // namespace
}  // namespace vantrel::app
