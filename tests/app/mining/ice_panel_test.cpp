/*
 * Checks the ice watch page by searching the HTML that render_ice_watch_page returns for exact
 * fragments. The first test covers two number formatters alone. The fixture tests run in a
 * temporary home with a page clock held at a set time, because the page is built from stored
 * settings, saved timers and two databases, and measures its times against that clock. They fill
 * those stores, or leave them empty, before rendering once, so a change in markup, sort order or
 * escaping fails them even when the data is right.
 */
#include "app/mining/ice_panel.hpp"

#include "app/mining/ice_watch.hpp"
#include "app/records/settings_values.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

TEST(IcePanelNumbers, SecurityAndHoursRoundHalvesAwayFromZero) {
    struct Sec {
        double in;
        std::string_view want;
    };
    // 0.25 is held exactly in binary, so it is a true half, and rounding halves to even would
    // print 0.2. -0.04 rounds to zero and must lose its minus sign, while -0.05 goes away from
    // zero to -0.1.
    for (const auto& c : {Sec{0.25, "0.3"}, Sec{0.45, "0.5"}, Sec{-0.05, "-0.1"}, Sec{-0.04, "0.0"}, Sec{1.0, "1.0"},
                          Sec{0.94, "0.9"}})
        EXPECT_EQ(ice_security_text(c.in), c.want) << c.in;
    struct Hours {
        int64_t minutes;
        std::string_view want;
    };
    // Hours carry at most two decimals and no trailing zeros: 300 / 60 prints as 5, 10 / 60 =
    // 0.1667 as 0.17 and 100 / 60 = 1.667 as 1.67.
    for (const auto& c : {Hours{300, "5"}, Hours{90, "1.5"}, Hours{15, "0.25"}, Hours{10, "0.17"}, Hours{1440, "24"},
                          Hours{100, "1.67"}})
        EXPECT_EQ(respawn_hours_text(c.minutes), c.want) << c.minutes;
}

class IcePanel : public ::testing::Test {
protected:
    test::TempHome home;
    // 2023-11-14 22:13:20 UTC.
    test::FakePageClock clock{1'700'000'000.0};
    // Must equal the clock's start: timers are built as offsets from this value, while the page
    // counts from the clock.
    const double now = 1'700'000'000.0;
};

// With no settings stored the defaults show through: a respawn of 300 min gives the 5 h in the
// header and the form, and a lead of 15 min gives data-ice-lead. With no timer running,
// data-ice-at is 0.
TEST_F(IcePanel, NothingYetShowsTheFormsAndBothParagraphs) {
    const std::string html = render_ice_watch_page();
    EXPECT_TRUE(html.starts_with(
        "<section class=\"panel fit\" id=\"ice-watch\" data-ice-lead=\"15\"><header><h2>Ice watch</h2><span "
        "class=\"sub\">a belt comes back 5 h after it is mined out: start its timer when it's finished</span><label><input "
        "type=\"checkbox\" id=\"ice-sound\"> sound on this page</label></header><div class=\"scroll\"><p "
        "class=\"ice-next\">Next belt back <b class=\"ice-left\" id=\"ice-left\" data-ice-at=\"0\">\u2014</b> <span "
        "class=\"muted\">No timer running</span></p>"))
        << html;
    EXPECT_NE(html.find("<select name=\"system_id\"><option value=\"0\">Other (name it)</option></select>"),
              std::string::npos);
    EXPECT_NE(html.find("<p class=\"muted small\">No timers running. When a belt is mined out, press <b>Belt "
                        "finished</b> on its system below (or use the form) and the countdown starts.</p>"),
              std::string::npos);
    EXPECT_NE(html.find("<p class=\"muted small\">No ice in your mining ledger in the last 30 days. Systems show up "
                        "here after your pilots mine ice (the ledger is checked every 10 minutes). Until then, use the "
                        "form above with a name.</p>"),
              std::string::npos);
    // The upper limit of the lead follows from the respawn time: 300 - 1 = 299 min, so a warning
    // always falls after the belt was finished.
    EXPECT_NE(html.find("name=\"respawn_h\" min=\"0.25\" max=\"24\" step=\"0.25\" value=\"5\"> h after "
                        "finished</label> <label><input type=\"checkbox\" name=\"warn\" checked> Desktop alert with "
                        "sound</label> <label><input type=\"number\" name=\"lead_min\" min=\"1\" max=\"299\" "
                        "value=\"15\"> min before</label>"),
              std::string::npos);
    EXPECT_NE(html.find("name=\"ago\" min=\"0\" max=\"299\" value=\"0\">"), std::string::npos);
    // Drawing the page must not create the universe database as a side effect when there is none.
    EXPECT_FALSE(std::filesystem::exists(core::universe_db_path()));
}

TEST_F(IcePanel, SystemsTimersAndSettings) {
    {
        auto u = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(u) << u.error().text;
        // The two ice types are in group 465 and Veldspar is in 462, so the Veldspar row in the
        // ledger below must not count as ice. The tag in Beta's name shows whether names are
        // escaped.
        ASSERT_TRUE(u->exec(
            "INSERT INTO systems VALUES (1, 'Alpha', 1, 1, 0.45, NULL), (2, 'Beta <b>', 1, 1, -0.05, NULL),"
            " (3, 'Gamma', 1, 1, 0.94, NULL);"
            "INSERT INTO type_info VALUES (16262, 'Clear Icicle', 465, 'Ice', 25, 'Asteroid', NULL, 1, 1000, 1),"
            " (16263, 'Glacial Mass', 465, 'Ice', 25, 'Asteroid', NULL, 1, 1000, 1),"
            " (1230, 'Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 1);"));
        std::filesystem::last_write_time(core::universe_db_path(),
                                         std::filesystem::file_time_type::clock::now() + std::chrono::seconds(77));
    }
    {
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db) << db.error().text;
        // Alpha and Beta tie at 30 days; Gamma only in a recent tick; 99 isn't on the map;
        // Veldspar isn't ice; a 31-day-old row is left out.
        ASSERT_TRUE(db->exec(
            "INSERT INTO mining_ledger VALUES (9, '2023-11-10', 16262, 1, 500), (9, '2023-11-12', 16263, 1, 500),"
            " (9, '2023-11-12', 16262, 2, 1000), (9, '2023-11-13', 16262, 99, 40), (9, '2023-11-13', 1230, 3, 9000),"
            " (9, '2023-10-14', 16262, 3, 7000);"
            "INSERT INTO mining_ticks VALUES (1699999000, 9, 16262, 3, 1200, 600), (1699000000, 9, 16262, 1, 5, 600);"));
    }
    // All three values differ from the defaults, so a fragment built from defaults can't match by
    // accident.
    ASSERT_TRUE(settings_set(kIceWatchKey, boost::json::parse(R"({"respawn_min":90,"lead_min":20,"warn":false})")));
    // Finished and back times lie 90 min (5,400 s) apart in each timer, in step with the respawn
    // setting above.
    ASSERT_TRUE(ice_timers_save({
        {0, "Back <i>", now - 90 * 60 - 1800, now - 1800, true},   // back 30 min ago: still listed
        {1, "Alpha", now - 600, now + 4800, false},
        {2, "Old", now - 90 * 60 - 3600, now - 3600, true},         // an hour after: not listed
    }));

    const std::string html = render_ice_watch_page();
    // The lead attribute is 0 although 20 is stored, because warn is off. The form further down
    // still shows the 20.
    EXPECT_NE(html.find("data-ice-lead=\"0\"><header><h2>Ice watch</h2><span class=\"sub\">a belt comes back 1 h 30 "
                        "min after it is mined out"),
              std::string::npos)
        << html;
    // The countdown takes the next belt still to come, so Back, already past, is skipped for
    // Alpha. Page times are in milliseconds: 1,700,000,000 + 4,800 s becomes 1700004800000.
    EXPECT_NE(html.find("<b class=\"ice-left\" id=\"ice-left\" data-ice-at=\"1700004800000\">\u2014</b> <span "
                        "class=\"muted\">Alpha</span>"),
              std::string::npos);
    // Systems run by units in 30 days, most first: Alpha and Beta with 1,000 each, 99 with 40,
    // then Gamma with 0. A system that isn't on the map shows its id as its name, and the entry
    // for a typed name stays last.
    EXPECT_NE(html.find("<select name=\"system_id\"><option value=\"1\">Alpha</option><option value=\"2\">Beta "
                        "&lt;b&gt;</option><option value=\"99\">99</option><option value=\"3\">Gamma</option><option "
                        "value=\"0\">Other (name it)</option></select>"),
              std::string::npos)
        << html;
    // A belt without a system has id 0, so both forms must send the name as well to tell it from
    // other such timers. The name is escaped in the attribute as in the cell. Finished at 20:13
    // plus 90 min gives 21:43.
    EXPECT_NE(html.find("<tr><td>Back &lt;i&gt;</td><td class=\"num\">20:13 EVE</td><td class=\"num\" "
                        "data-ice-local=\"1699998200000\">21:43 EVE</td><td class=\"num ice-left\" "
                        "data-ice-at=\"1699998200000\">-</td><td><form method=\"post\" action=\"/mining/ice/timer\" "
                        "class=\"inline\"><input type=\"hidden\" name=\"action\" value=\"cancel\"><input "
                        "type=\"hidden\" name=\"system_id\" value=\"0\"><input type=\"hidden\" name=\"name\" "
                        "value=\"Back &lt;i&gt;\"><button class=\"btn sm\">Remove</button></form> <form "
                        "method=\"post\" action=\"/mining/ice/timer\" class=\"inline\"><input type=\"hidden\" "
                        "name=\"action\" value=\"start\"><input type=\"hidden\" name=\"system_id\" value=\"0\"><input "
                        "type=\"hidden\" name=\"name\" value=\"Back &lt;i&gt;\"><button class=\"btn sm\">Finished "
                        "again</button></form></td></tr>"),
              std::string::npos);
    // Old came back exactly 3,600 s ago, so the hour's end itself is already outside the list.
    EXPECT_EQ(html.find(">Old<"), std::string::npos);
    // The recent column spans one respawn time. Gamma's tick is 1,000 s old and falls inside the
    // 5,400 s; Alpha's is 1,000,000 s old, so its cell below is blank.
    EXPECT_NE(html.find("<th class=\"num\">Last 1 h 30 min</th>"), std::string::npos);
    // Two ice types on two days add up to 500 + 500 = 1,000 units and 2 days, with the later date
    // shown.
    EXPECT_NE(html.find("<tr><td>Alpha</td><td class=\"num\">0.5</td><td>2023-11-12</td><td class=\"num\">2</td><td "
                        "class=\"num\">1,000</td><td class=\"num\"></td><td><form"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><td>Beta &lt;b&gt;</td><td class=\"num\">-0.1</td><td>2023-11-12</td><td "
                        "class=\"num\">1</td><td class=\"num\">1,000</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><td>99</td><td class=\"num\"></td><td>2023-11-13</td><td class=\"num\">1</td><td "
                        "class=\"num\">40</td><td class=\"num\"></td>"),
              std::string::npos);
    // The Veldspar row and the 31-day-old row both belong to Gamma, so either one leaking in would
    // change the blank date or the zeros here. Only the tick's 1,200 may show.
    EXPECT_NE(html.find("<tr><td>Gamma</td><td class=\"num\">0.9</td><td></td><td class=\"num\">0</td><td "
                        "class=\"num\">0</td><td class=\"num\">1,200</td>"),
              std::string::npos);
    // The limit moves with the setting: 90 min prints as 1.5 h and caps the lead at 89.
    EXPECT_NE(html.find("value=\"1.5\"> h after finished</label> <label><input type=\"checkbox\" name=\"warn\"> "
                        "Desktop alert with sound</label> <label><input type=\"number\" name=\"lead_min\" min=\"1\" "
                        "max=\"89\" value=\"20\">"),
              std::string::npos);
    EXPECT_NE(html.find("name=\"ago\" min=\"0\" max=\"89\""), std::string::npos);
    // Reading saved nothing: the old timer is still stored.
    EXPECT_EQ(ice_timers_load().size(), 3u);
}

}  // namespace
}  // namespace vantrel::app
