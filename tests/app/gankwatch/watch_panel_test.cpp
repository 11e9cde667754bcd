/*
 * Checks the live alert's HTML and the helpers behind it for ages, CCP's kill counts and system
 * rows. render_gank_alerts() takes no arguments: what it shows comes from the saved config, the
 * kill table, the state, the map, the fake ESI and the fake clock, so a test must fill these
 * before rendering. If a test makes a second world, the renders after it see that one. The fake
 * clock starts at noon on 1 March 2025, which is where the times in the expected texts come from.
 */
#include "app/gankwatch/watch_panel.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_alerts.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::GankWorld;
using test::kHub;
using test::kL2;
using test::kL3;

constexpr int64_t kAnn = 2112000001;
constexpr double kNoon = 1'740'830'400.0;   // 2025-03-01T12:00:00Z

bool has(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }

// A world with one pilot and a working config, on which a test plants only what its own case is
// about.
struct PanelWorld {
    GankWorld w;
    // A copy of the saved config. Changes to it reach the panel only after w.save_cfg(cfg).
    domain::Cfg cfg;
    PanelWorld() {
        w.add_pilot(kAnn, "Ann");
        cfg = w.watching();
        w.save_cfg(cfg);
    }
    std::string site() const { return w.env.zkill.base_url() + "/zkb"; }
    // The attacker's id comes from the kill id, so each gank has a pilot of its own, while the
    // corporation is shared unless a test passes another.
    void gank(int64_t id, double seconds_ago, int64_t system, double value = 0, int64_t corporation = 98200001) {
        w.store_kill({id, w.ago(seconds_ago), system, value, {{91000000 + id, corporation, 0}}});
    }
    // Loads, changes and writes back the whole state, so several calls add up instead of wiping
    // each other.
    void change_state(const std::function<void(domain::State&)>& change) {
        domain::State s = w.state();
        change(s);
        w.put_state(s);
    }
    // Makes one fight for each age, with ids counting up from first_id and the same single pilot
    // on all of them. Three or more close together therefore form a camp.
    void fights(int64_t first_id, std::vector<double> seconds_ago, int64_t system, int64_t pilot) {
        change_state([&](domain::State& s) {
            for (double ago : seconds_ago) s.fights.push_back({first_id++, w.ago(ago), system, {pilot}});
        });
    }
};

TEST(FormatAgo, RoundsMinutesHalfAwayFromZero) {
    struct Case {
        std::string time;
        double now;
        std::string want;
    };
    const Case cases[] = {
        {"2025-03-01T12:00:00Z", kNoon + 29, "just now"},
        {"2025-03-01T12:00:00Z", kNoon + 30, "1m ago"},
        {"2025-03-01T12:00:00Z", kNoon + 89, "1m ago"},
        {"2025-03-01T12:00:00Z", kNoon + 90, "2m ago"},
        {"2025-03-01T12:00:00Z", kNoon + 3570, "1h 0m ago"},
        {"2025-03-01T12:00:00Z", kNoon + 3660, "1h 1m ago"},
        {"2025-03-01T12:00:00Z", kNoon + 26 * 3600, "26h 0m ago"},
        {"2025-03-01T12:00:00Z", kNoon - 600, "just now"},
        {"soon <b>&\"", kNoon, "soon &lt;b&gt;&amp;&quot;"},
        {"", kNoon, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(format_ago(c.time, c.now), c.want) << c.time << " at " << c.now;
}

// An entry without a whole-number id is skipped, while a missing, fractional, quoted or too large
// count becomes 0: 3000000000 doesn't fit an int32_t. For a repeated id the last entry wins, so
// system 1 ends at 6, and a negative count passes through.
TEST(ReadSystemKills, SkipsWhatIsNoSystemAndCountsBadKillsAsNone) {
    const auto reply = boost::json::parse(
        R"([{"system_id":1,"ship_kills":4},{"system_id":2},{"system_id":3,"ship_kills":2.0},)"
        R"({"system_id":4,"ship_kills":"5"},{"system_id":5,"ship_kills":3000000000},{"ship_kills":9},)"
        R"({"system_id":"6","ship_kills":9},{"system_id":7.0,"ship_kills":9},{"system_id":1,"ship_kills":6},)"
        R"({"system_id":8,"ship_kills":-2}])");
    const std::unordered_map<int64_t, int32_t> want = {{1, 6}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {8, -2}};
    EXPECT_EQ(read_system_kills(reply.as_array()), want);
}

// The one test that pins the complete HTML; the others look for parts of it. An empty Fights cell
// stands for none, while CONCORD kills show 0. The battle report link takes the start of the
// kill's hour, so 11:46 becomes 1100.
TEST(WatchPanel, OneFreshGankReadsInFull) {
    PanelWorld p;
    p.gank(1, 14 * 60, kL2, 2.5e6);
    const std::string want = fmt::format(
        "<div class=\"gw-alert\" data-latest=\"2025-03-01T11:46:00Z\" data-where=\"L2\">"
        "<div class=\"alert bad\"><b>Ganking now</b> in L2 (1 jump out), 14m ago.</div>"
        "<table><thead><tr><th>System</th><th class=\"num\">Jumps</th><th class=\"num\">Ganks</th><th "
        "class=\"num\">CONCORD kills</th><th class=\"num\" title=\"Other player kills: wars, suspects, "
        "duels\">Fights</th><th class=\"num\">ISK lost</th><th>Last</th><th>Who</th></tr></thead><tbody>"
        "<tr data-last=\"2025-03-01T11:46:00Z\"><td><i class=\"dot bad\"></i> <a href=\"{0}/system/30000002/\" "
        "target=\"_blank\">L2</a> <span class=\"sec\">0.6</span></td><td class=\"num\">1</td><td class=\"num\">1</td>"
        "<td class=\"num\">0</td><td class=\"num\"></td><td class=\"num\">2.50M</td><td class=\"badc\">14m ago</td>"
        "<td><a href=\"{0}/corporation/98200001/\" target=\"_blank\">Pilot 98200001</a></td></tr>"
        "<tr class=\"gw-kills\"><td></td><td colspan=\"7\" class=\"small\">Kills: <a href=\"{0}/kill/1/\" "
        "target=\"_blank\" title=\"Open this killmail on zKillboard\">11:46 <span class=\"bad\">gank</span></a> · <a "
        "href=\"{0}/related/30000002/202503011100/\" target=\"_blank\" title=\"zKillboard battle report: every kill "
        "here that hour, both sides\">battle report</a></td></tr></tbody></table>"
        "<p class=\"muted small\">43 high-sec systems within 3 jumps of Hub. Ganks: a high-sec kill with an outlaw "
        "(-5.0 or lower) among the attackers, at once, or zKillboard's ganked label, which can land later. CONCORD "
        "kills: a ganker's ship CONCORD destroyed. <span class=\"warnc\">The live feed hasn't run yet.</span></p></div>",
        p.site());
    EXPECT_EQ(render_gank_alerts(), want);
}

// Two limits decide the banner: activity in the last 15 minutes is "now", and anything older than
// 2 hours is left out. A gank or a camp between the two gives the warning, and fights without a
// camp never go beyond the good banner.
TEST(WatchPanel, TheBannerSaysWhatIsGoingOnNow) {
    struct Case {
        std::string name;
        std::function<void(PanelWorld&)> setup;
        std::string banner;
        std::string first_dot;   // empty: no table
    };
    const Case cases[] = {
        {"a gank 14 minutes old", [](PanelWorld& p) { p.gank(1, 14 * 60, kL3); },
         "<div class=\"alert bad\"><b>Ganking now</b> in L3 (2 jumps out), 14m ago.</div>", "bad"},
        {"the same gank 16 minutes old", [](PanelWorld& p) { p.gank(1, 16 * 60, kL3); },
         "<div class=\"alert warn\">Ganks or a camp within 3 jumps of Hub in the last 2 h. Nothing in the last 15 "
         "minutes.</div>",
         "warn"},
        {"a CONCORD kill counts as ganking",
         [](PanelWorld& p) {
             p.change_state([&](domain::State& s) { s.concord = {{7, p.w.ago(60), kHub, 91000007, 98200001, 0}}; });
         },
         "<div class=\"alert bad\"><b>Ganking now</b> in Hub (0 jumps out), 1m ago.</div>", "bad"},
        {"a fresh camp", [](PanelWorld& p) { p.fights(1, {1500, 900, 300}, kL2, 93000001); },
         "<div class=\"alert bad\"><b>Possible camp</b> in L2 (1 jump out): 3 fights, the same pilots on 3+ kills "
         "within 30 minutes. Last 5m ago.</div>",
         "bad"},
        {"an old camp", [](PanelWorld& p) { p.fights(1, {3000, 2400, 1800}, kL2, 93000001); },
         "<div class=\"alert warn\">Ganks or a camp within 3 jumps of Hub in the last 2 h. Nothing in the last 15 "
         "minutes.</div>",
         "warn"},
        {"one fight", [](PanelWorld& p) { p.fights(1, {300}, kL2, 93000001); },
         "<div class=\"alert good\">No ganks within 3 jumps of Hub in the last 2 h. 1 other player kill (wars, "
         "suspects), no camp.</div>",
         "muted"},
        {"two fights by different pilots",
         [](PanelWorld& p) {
             p.fights(1, {300}, kL2, 93000001);
             p.fights(2, {200}, kL2, 93000002);
         },
         "<div class=\"alert good\">No ganks within 3 jumps of Hub in the last 2 h. 2 other player kills (wars, "
         "suspects), no camp.</div>",
         "muted"},
        {"a gank before the alert window", [](PanelWorld& p) { p.gank(1, 2 * 3600 + 60, kL2); },
         "<div class=\"alert good\">Quiet: no ganks within 3 jumps of Hub in the last 2 h.</div>", ""},
        {"quiet", [](PanelWorld&) {}, "<div class=\"alert good\">Quiet: no ganks within 3 jumps of Hub in the last 2 h.</div>",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelWorld p;
        c.setup(p);
        const std::string html = render_gank_alerts();
        // The leading quote and bracket end the outer div's tag, so the banner has to be the first
        // thing inside it.
        EXPECT_TRUE(has(html, "\">" + c.banner)) << html;
        EXPECT_EQ(has(html, "<table>"), !c.first_dot.empty()) << html;
        if (!c.first_dot.empty()) {
            EXPECT_TRUE(has(html, "<td><i class=\"dot " + c.first_dot + "\"></i>")) << html;
        }
    }
}

// The newest gank is 5 minutes old, hence 11:55, although the fight at 11:59 is more recent. The
// two attributes always agree: the place is that of the kill which gave the time.
TEST(WatchPanel, LatestActivityIsTheNewestGankCampOrConcordKill) {
    PanelWorld p;
    p.gank(1, 600, kL3);
    p.fights(10, {60}, kL2, 93000001);   // a newer fight alone is no activity
    p.gank(2, 300, test::kStarFirst);
    const std::string html = render_gank_alerts();
    EXPECT_TRUE(has(html, "<div class=\"gw-alert\" data-latest=\"2025-03-01T11:55:00Z\" data-where=\"Star 1\">")) << html;

    // On equal times the later row in list order, here the farther system.
    PanelWorld tie;
    tie.gank(1, 300, kL3);
    tie.gank(2, 300, kL2);
    EXPECT_TRUE(has(render_gank_alerts(), "data-latest=\"2025-03-01T11:55:00Z\" data-where=\"L3\">"));

    PanelWorld fights_only;
    fights_only.fights(1, {60}, kL2, 93000001);
    // Both attributes stay in the tag but are empty, so a reader of the page finds them even when
    // there is no activity.
    EXPECT_TRUE(has(render_gank_alerts(), "<div class=\"gw-alert\" data-latest=\"\" data-where=\"\">"));
}

// Both ages round to "5m ago", so the choice between the texts must be made on the seconds and not
// on the rounded minutes: 299 is fresh, 301 is stale.
TEST(WatchPanel, TheFooterSaysHowFreshTheLiveFeedIs) {
    struct Case {
        double seconds_ago;
        std::string want;
    };
    const Case cases[] = {
        {299, "Live feed checked 5m ago.</p>"},
        {301, "<span class=\"warnc\">The live feed last answered 5m ago: this may be out of date.</span></p>"},
    };
    for (const Case& c : cases) {
        PanelWorld p;
        p.change_state([&](domain::State& s) { s.feed_at = p.w.ago(c.seconds_ago); });
        const std::string html = render_gank_alerts();
        // ends_with ties the text to the very end of the panel, so nothing may follow the feed's
        // status.
        EXPECT_TRUE(html.ends_with(c.want + "</div>")) << c.seconds_ago << ": " << html;
    }
}

TEST(WatchPanel, LongRowsShowTheFirstKillsAndGroupsAndCountTheRest) {
    PanelWorld p;
    // Ten ganks in L2 by four corporations, the first of them on seven.
    for (int64_t i = 1; i <= 10; ++i) p.gank(i, 60.0 * i, kL2, 0, i <= 7 ? 98200001 : 98200000 + i);
    const std::string html = render_gank_alerts();
    size_t kill_links = 0;
    // Counts the links to single kills. The battle report's address has /related/ in it and isn't
    // counted.
    for (size_t at = html.find("/kill/"); at != std::string::npos; at = html.find("/kill/", at + 1)) ++kill_links;
    EXPECT_EQ(kill_links, 8u);
    // Eight of the ten kills are linked and "+2" stands for the others; the battle report comes
    // after that.
    EXPECT_TRUE(has(html, "<span class=\"bad\">gank</span></a> <span class=\"muted\">+2</span> · <a href=")) << html;
    // Three of the four corporations are shown, the one with seven kills first, and "+1" stands
    // for 98200010.
    EXPECT_TRUE(has(html, fmt::format("<a href=\"{0}/corporation/98200001/\" target=\"_blank\">Pilot 98200001</a>, <a "
                                      "href=\"{0}/corporation/98200008/\" target=\"_blank\">Pilot 98200008</a>, <a "
                                      "href=\"{0}/corporation/98200009/\" target=\"_blank\">Pilot 98200009</a> <span "
                                      "class=\"muted\">+1</span></td>",
                                      p.site())))
        << html;
    // Only the three shown are named.
    const auto asked = p.w.esi.requests_to("POST", "/universe/names");
    // Must stop the test on failure, because the next line reads asked[0]. That body lacks
    // 98200010, the hidden group.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].body, "[98200001,98200008,98200009]");
}

TEST(WatchPanel, CcpsCountIsAskedOnceInTenMinutes) {
    PanelWorld p;
    p.w.esi.reply("GET", "/universe/system_kills",
                  FakeReply::json(200, fmt::format(R"([{{"system_id":{},"ship_kills":2}},{{"system_id":{},"ship_kills":5}},)"
                                                   R"({{"system_id":{},"ship_kills":2}},{{"system_id":{},"ship_kills":0}},)"
                                                   R"({{"system_id":30000142,"ship_kills":40}}])",
                                                   kL3, test::kStarFirst, kL2, kHub)));
    // Sorted by kills, most first, then by jumps: L2 stands before L3 at 2 kills each although the
    // reply has them the other way round. Hub is left out for its 0, and 30000142 because it isn't
    // in the alert area.
    const std::string want =
        "<p class=\"small gw-ccp\"><span class=\"muted\">CCP's count, ship kills in the last hour (any cause):</span> "
        "<b>Star 1</b> 5 <span class=\"muted\">(1j)</span>, <b>L2</b> 2 <span class=\"muted\">(1j)</span>, <b>L3</b> 2 "
        "<span class=\"muted\">(2j)</span></p>";
    EXPECT_TRUE(has(render_gank_alerts(), want));
    // 599 seconds on, the kept answer still serves, and the count of one request proves it. Two
    // more seconds make 601, and CCP is asked again.
    p.w.env.clock.advance(599);
    EXPECT_TRUE(has(render_gank_alerts(), want));
    EXPECT_EQ(p.w.esi_count("GET", "/universe/system_kills"), 1u);
    p.w.env.clock.advance(2);
    (void)render_gank_alerts();
    EXPECT_EQ(p.w.esi_count("GET", "/universe/system_kills"), 2u);
}

TEST(WatchPanel, CcpsCountWithNothingNearHomeOrNoAnswer) {
    PanelWorld quiet;
    // The answer is good but names no system in the area, which gets a paragraph of its own.
    quiet.w.esi.reply("GET", "/universe/system_kills", FakeReply::json(200, R"([{"system_id":30000142,"ship_kills":40}])"));
    EXPECT_TRUE(has(render_gank_alerts(),
                    "<p class=\"muted small gw-ccp\">CCP's count, last hour: no ship kills within 3 jumps of Hub.</p>"));

    // An empty list or a reply that is no list tells nothing about the area, so the paragraph is
    // left out instead of claiming that there were no kills.
    for (const FakeReply& reply : {FakeReply::json(200, "[]"), FakeReply::json(200, R"({"system_id":1})")}) {
        PanelWorld p;
        p.w.esi.reply("GET", "/universe/system_kills", reply);
        EXPECT_FALSE(has(render_gank_alerts(), "gw-ccp")) << reply.body;
    }

    // A failed read keeps nothing: the next call asks again.
    PanelWorld failing;
    failing.w.esi.reply("GET", "/universe/system_kills", test::esi_error(500, "boom"));
    EXPECT_FALSE(has(render_gank_alerts(), "gw-ccp"));
    EXPECT_FALSE(has(render_gank_alerts(), "gw-ccp"));
    // Two renders have to send at least two requests; a remembered failure would leave the second
    // without one.
    EXPECT_GE(failing.w.esi_count("GET", "/universe/system_kills"), 2u);
}

// The problems are joined with "; " and each is escaped, since they can carry text from outside,
// such as the markup in Ann's.
TEST(WatchPanel, TheLastBackgroundCheckWarnsWithItsProblems) {
    PanelWorld p;
    p.change_state([&](domain::State& s) {
        s.errors = {"zKillboard answered 503", "Ann: <b>refused</b> & \"gone\""};
        s.errors_at = p.w.ago(120);
    });
    EXPECT_TRUE(has(render_gank_alerts(),
                    "<p class=\"warnc small\">Last background check (2m ago): zKillboard answered 503; Ann: "
                    "&lt;b&gt;refused&lt;/b&gt; &amp; &quot;gone&quot;. It tries again on its own every 10 minutes; "
                    "the live feed is separate.</p>"));
    // Clears only the time. The problems stay in the state, and the text then drops the bracket
    // with the age.
    p.change_state([](domain::State& s) { s.errors_at.clear(); });
    EXPECT_TRUE(has(render_gank_alerts(), "<p class=\"warnc small\">Last background check: zKillboard answered 503;"));
}

// The first case also has a centre that doesn't exist, yet only the off message appears, so that
// check comes before the lookup of the area.
TEST(WatchPanel, OffNoCharacterOrNoAreaIsOneParagraph) {
    PanelWorld off;
    off.cfg.alert_jumps = 0;
    off.cfg.center = "Nowhere";
    off.w.save_cfg(off.cfg);
    EXPECT_EQ(render_gank_alerts(),
              "<p class=\"muted body\">The live alert is off. Set \"live alert within\" above 0 jumps in the settings "
              "below.</p>");

    // A bare GankWorld, because PanelWorld would already have added a pilot.
    GankWorld nobody;
    nobody.save_cfg(nobody.watching());
    EXPECT_EQ(render_gank_alerts(), "<p class=\"muted body\">Add a character on EVE access to use the live alert.</p>");

    PanelWorld lost;
    lost.cfg.center = "<No> & \"such\"";
    lost.w.save_cfg(lost.cfg);
    EXPECT_EQ(render_gank_alerts(), "<p class=\"bad body\">No system called &lt;No&gt; &amp; &quot;such&quot;.</p>");
}

// Covers names from three sources: the map, ESI and the centre typed into the config.
TEST(WatchPanel, NamesFromTheMapAndEsiAreEscapedOnce) {
    PanelWorld p;
    test::write_installed_universe(fmt::format(
        "UPDATE systems SET name = 'Hub <&\">' WHERE id = {}; UPDATE systems SET name = 'L<2> & \"co\"' WHERE id = {};",
        kHub, kL2));
    // A map that is already loaded stays in use, so without this reset the panel could go on
    // showing the old names.
    reset_universe_map_for_tests();
    // Typed in lower case, yet it finds the system, and the panel then shows the map's spelling
    // with the capital H.
    p.cfg.center = "hub <&\">";
    p.w.save_cfg(p.cfg);
    p.w.esi.on("POST", "/universe/names", [](const test::FakeRequest&) {
        return FakeReply::json(200, R"([{"id":98200001,"name":"<Corp> & \"Co\"","category":"corporation"}])");
    });
    p.gank(1, 60, kL2);
    const std::string html = render_gank_alerts();
    for (std::string_view part : {
             "data-where=\"L&lt;2&gt; &amp; &quot;co&quot;\"",
             "<b>Ganking now</b> in L&lt;2&gt; &amp; &quot;co&quot; (1 jump out), 1m ago.",
             "target=\"_blank\">L&lt;2&gt; &amp; &quot;co&quot;</a>",
             "target=\"_blank\">&lt;Corp&gt; &amp; &quot;Co&quot;</a>",
             "within 3 jumps of Hub &lt;&amp;&quot;&gt;.",
         })
        EXPECT_TRUE(has(html, part)) << part << "\n" << html;
    // Escaping twice would turn "&lt;" into "&amp;lt;", which the searches above would not point
    // out clearly.
    EXPECT_FALSE(has(html, "&amp;lt;")) << html;
}

TEST(WatchPanel, ASystemTheMapLacksShowsItsIdAndNoSecurity) {
    PanelWorld p;
    domain::WatchArea area = watch_area(p.cfg).value();
    // Adds the unknown system to the area by hand, 2 jumps out, since a lookup through the map
    // could not produce it. The rows are then built directly from this changed area.
    area.alert[30999999] = 2;
    p.gank(1, 60, 30999999);
    const auto rows = alert_system_rows(p.cfg.alert_hours, area, p.w.state(), p.w.env.clock.now());
    ASSERT_EQ(rows.size(), 1u);
    // The local variable keeps the map alive while system_with_jumps borrows the plain pointer.
    const auto map = load_universe_map();
    EXPECT_EQ(system_with_jumps(rows[0], map.get()), " (2 jumps out)");
    EXPECT_EQ(system_with_jumps(rows[0], nullptr), " (2 jumps out)");
}

}  // namespace
}  // namespace vantrel::app
