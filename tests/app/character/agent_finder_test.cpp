/*
 * Renders the level 4 agents page from canned ESI replies and checks its HTML, much of it to the
 * letter. A test adds pilots and saves them, gives their replies with serve, and then calls
 * render_agent_finder, which reads both. AgentFinderTest has no agents in its star map, so it
 * covers the filter bar, the roster and the place a pilot is measured from. AgentFinderMapTest
 * adds systems, gates and agents to check which ones are listed and in what order. The
 * AgentFinderRules tests call the filter, the standings reader and the option helper with no pilot
 * or page at all.
 */
#include "app/character/agent_finder.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "core/esi/esi_error.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/character/summary_fixture.hpp"

#include <boost/json.hpp>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using test::FakeReply;

// The one skill that serve gives a pilot. Its level is what raises the standings in the roster
// test.
constexpr int64_t kConnections = 3359;
constexpr int64_t kCaldariNavy = 1000035;
constexpr int64_t kCaldariState = 500001;
constexpr int64_t kAlpha = 30000001, kBravo = 30000002, kCharlie = 30000003, kDelta = 30000004, kEcho = 30000005;

// Returns the text after the first `from` up to the next `to`: between("a[b]c", "[", "]") is "b".
// Without a `to` it returns the rest, and without a `from` it returns "", which looks the same as
// nothing between the two marks.
std::string between(const std::string& text, std::string_view from, std::string_view to) {
    const size_t a = text.find(from);
    if (a == std::string::npos) return {};
    const size_t b = text.find(to, a + from.size());
    return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

// Adds ESI's names route and the serve helper to the summary fixture. It leaves the star map
// without agents, so systems and corporations show as plain ids in the expected texts.
class AgentFinderTest : public SummaryFixture {
protected:
    // The route below looks in this map at the time of a request, so a test or a derived SetUp can
    // still add names after this one has run.
    std::map<int64_t, std::string> names = test::esi_known_names();

    void SetUp() override {
        // Runs first, since the route below is registered on the fixture's ESI.
        SummaryFixture::SetUp();
        names[kConnections] = "Connections";
        names[3357] = "Diplomacy";
        names[3361] = "Criminal Connections";
        // ESI's names route, refusing a whole list that holds an id it can't name.
        esi.on("POST", "/universe/names", [this](const test::FakeRequest& req) {
            json::array out;
            const json::value ids = json::parse(req.body);
            for (const auto& v : ids.as_array()) {
                const int64_t id = v.to_number<int64_t>();
                auto it = names.find(id);
                // One unknown id loses the names of the whole list, so a page that asks for
                // several at once has to cope with ids it can't name.
                if (it == names.end()) return test::esi_error(404, "Ensure all IDs are valid before resolving.");
                out.push_back(json::object{{"category", "inventory_type"}, {"id", id}, {"name", it->second}});
            }
            return FakeReply::json(200, json::serialize(out));
        });
    }

    // A pilot online (or not) in `system`, home at `home`, with Connections at
    // `connections`, and these standings.
    void serve(int64_t id, bool online, int64_t system, int64_t home, int connections, std::string standings) {
        test::PilotReplies p = test::full_pilot(id, page.now());
        // Doubled braces are fmt's escape for a single one: the text sent is {"online":true}.
        p.routes["/online"] = FakeReply::json(200, fmt::format(R"({{"online":{}}})", online));
        p.routes["/location"] = FakeReply::json(200, fmt::format(R"({{"solar_system_id":{}}})", system));
        // The type says "station" whatever the id, even when a test passes the id of a structure.
        p.routes["/clones"] = FakeReply::json(
            200, fmt::format(R"({{"home_location":{{"location_id":{},"location_type":"station"}},"jump_clones":[]}})",
                             home));
        // The level goes in twice, as active and as trained, so the two can't disagree.
        p.routes["/skills"] = FakeReply::json(
            200, fmt::format(R"({{"skills":[{{"active_skill_level":{0},"skill_id":{1},"skillpoints_in_skill":1,)"
                             R"("trained_skill_level":{0}}}],"total_sp":1,"unallocated_sp":0}})",
                             connections, kConnections));
        p.routes["/standings"] = FakeReply::json(200, std::move(standings));
        test::serve_pilot(esi, p);
    }

    // A row for a pilot who can't get level 4: the name is plain text, where a qualifying pilot's
    // links to their agents. "0 of 18" is fixed because Connections alone lets nobody sit in a
    // mission hull.
    static std::string roster_row(std::string_view pilot, std::string_view cls, std::string_view can_get,
                                  std::string_view best, std::string_view how_close) {
        return fmt::format("<tr><td>{}</td><td class=\"{}\">{}</td><td>{}</td><td>{}</td><td class=\"num\">0 of 18"
                           "</td></tr>",
                           pilot, cls, can_get, best, how_close);
    }
};

TEST_F(AgentFinderTest, WithoutPilotsOrStaticDataTheWholeBodySaysSoAndMakesNoUniverseFile) {
    // The folder exists, so nothing but the page's own restraint keeps the universe file from
    // being made; the check after the render relies on that.
    fs::create_directories(core::universe_db_path().parent_path());
    // The whole body with its defaults: 10 jumps, high security, division Security. Without agents
    // the division list offers just Security and All.
    const std::string want =
        "<section class=\"panel fill\">\n"
        "        <header class=\"filters\">\n"
        "          <h2>Level 4 agents</h2>\n"
        "          <form method=\"get\" action=\"/agents\" autocomplete=\"off\">\n"
        "            <input type=\"hidden\" name=\"char\" value=\"0\">\n"
        "            <label>Jumps <input name=\"jumps\" type=\"number\" min=\"0\" max=\"30\" value=\"10\" "
        "autocomplete=\"off\" onchange=\"this.form.requestSubmit()\"></label>\n"
        "            <label>Security <select name=\"security\" onchange=\"this.form.requestSubmit()\">"
        "<option value=\"high\" selected>High</option><option value=\"low\">Low</option>"
        "<option value=\"all\">All</option></select></label>\n"
        "            <label>Division <select name=\"division\" onchange=\"this.form.requestSubmit()\">"
        "<option value=\"Security\" selected>Security</option><option value=\"all\">All</option></select></label>\n"
        "            <button class=\"btn sm\" type=\"submit\">Show</button>\n"
        "          </form>\n"
        "        </header>\n"
        "        <div class=\"scroll\">\n"
        "        <p class=\"muted small\">The star map has no agents yet. The status bar shows the download. Reload "
        "this page when it says Star map ready.</p>\n"
        "        <p class=\"muted small\">Can get is an effective standing of 5.0 or better, with every standing you "
        "actually have strictly above \u22122.0. Under the roster, each pilot who qualifies gets the agents they can "
        "take, measured from where they are. Can fly is separate: mission hulls this pilot can sit. A missing "
        "personal standing does not count as zero. The jumps box is how far from each pilot.</p>\n"
        "        <table><thead><tr><th>Pilot</th><th>Can get</th><th>Best standing</th><th>How close</th>"
        "<th class=\"num\">Can fly</th></tr></thead><tbody></tbody></table>\n"
        "        <p>No pilot can take a level-4 agent yet. The roster above shows how close each one is.</p>\n"
        "        </div></section>";
    EXPECT_EQ(render_agent_finder({}), want);
    EXPECT_FALSE(fs::exists(core::universe_db_path()));
    // With no pilots there is nothing to ask, so even the names route stays unused.
    EXPECT_TRUE(esi.requests().empty());

    // A broken characters file replaces the whole page by one line, filter bar included.
    test::write_file(core::config()->characters_file, "{not json");
    EXPECT_EQ(render_agent_finder({}), "<p>Couldn't open the character file.</p>");
}

// The dispatcher hands the finder the remembered radius, so the box shows what was asked last.
TEST_F(AgentFinderTest, TheJumpsBoxShowsTheParsedRadiusAndARangeBeyond32BitsKeepsTheRemembered) {
    reset_screens_for_tests();
    // The radius is remembered by the dispatcher and not by the finder, so this test renders
    // through render_shell_screen.
    add_screen_for_tests("agents", [](const ScreenRequest& r) { return render_agent_finder(r.query); });
    auto jumps_box = [](std::string_view asked, std::string_view security = "") {
        QueryMap q{{"jumps", std::string(asked)}};
        if (!security.empty()) q["security"] = std::string(security);
        const std::string html = render_shell_screen({"agents", std::nullopt, std::nullopt, q});
        return between(html, "max=\"30\" value=\"", "\"");
    };
    struct Case {
        std::string asked, want;
    };
    // The order counts, because the box remembers the last good value. "abc" comes first and gives
    // the default 10. -5 and 99 are held to 0 and 30. After "+3" the values beyond 32 bits, the
    // blank and the lone "+" all keep 3. 2147483647 still fits in 32 bits, so it is read and then
    // held to 30.
    const Case cases[] = {
        {"abc", "10"}, {" 7 ", "7"}, {"-5", "0"}, {"99", "30"}, {"+3", "3"},
        {"99999999999", "3"}, {"-99999999999", "3"}, {"", "3"}, {"+", "3"}, {"2147483647", "30"},
    };
    for (const auto& c : cases) EXPECT_EQ(jumps_box(c.asked), c.want) << '"' << c.asked << '"';

    // Called without the dispatcher. The choice is matched by exact letter case, so "LOW" isn't
    // known and High stays selected.
    const std::string html = render_agent_finder({{"security", "LOW"}});
    EXPECT_NE(html.find("<option value=\"high\" selected>High</option><option value=\"low\">Low</option>"),
              std::string::npos);
    // Takes the test's screen out again, so later tests don't render through it.
    reset_screens_for_tests();
}

// Connections closes 4% of the gap to 10 for each level. Cid at level 5 has 2.5 + 7.5 × 0.20 =
// 4.0, still short of 5.0. Dee at level 3 has 4.5 + 5.5 × 0.12 = 5.16, shown as 5.2. Ana at level
// 0 keeps 5.82, shown as 5.8.
TEST_F(AgentFinderTest, TheRosterSaysWhoCanGetLevelFourAndHowClose) {
    // The name holds angle brackets, so the roster also proves that names are escaped.
    add_pilot(kAna, "Ana <Main>").main = true;
    add_pilot(kBea, "Bea", "Alts");
    add_pilot(kCid, "Cid", "Alts");
    add_pilot(kDee, "Dee", "Alts");
    // The page reads the characters file, so pilots must be saved before it renders.
    save_pilots();
    // The 9.9 has no from_type and is skipped, or it would be her best standing. The agent's -2.0
    // shuts that one agent and doesn't take away her Yes.
    serve(kAna, true, test::kJitaSystem, test::kJitaStation, 0,
          fmt::format(R"([{{"from_id":{},"from_type":"npc_corp","standing":5.82}},)"
                      R"({{"from_id":3008,"from_type":"agent","standing":-2.0}},)"
                      R"({{"from_id":{},"standing":9.9}}])",
                      kCaldariNavy, kCaldariState));
    serve(kBea, false, test::kJitaSystem, 0, 0, "[]");
    // His faction standing of 2.0 rises to 3.6 and loses to the corporation's 4.0. The type
    // "corporation" counts just like "npc_corp".
    serve(kCid, false, test::kJitaSystem, 0, 5,
          fmt::format(R"([{{"from_id":{},"from_type":"faction","standing":2.0}},)"
                      R"({{"from_id":1000125,"from_type":"corporation","standing":2.5}}])",
                      kCaldariState));
    serve(kDee, false, test::kJitaSystem, 0, 3,
          fmt::format(R"([{{"from_id":{},"from_type":"npc_corp","standing":4.5}}])", kCaldariNavy));
    // Comes after serve, so it replaces the empty list given there. Failed standings give a dash
    // and ESI's reason, not a No.
    esi.reply("GET", fmt::format("/characters/{}/standings", kBea), test::esi_error(403, "token not valid for scope"));

    // "nobody" isn't a pilot id, so the page falls back to the main pilot.
    const std::string html = render_agent_finder({{"char", "nobody"}});
    EXPECT_NE(html.find("name=\"char\" value=\"90000001\""), std::string::npos) << "the main pilot is chosen";
    // Cuts out the roster's body, so the comparison also catches an extra row or a wrong order.
    const std::string rows = between(html, "<th class=\"num\">Can fly</th></tr></thead><tbody>", "</tbody>");
    const std::string want =
        fmt::format("<tr><td><a href=\"#agents-{}\">Ana &lt;Main&gt;</a></td><td class=\"good\">Yes</td>"
                    "<td>1000035 5.8</td><td>Connections 0 reaches 5.0 with 1000035</td>"
                    "<td class=\"num\">0 of 18</td></tr>",
                    kAna) +
        fmt::format("<tr><td>Bea</td><td class=\"\">\u2014</td><td>{}</td><td></td><td class=\"num\">0 of 18</td></tr>",
                    html_escape(core::esi_error_text(
                        core::esi_failure_new(403, fmt::format("/characters/{}/standings", kBea), "token not valid for scope")))) +
        roster_row("Cid", "", "No", "1000125 4.0", "level 5 still short") +
        fmt::format("<tr><td><a href=\"#agents-{}\">Dee</a></td><td class=\"good\">Yes</td><td>1000035 5.2</td>"
                    "<td>Connections 3 reaches 5.0 with 1000035</td><td class=\"num\">0 of 18</td></tr>",
                    kDee);
    EXPECT_EQ(rows, want);
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/standings", kAna)), 1u);
}

TEST_F(AgentFinderTest, NoStandingsOnlyBlockingOnesOrNoSummaryCanGetNothing) {
    add_pilot(kAna, "Ana");
    add_pilot(kBea, "Bea");
    add_lapsed_pilot(kCid, "Cid <3>", "Main");
    save_pilots();
    // An object where a list belongs counts as having no standings, not as an error.
    serve(kAna, false, test::kJitaSystem, 0, 0, R"({"not":"a list"})");
    // Exactly -2.0 already blocks, and Connections at 5 doesn't lift it. The agent's 9.0 belongs
    // to one agent, so it doesn't count for the roster.
    serve(kBea, false, test::kJitaSystem, 0, 5,
          R"([{"from_id":1000125,"from_type":"npc_corp","standing":-2.0},)"
          R"({"from_id":500001,"from_type":"faction","standing":-7.5},)"
          R"({"from_id":3001,"from_type":"agent","standing":9.0}])");
    const std::string html = render_agent_finder({});
    const std::string rows = between(html, "<th class=\"num\">Can fly</th></tr></thead><tbody>", "</tbody>");
    EXPECT_EQ(rows, roster_row("Ana", "", "No", "\u2014", "no corporation or faction standing yet") +
                        roster_row("Bea", "", "No", "\u2014", "standing at or below -2.0 blocks level 4") +
                        "<tr><td>Cid &lt;3&gt;</td><td colspan=\"4\">Cid &lt;3&gt;&#39;s login has expired or was "
                        "revoked. Press Update on EVE for them on EVE access.</td></tr>");
    // A lapsed login is told from the pilot's record, so no request is made for him and his row
    // shows the message across the other four columns.
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/standings", kCid)), 0u);
    EXPECT_NE(html.find(kNoFinderPilotHtml), std::string::npos);
}

// The reply lists the faction first and the higher corporation id before the lower. The name
// 1000100 therefore can't come from the order of the reply, nor from 500001 being the lowest id of
// all.
TEST_F(AgentFinderTest, AmongEqualStandingsTheLowestCorporationIdIsNamedBeforeAnyFaction) {
    add_pilot(kAna, "Ana");
    save_pilots();
    serve(kAna, false, test::kJitaSystem, 0, 0,
          R"([{"from_id":500001,"from_type":"faction","standing":6},)"
          R"({"from_id":1000200,"from_type":"npc_corp","standing":6},)"
          R"({"from_id":1000100,"from_type":"corporation","standing":6}])");
    const std::string html = render_agent_finder({});
    EXPECT_EQ(between(html, "<th class=\"num\">Can fly</th></tr></thead><tbody>", "</tbody>"),
              fmt::format("<tr><td><a href=\"#agents-{}\">Ana</a></td><td class=\"good\">Yes</td><td>1000100 6.0</td>"
                          "<td>Connections 0 reaches 5.0 with 1000100</td><td class=\"num\">0 of 18</td></tr>",
                          kAna));
}

// The places are tried in order: a fresh tracker position, the location of a pilot who is online,
// then the home station.
TEST_F(AgentFinderTest, AQualifyingPilotIsMeasuredFromTheTrackerTheLocationOrTheHome) {
    add_pilot(kAna, "Ana");
    add_pilot(kBea, "Bea");
    add_pilot(kCid, "Cid");
    save_pilots();
    // 6 is enough without any skill, so all three pilots qualify and the place they are measured
    // from is all that differs.
    const std::string navy = fmt::format(R"([{{"from_id":{},"from_type":"npc_corp","standing":6}}])", kCaldariNavy);
    serve(kAna, true, test::kJitaSystem, 0, 0, navy);
    // Her location names Jita, but she is offline, so it isn't used. Her home is a structure she
    // can't look up, which leaves no starting point.
    serve(kBea, false, test::kJitaSystem, test::kLockedStructure, 0, navy);
    serve(kCid, false, 0, test::kJitaStation, 0, navy);
    // ESI's station record names the system `system_id`.
    esi.reply("GET", fmt::format("/universe/stations/{}", test::kJitaStation),
              FakeReply::json(200, R"({"name":"Jita IV - Moon 4","station_id":60003760,"system_id":30000144})"));

    auto heading = [](int64_t id, std::string_view name, std::string_view label) {
        return fmt::format("<p class=\"agent-pilot\" id=\"agents-{}\"><b>{}</b> <span class=\"muted\">{}</span></p>",
                           id, name, label);
    };
    struct Case {
        double seen_ago;
        std::string want;
    };
    // The limit lies between the two: 44 seconds old is still used, and at exactly 45 the page
    // turns to the location.
    const Case cases[] = {
        {44, heading(kAna, "Ana", "30002187, measured from the tracker")},
        {45, heading(kAna, "Ana", "30000142, measured from where they are")},
    };
    for (const auto& c : cases) {
        const double seen = page.now() - c.seen_ago;
        // Answers for Ana alone, so the other two pilots can't be placed by the tracker.
        const std::string html = render_agent_finder({}, [&](int64_t id) -> std::optional<TrackedPosition> {
            if (id != kAna) return std::nullopt;
            // A system other than Jita, so the id in the heading shows which source was used.
            return TrackedPosition{test::kBrokenSystem, seen};
        });
        // Drops the filter bar and roster. If the sentence is missing, find gives npos and substr
        // throws, which fails the test.
        const std::string section = html.substr(html.find("<p>Agents each pilot can take"));
        // Bea's heading has no place behind her name, and her text says there is no origin, while
        // the other two are told that no agent lies in range.
        EXPECT_EQ(section,
                  "<p>Agents each pilot can take, within 10 jumps, high-sec, Security. A pilot is listed here once "
                  "they qualify.</p>" +
                      c.want + std::string(kNoAgentsInRadiusHtml) + fmt::format("<p class=\"agent-pilot\" id=\"agents-{}\"><b>Bea</b></p>", kBea) +
                      std::string(kNoOriginHtml) + heading(kCid, "Cid", "30000144, measured from their home station") +
                      std::string(kNoAgentsInRadiusHtml) + "\n        </div></section>")
            << c.seen_ago;
    }
    EXPECT_EQ(esi.count("GET", fmt::format("/universe/stations/{}", test::kJitaStation)), 1u)
        << "the station record is read once into the static cache";
}

// Fills the star map and puts Ana in Alpha, so the tests here need only change the query.
class AgentFinderMapTest : public AgentFinderTest {
protected:
    void SetUp() override {
        // Needs the base fixture's home in place, since the universe file is made under it.
        AgentFinderTest::SetUp();
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn);
        // The gates make Bravo and Echo 1 jump from Alpha, Charlie 2 and Delta 3. A gate row leads
        // one way; just Alpha and Bravo have both directions. Bravo's 0.46 sits there for the
        // rounding: it shows as 0.5 and counts as high.
        auto done = conn->exec(fmt::format(
            "INSERT INTO systems VALUES ({0}, 'Alpha', 1, 1, 0.9, NULL), ({1}, 'Bravo', 1, 1, 0.46, NULL),"
            " ({2}, 'Charlie', 1, 1, 0.3, NULL), ({3}, 'Delta', 1, 1, 0.0, NULL), ({4}, 'Echo', 1, 1, 0.5, NULL);"
            "INSERT INTO gates VALUES ({0}, {1}), ({1}, {0}), ({1}, {2}), ({2}, {3}), ({0}, {4});",
            kAlpha, kBravo, kCharlie, kDelta, kEcho));
        ASSERT_TRUE(done) << done.error().text;
        struct Agent {
            int64_t id;
            std::string_view name, division;
            int64_t station, system;
            int level = 4;
        };
        // Three agents are there to be left out: Hal by his level 3, Fay by her division unless it
        // is asked for, and Gus by Ana's standing with him. The ids don't follow the names within
        // Alpha, so a list in id order would fail.
        const Agent agents[] = {
            {3001, "Zed", "Security", 60000001, kAlpha},   {3002, "Amy", "Security", 60000002, kAlpha},
            {3003, "Bob", "Security", 60000003, kBravo},   {3004, "Cat", "Security", 60000004, kEcho},
            {3005, "Dan", "Security", 60000005, kCharlie}, {3006, "Eve", "Security", 60000006, kDelta},
            {3007, "Fay", "Distribution", 60000001, kAlpha}, {3008, "Gus", "Security", 60000003, kBravo},
            {3009, "Hal", "Security", 60000001, kAlpha, 3},
        };
        for (const auto& a : agents) {
            auto added = conn->exec(fmt::format(
                "INSERT INTO agents VALUES ({}, '{}', {}, 'BasicAgent', '{}', 0, {}, 'Caldari Navy', {}, "
                "'Caldari State', 0, {}, {})",
                a.id, a.name, a.level, a.division, kCaldariNavy, kCaldariState, a.station, a.system));
            ASSERT_TRUE(added) << added.error().text;
        }
        // The only station among these that gets a name; rows at other stations show the station
        // id.
        names[60000002] = "Alpha I - Navy Base";
        // She is served as online in Alpha, so jumps are counted from there.
        add_pilot(kAna, "Ana");
        save_pilots();
        // Gus's own standing of -2.0 shuts him, whatever the corporation's.
        serve(kAna, true, kAlpha, 0, 0,
              fmt::format(R"([{{"from_id":{},"from_type":"npc_corp","standing":5.82}},)"
                          R"({{"from_id":3008,"from_type":"agent","standing":-2.0}},)"
                          R"({{"from_id":3003,"from_type":"agent","standing":7.3}}])",
                          kCaldariNavy));
    }

    // (system, sec, jumps, agent) of each listed agent, in order.
    static std::vector<std::string> listed(const std::string& html) {
        // Takes system, security, jumps and agent, and passes over the station between them.
        // Roster rows don't match, because their second cell isn't a numeric one.
        static const std::regex row(
            "<tr><td>([^<]*)</td><td class=\"num\">([^<]*)</td><td class=\"num\">([^<]*)</td><td>[^<]*</td>"
            "<td>([^<]*)</td>");
        std::vector<std::string> out;
        for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it)
            out.push_back(fmt::format("{} {} {} {}", (*it)[1].str(), (*it)[2].str(), (*it)[3].str(), (*it)[4].str()));
        return out;
    }
};

TEST_F(AgentFinderMapTest, RadiusSecurityAndDivisionChooseTheAgentsInJumpThenNameOrder) {
    struct Case {
        std::string jumps, security, division;
        std::vector<std::string> want;
    };
    // Jumps come before names: Echo at 1 is ahead of Charlie at 2, and within Alpha Amy is ahead
    // of Zed. Delta at 0.0 is neither high nor low, so just "all" shows it, and a radius of 2
    // stops short of it. The division Mining has no agents here and falls back to Security, giving
    // the same list as the first case.
    const Case cases[] = {
        {"0", "high", "Security", {"Alpha 0.9 0 Amy", "Alpha 0.9 0 Zed"}},
        {"1", "", "", {"Alpha 0.9 0 Amy", "Alpha 0.9 0 Zed", "Bravo 0.5 1 Bob", "Echo 0.5 1 Cat"}},
        {"3", "low", "Security", {"Charlie 0.3 2 Dan"}},
        {"3", "all", "Security",
         {"Alpha 0.9 0 Amy", "Alpha 0.9 0 Zed", "Bravo 0.5 1 Bob", "Echo 0.5 1 Cat", "Charlie 0.3 2 Dan",
          "Delta 0.0 3 Eve"}},
        {"2", "all", "Security",
         {"Alpha 0.9 0 Amy", "Alpha 0.9 0 Zed", "Bravo 0.5 1 Bob", "Echo 0.5 1 Cat", "Charlie 0.3 2 Dan"}},
        {"0", "high", "Distribution", {"Alpha 0.9 0 Fay"}},
        {"0", "high", "all", {"Alpha 0.9 0 Amy", "Alpha 0.9 0 Fay", "Alpha 0.9 0 Zed"}},
        {"0", "high", "Mining", {"Alpha 0.9 0 Amy", "Alpha 0.9 0 Zed"}},
    };
    for (const auto& c : cases) {
        QueryMap q{{"jumps", c.jumps}};
        // A blank in the case leaves the key out of the query, which is how the second case tests
        // the defaults.
        if (!c.security.empty()) q["security"] = c.security;
        if (!c.division.empty()) q["division"] = c.division;
        EXPECT_EQ(listed(render_agent_finder(q)), c.want) << c.jumps << " " << c.security << " " << c.division;
    }
}

TEST_F(AgentFinderMapTest, AMatchRowCarriesItsStationStandingAndDestinationForm) {
    // One jump takes in Alpha and Bravo, the two systems whose rows are compared.
    const std::string html = render_agent_finder({{"jumps", "1"}});
    // The divisions now come from the agents in the map, in order of name with All at the end, and
    // Security is still the one chosen.
    EXPECT_NE(html.find("<option value=\"Distribution\">Distribution</option><option value=\"Security\" selected>"
                        "Security</option><option value=\"all\">All</option>"),
              std::string::npos);
    EXPECT_EQ(html.find("The star map has no agents yet"), std::string::npos);
    // With the system in the map, the heading gives its name and security in place of the bare id.
    EXPECT_NE(html.find(fmt::format("<p class=\"agent-pilot\" id=\"agents-{}\"><b>Ana</b> <span class=\"muted\">"
                                    "Alpha (0.9), measured from where they are</span></p>",
                                    kAna)),
              std::string::npos);
    // Builds the exact row. The hidden location_id is the station, so the destination button leads
    // to the agent's station and not just to the system.
    auto row = [](std::string_view system, std::string_view sec, int jumps, std::string_view station,
                  std::string_view agent, std::string_view standing, int64_t station_id) {
        return fmt::format(
            "<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td>{}</td><td>{}</td>"
            "<td>Caldari Navy</td><td>Caldari State</td><td class=\"good\">{}</td><td class=\"acts\"><form "
            "method=\"post\" action=\"/bookmarks/go\" class=\"inline\"><input type=\"hidden\" name=\"location_id\" "
            "value=\"{}\"><input type=\"hidden\" name=\"mode\" value=\"destination\"><button class=\"btn sm\">Set "
            "destination</button></form></td></tr>",
            system, sec, jumps, station, agent, standing, station_id);
    };
    // Station names come in one batch; the unknown ones show their ids.
    EXPECT_NE(html.find(row("Alpha", "0.9", 0, "Alpha I - Navy Base", "Amy", "Caldari Navy 5.8", 60000002)),
              std::string::npos);
    // Bob's own 7.3 beats the corporation's 5.8, and the cell names whoever the best standing is
    // with. Amy has no standing of her own, so hers names the corporation.
    EXPECT_NE(html.find(row("Bravo", "0.5", 1, "60000003", "Bob", "Bob 7.3", 60000003)), std::string::npos)
        << "the agent's own standing is the best";
}

TEST(AgentFinderRules, SecurityBandsAndTheDivisionFilter) {
    // Makes an agent that passes the filter in all but security and division, so each check below
    // turns on one changed value.
    auto agent = [](int64_t id, double security, std::string division = "Security") {
        AgentRow a;
        a.id = id;
        a.level = 4;
        a.agent_type = "BasicAgent";
        a.division = std::move(division);
        a.security = security;
        return a;
    };
    // The bands go by rounded security, except close to zero: 0.46 counts as 0.5 and is high,
    // 0.449 is low, and 0.01 is still low although it would round to 0.0. Exactly 0.0 and below
    // are in neither band.
    std::vector<AgentRow> rows = {agent(1, 1.0), agent(2, 0.5), agent(3, 0.46), agent(4, 0.449), agent(5, 0.01),
                                  agent(6, 0.0), agent(7, -0.3), agent(8, 0.9, "Mining")};
    // Each of these fails by one property: a locator, a level 3 and another agent type. They must
    // stay out whatever the security choice, even under All.
    AgentRow locator = agent(9, 0.9), level3 = agent(10, 0.9), other = agent(11, 0.9);
    locator.locator = true;
    level3.level = 3;
    other.agent_type = "ResearchAgent";
    // The list copies the three agents, so their changes have to be made before this line.
    rows.insert(rows.end(), {locator, level3, other});
    auto ids = [&](const std::optional<std::string>& division, FinderSecurity s) {
        std::vector<int64_t> out;
        for (const auto& a : filter_finder_agents(rows, division, s)) out.push_back(a.id);
        return out;
    };
    EXPECT_EQ(ids("Security", FinderSecurity::High), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(ids("Security", FinderSecurity::Low), (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(ids("Security", FinderSecurity::All), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
    // No division means any division, so the Mining agent joins; the three odd agents stay out
    // here too.
    EXPECT_EQ(ids(std::nullopt, FinderSecurity::High), (std::vector<int64_t>{1, 2, 3, 8}));
}

TEST(AgentFinderRules, StandingsReadEveryKindAndSkipElementsWithoutOne) {
    // Both corporation types go to one list. The faction given twice keeps the later 4.5. Elements
    // with no type or an unknown one are dropped. An id that is text, a fraction or larger than 64
    // signed bits becomes 0, and a missing standing becomes 0.0, so those elements remain under id
    // 0.
    const PilotStandings got = standings_from_json(json::parse(
        R"([{"from_id":3001,"from_type":"agent","standing":1.5},)"
        R"({"from_id":1000035,"from_type":"npc_corp","standing":2},)"
        R"({"from_id":98000001,"from_type":"corporation","standing":-1.25},)"
        R"({"from_id":500001,"from_type":"faction","standing":3.5},)"
        R"({"from_id":500001,"from_type":"faction","standing":4.5},)"
        R"({"from_id":777,"standing":9.0},)"
        R"({"from_id":778,"from_type":"alliance","standing":9.0},)"
        R"({"from_id":"x","from_type":"agent"},)"
        R"({"from_id":1.5,"from_type":"npc_corp","standing":1},)"
        R"({"from_id":18446744073709551615,"from_type":"faction","standing":-3}])"));
    EXPECT_EQ(got, (PilotStandings{"",
                                   {{3001, 1.5}, {0, 0.0}},
                                   {{1000035, 2.0}, {98000001, -1.25}, {0, 1.0}},
                                   {{500001, 4.5}, {0, -3.0}}}));
    // An answer that isn't a list gives the same value as no standings at all.
    EXPECT_EQ(standings_from_json(json::parse(R"({"error":"no"})")), PilotStandings{});
}

TEST(AgentFinderRules, OptionsEscapeAndSelectOnlyTheExactValue) {
    // The comparison uses the raw value and escaping happens on output; comparing after escaping
    // would miss "a&b".
    EXPECT_EQ(select_option_html("a&b", "<A>", "a&b"), "<option value=\"a&amp;b\" selected>&lt;A&gt;</option>");
    // Letter case matters, so "security" selects nothing.
    EXPECT_EQ(select_option_html("Security", "Security", "security"),
              "<option value=\"Security\">Security</option>");
}

}  // namespace
}  // namespace vantrel::app
