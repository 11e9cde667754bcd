/*
 * Checks the list of groups that killed or died in a system, from the pure text helpers up to the
 * whole section. The plain tests fix the cutoff date, the age wording and the row markup with
 * times passed in. The fixture tests queue a reply on the zKillboard fake, render the section and
 * compare the complete HTML, then count requests or read the cache entry under system_kills_key.
 * Two clocks matter there: env.clock ages the cached list, while gank_clock ends the client's wait
 * after a failure.
 */
#include "app/wormhole/panel_kills.hpp"

#include "core/esi/static_cache.hpp"
#include "app/pagekit/format.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/wormhole/panel_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::FakeReply;

// Half past midnight on purpose: a step of a little over 30 minutes back crosses into the previous
// UTC day, which moves the cutoff by a whole day.
constexpr double kMarch31 = 1'743'381'000;   // 2025-03-31T00:30:00Z

// The 30 days come off first and the time of day is dropped after. From 2025-03-31T00:30:00Z that
// gives 1 March 00:30, cut to midnight.
TEST(SystemKills, TheCutoffIsTheUtcDateThirtyDaysBackAtMidnight) {
    EXPECT_EQ(kill_cutoff_text(kMarch31), "2025-03-01T00:00:00Z");
    // 1801 seconds earlier it is 23:59:59 on 30 March; 30 days back is 28 February, so the text
    // moves a full day for a step of half an hour.
    EXPECT_EQ(kill_cutoff_text(kMarch31 - 1801), "2025-02-28T00:00:00Z") << "23:59:59 on the 30th";
    // Time zero puts the cutoff before 1970, so the date arithmetic has to work for negative
    // times.
    EXPECT_EQ(kill_cutoff_text(0), "1969-12-02T00:00:00Z");
}

TEST(SystemKills, AgesReadInHoursUnderTwoDaysElseInDays) {
    struct Case {
        double hours_ago;
        std::string_view want;
    };
    const Case cases[] = {{30, "30h ago"}, {47, "47h ago"}, {47.9, "48h ago"}, {48, "2 days ago"},
                          {50, "2 days ago"}, {72, "3 days ago"}, {45 * 24, "45 days ago"}, {-3, "0h ago"}};
    // Each age is turned into a timestamp text first, because kill_age_text takes the time as the
    // text a kill carries and parses it.
    for (const Case& c : cases)
        EXPECT_EQ(kill_age_text(format_utc_datetime(kMarch31 - c.hours_ago * 3600), kMarch31), c.want) << c.hours_ago;
    // Text that is no timestamp gives an empty age, so a bad time leaves a blank cell instead of
    // breaking the table.
    EXPECT_EQ(kill_age_text("yesterday", kMarch31), "");
}

TEST(SystemKills, RowsLinkEachGroupToItsKillboardPage) {
    // The first member of a group tells a corporation (true) from an alliance (false) and picks
    // both the link path and the label. After the id come the time last seen, kills, losses and
    // structures lost. The third group has an unreadable time, which must not cost it its row.
    const std::vector<wh::KillGroup> groups{{false, 99000001, "2025-03-30T18:30:00Z", 4, 2, 1},
                                            {true, 98000002, "2025-03-28T00:30:00Z", 0, 1, 0},
                                            {true, 98000003, "garbled", 1, 0, 0}};
    // Just one group has a name, with markup in it to prove the escaping; the other two fall back
    // to their ids as link text.
    const NameTable names{{99000001, "Hole <Dwellers>"}};
    // A count of zero structures lost is left blank and loses the warning class, whereas zero
    // kills or losses are printed as 0. 18:30 on 30 March is 6 hours before kMarch31, and 00:30 on
    // 28 March is 72 hours before it, so 3 days.
    EXPECT_EQ(render_kill_group_rows(groups, 6, names, kMarch31),
              R"(<tr><td><a href="https://zkillboard.com/alliance/99000001/" target="_blank" rel="noopener">Hole &lt;Dwellers&gt;</a> <span class="muted small">Alliance</span></td><td class="num">4</td><td class="num">2</td><td class="num warnc">1</td><td>6h ago</td></tr>)"
              R"(<tr><td><a href="https://zkillboard.com/corporation/98000002/" target="_blank" rel="noopener">98000002</a> <span class="muted small">Corp</span></td><td class="num">0</td><td class="num">1</td><td class="num "></td><td>3 days ago</td></tr>)"
              R"(<tr><td><a href="https://zkillboard.com/corporation/98000003/" target="_blank" rel="noopener">98000003</a> <span class="muted small">Corp</span></td><td class="num">1</td><td class="num">0</td><td class="num "></td><td></td></tr>)");

    // The ids run from 98000010 to 98000019 in order, so a limit of 6 ends at 98000015 and
    // 98000016 is the first one left out.
    std::vector<wh::KillGroup> ten;
    for (int64_t i = 0; i < 10; ++i) ten.push_back({true, 98000010 + i, "", 1, 0, 0});
    const std::string six = render_kill_group_rows(ten, 6, {}, kMarch31);
    EXPECT_NE(six.find("98000015"), std::string::npos);
    EXPECT_EQ(six.find("98000016"), std::string::npos);
    EXPECT_EQ(render_kill_group_rows(ten, 0, {}, kMarch31), "");
    EXPECT_EQ(render_kill_group_rows({}, 6, {}, kMarch31), "");
}

// Adds the star map, the Astrahus type row and the expected markup to the home. The wording around
// the body is written out in full here, so a change of text in the section has to be made in this
// helper too.
class WhoLivesHereTest : public test::PanelHome {
protected:
    // The base SetUp comes first, since install_map writes into the home it prepares. The extra
    // row files type 35832 under the category Structure, which the count of structures lost relies
    // on.
    void SetUp() override {
        PanelHome::SetUp();
        install_map(
            "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, market)"
            " VALUES (35832, 'Astrahus', 1657, 'Citadel', 65, 'Structure', 1, 1, 1);");
        now = kT;
    }
    static std::string section(std::string_view body) {
        return fmt::format(
            "<section class=\"panel\"><header><h2>Who lives here</h2><span class=\"sub\">zKillboard, last 30 "
            "days</span></header><div class=\"scroll body\">{}\n        <p class=\"muted small\">Groups that killed "
            "or died here, most active first; losing a structure here counts most. From the system's latest 200 kills "
            "on zKillboard (refreshed hourly). Quiet holes can still be lived in: check D-scan and structures.</p>"
            "</div></section>",
            body);
    }
    // The short section of a failure; the whole sentence is escaped, its apostrophe too.
    static std::string failed(std::string_view message) {
        return fmt::format(
            "<section class=\"panel\"><header><h2>Who lives here</h2></header><div class=\"body\"><p class=\"warnc "
            "small\">Can&#39;t read zKillboard right now: {}</p></div></section>",
            message);
    }
    // A later call replaces the reply for the same path, so a test can change what zKillboard says
    // between two renders.
    void kills(std::string body, int status = 200) { zkill.reply("GET", kills_path(kHere), FakeReply::json(status, std::move(body))); }
};

TEST_F(WhoLivesHereTest, TheGroupsOfTheLastThirtyDaysWithTheirNamesAndTheLastKill) {
    esi_names = {{99000001, "Hole Dwellers"}, {98000002, "Tourists & Co"}};
    // Each group has one kill and one loss within the 30 days, but the alliance lost type 35832, a
    // structure, and so ranks first. The corporation lost a ship, type 587, which leaves its
    // structure cell blank. The corporation 98000009 appears just in the kill of 1 May and gets no
    // row.
    kills(R"([{"killmail_time": "2025-06-15T03:06:40Z", "attackers": [{"alliance_id": 99000001}],
               "victim": {"corporation_id": 98000002, "ship_type_id": 587}},
              {"killmail_time": "2025-06-01T00:00:00Z", "attackers": [{"corporation_id": 98000002}],
               "victim": {"alliance_id": 99000001, "ship_type_id": 35832}},
              {"killmail_time": "2025-05-01T00:00:00Z", "attackers": [{"corporation_id": 98000009}]}])");
    // The group links follow the configured base address, path prefix included, so here they point
    // at the fake. The newest kill, at 03:06:40, is 12 hours before kT.
    EXPECT_EQ(render_who_lives_here(kHere),
              section(
                  R"(<p class="small">Last kill here 12h ago.</p><table><thead><tr><th>Group</th><th class="num">Kills</th><th class="num">Losses</th><th class="num" title="Structures they lost here: residents, or an eviction">Structures lost</th><th>Last seen</th></tr></thead><tbody>)"
                  R"(<tr><td><a href=")" + zkill.base_url() + R"(/zkb/alliance/99000001/" target="_blank" rel="noopener">Hole Dwellers</a> <span class="muted small">Alliance</span></td><td class="num">1</td><td class="num">1</td><td class="num warnc">1</td><td>12h ago</td></tr>)"
                  R"(<tr><td><a href=")" + zkill.base_url() + R"(/zkb/corporation/98000002/" target="_blank" rel="noopener">Tourists &amp; Co</a> <span class="muted small">Corp</span></td><td class="num">1</td><td class="num">1</td><td class="num "></td><td>12h ago</td></tr>)"
                  R"(</tbody></table>)"))
        << "a kill of 1 May is older than the cutoff of 16 May";
    EXPECT_EQ(kill_requests(kHere), 1u);
}

TEST_F(WhoLivesHereTest, AListIsKeptAnHourAndAFailureIsNot) {
    kills("[]");
    const std::string none = section(R"(<p class="muted small">No kills here in the last 30 days.</p>)");
    EXPECT_EQ(render_who_lives_here(kHere), none);
    // One second short of the hour is still answered from the cache; the next second makes the
    // list exactly 3600 seconds old and a new request goes out.
    env.clock.advance(3599);
    EXPECT_EQ(render_who_lives_here(kHere), none);
    EXPECT_EQ(kill_requests(kHere), 1u) << "the cached empty list within the hour";
    env.clock.advance(1);
    // This kill is exactly 45 days before kT, outside the 30 days. It adds no group but still
    // supplies the "last one" note.
    kills(R"([{"killmail_time": "2025-05-01T15:06:40Z"}])");
    EXPECT_EQ(render_who_lives_here(kHere),
              section(R"(<p class="muted small">No kills here in the last 30 days (last one 45 days ago).</p>)"));
    EXPECT_EQ(kill_requests(kHere), 2u);

    // The cached list has to expire first, otherwise it would be shown and the failing reply never
    // be reached.
    env.clock.advance(3600);
    kills(R"({"error": "down for maintenance"})", 500);
    EXPECT_EQ(render_who_lives_here(kHere), failed("zKillboard answered 500"));
    // env.clock stands still here, so the fourth request proves that the failure was not cached.
    // Without this step the client would still be holding back after the 500.
    gank_clock.advance(60);   // past the client's wait after a failure
    kills(R"({"killmails": []})");
    EXPECT_EQ(render_who_lives_here(kHere), none) << "asked again; an object is no list of kills";
    EXPECT_EQ(kill_requests(kHere), 4u);
    EXPECT_EQ(core::ttl_get(core::open_static_cache(), system_kills_key(kHere)).value(),
              boost::json::parse(R"({"killmails": []})"))
        << "the object is kept as it came";
}

TEST_F(WhoLivesHereTest, NotFoundIsAnEmptyListAndAClosedPortIsAReason) {
    EXPECT_EQ(render_who_lives_here(kHere), section(R"(<p class="muted small">No kills here in the last 30 days.</p>)"))
        << "no route on the fake: 404";
    // A 404 is stored like a real empty list, so it also spares further requests for the hour,
    // unlike the failures below.
    EXPECT_EQ(core::ttl_get(core::open_static_cache(), system_kills_key(kHere)).value(), boost::json::array());

    // Starting a fake and stopping it yields an address on which nothing listens any more.
    test::HttpFake closed;
    const std::string base = closed.base_url();
    closed.stop();
    env.home().set_env(std::string(kZkillSiteBaseVar), base);
    // The configuration has to be read anew after set_env for the new base address to count.
    core::reset_config_for_tests();
    // Cutting the empty failure section at its closing tag leaves the markup up to the point where
    // the reason starts, so the checks can compare just the beginning of the reason.
    const std::string reason_at = failed("").substr(0, failed("").find("</p>"));
    // kDeep is used because kHere already has its empty list in the cache and would not ask again.
    const std::string text = render_who_lives_here(kDeep);
    EXPECT_TRUE(text.starts_with(reason_at + "Failed to connect to 127.0.0.1")) << text;
    EXPECT_EQ(core::ttl_get(core::open_static_cache(), system_kills_key(kDeep)).value(), std::nullopt);

    // The connection failure just before has not been waited out, yet the reason names the
    // setting.
    env.home().set_env(std::string(kZkillSiteBaseVar), "http://example.com/zkb");
    core::reset_config_for_tests();
    EXPECT_TRUE(render_who_lives_here(kDeep).starts_with(reason_at + "VANTREL_ZKILL_BASE"))
        << "a base address that isn't allowed: " << render_who_lives_here(kDeep);
}

TEST_F(WhoLivesHereTest, OnlySystemsTheMapKnowsWithAClassAskAnything) {
    EXPECT_FALSE(render_who_lives_here(kJita).empty()) << "k-space has a class number too";
    EXPECT_EQ(render_who_lives_here(31009999), "");
    // The NULL is the class. The system is on the map this time, so it is the absent class that
    // keeps the section empty.
    test::write_installed_universe("INSERT INTO systems VALUES (30009999, 'Classless', 20000001, 10000001, 0.5, NULL);");
    app::reset_universe_map_for_tests();
    ASSERT_TRUE(app::load_universe_map());
    EXPECT_EQ(render_who_lives_here(30009999), "");
    EXPECT_EQ(kill_requests(31009999) + kill_requests(30009999), 0u);
    // The loaded map is dropped before its file is deleted; otherwise the copy in memory could
    // still answer for kHere.
    app::reset_universe_map_for_tests();
    std::filesystem::remove(core::universe_db_path());
    EXPECT_EQ(render_who_lives_here(kHere), "") << "no star map";
    EXPECT_EQ(kill_requests(kHere), 0u);
}

}  // namespace
}  // namespace vantrel::app
