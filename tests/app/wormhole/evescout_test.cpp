/*
 * Checks the section that lists the nearest EVE-Scout connections, with a local fake server in
 * place of the service and the clock set by hand. The origins are the Industry home and the online
 * pilots with a fresh reading, and jumps are counted on a small star map built here. An answer is
 * kept for 300 seconds and a failure for 120, so the tests step the clock across these limits and
 * count the requests that reached the fake. Most compare the section's content as cut out by
 * content(); the failure cases call evescout_signatures directly.
 */
#include "app/wormhole/evescout.hpp"

#include "core/db/settings.hpp"
#include "core/esi/request_tracker.hpp"
#include "tests/app/wormhole/map_home.hpp"
#include "tests/support/golden_text.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;
using namespace std::chrono_literals;

constexpr double kNoon = 1'749'988'800;   // 2025-06-15T12:00:00Z
// gate_line joins the systems in order, so the jumps from the origin are the difference of the
// ids: 30000109 is 9 jumps away.
constexpr int64_t kOrigin = 30000100;     // the start of a line of 46 systems, 30000100 to 30000145
constexpr int64_t kLonely = 30000200;     // no stargate
constexpr int64_t kStation = 60000100;    // a station in the origin

// Signatures 3, 3, 4, 4, 4 and 9 jumps from the origin, and what never shows.
constexpr std::string_view kSignatures = R"([
    {"signature_type": "wormhole", "in_system_id": 30000103, "in_system_class": "hs", "remaining_hours": 5,
     "out_system_name": "Thera", "out_signature": "THE-001", "in_system_name": "Line 3", "in_region_name": "The <Forge>",
     "in_signature": "ABC-103", "max_ship_size": "medium", "wh_type": "F353"},
    {"signature_type": "wormhole", "in_system_id": 30000103, "in_system_class": "ls", "remaining_hours": 8,
     "out_system_name": "Turnur", "out_signature": "TUR-001", "in_system_name": "Line 3", "in_region_name": "Forge",
     "in_signature": "DEF-103", "max_ship_size": "small"},
    {"signature_type": "wormhole", "in_system_id": 30000104, "in_system_class": "ns", "remaining_hours": 2,
     "out_system_name": "Thera", "out_signature": "THE-002", "in_system_name": "Line 4", "in_region_name": "Forge",
     "in_signature": "GHI-104", "max_ship_size": "capital"},
    {"signature_type": "wormhole", "in_system_id": 30000104, "in_system_class": "hs", "remaining_hours": 10,
     "out_system_name": "Thera", "out_signature": "THE-003", "in_system_name": "Line 4", "in_region_name": "Forge",
     "in_signature": "JKL-104", "max_ship_size": "huge"},
    {"signature_type": "wormhole", "in_system_id": 30000104, "in_system_class": "hs", "remaining_hours": 10,
     "out_system_name": "Thera", "out_signature": "THE-004", "in_system_name": "Line 4", "in_region_name": "Forge",
     "in_signature": "MNO-104", "max_ship_size": "xlarge"},
    {"signature_type": "wormhole", "in_system_id": 30000109, "in_system_class": "hs", "remaining_hours": 20,
     "out_system_name": "Thera", "out_signature": "THE-005", "in_system_name": "Line 9", "in_region_name": "Forge",
     "in_signature": "PQR-109", "max_ship_size": "large"},
    {"signature_type": "wormhole", "in_system_id": 30000101, "in_system_class": "c2", "remaining_hours": 30},
    {"signature_type": "wormhole", "in_system_id": 30000101, "in_system_class": "pochven", "remaining_hours": 30},
    {"signature_type": "combat", "in_system_id": 30000101, "in_system_class": "hs", "remaining_hours": 30},
    {"signature_type": "wormhole", "in_system_id": 30000101.5, "in_system_class": "hs", "remaining_hours": 30},
    {"signature_type": "wormhole", "in_system_id": 1e30, "in_system_class": "hs", "remaining_hours": 30}
])";

class EveScout : public test::MapHome {
protected:
    void SetUp() override {
        MapHome::SetUp();
        // Set after the base's SetUp, so that this is the time that holds when the test begins.
        set_now(kNoon);
    }

    static void install_line() {
        test::MapFixture fixture;
        std::vector<int64_t> line;
        for (int i = 0; i <= 45; ++i) {
            fixture.high_sec(kOrigin + i, fmt::format("Line {}", i));
            line.push_back(kOrigin + i);
        }
        fixture.gate_line(line).null_sec(kLonely, "Lonely");
        reset_universe_map_for_tests();
        test::write_installed_universe(
            fixture.sql() + fmt::format("INSERT INTO npc_stations VALUES ({}, {}, 1000035, 'Plant', 0.5, 0.05, 1, 1);",
                                        kStation, kOrigin));
        ASSERT_TRUE(load_universe_map());
    }
    static void set_home() {
        ASSERT_TRUE(core::setting_set(core::db_path(), "industry", boost::json::parse(fmt::format(R"({{"home":{}}})", kStation))));
    }
    static void tracked(int64_t id, int64_t system, double at, bool online = true) {
        LiveStateGuard live;
        LiveState& s = live.get() ? *live.get() : live.create({});
        // The name is left empty here; a heading such as Cid's takes its name from the list given
        // to save_pilots.
        s.pilots[id] = PilotLive{"", "", PilotLocation{at, system, 0, false}, online};
    }
    // Takes the place of the reply set before it on this path, which the test of failure and
    // recovery depends on.
    void answer(FakeReply reply) { scout.reply("GET", std::string(kEveScoutSignaturesPath), std::move(reply)); }

    static std::string section() {
        std::string out;
        evescout_section(out);
        return out;
    }
    // The section's content: what stands between its header and its closing note.
    static std::string content() {
        // Cuts off the fixed header and closing note, so a test can compare all that remains and
        // notice anything extra. Both marks must be in the section, the closing one with its line
        // break and indent.
        const std::string s = section();
        const std::string open = "<div class=\"scroll body\">";
        const size_t from = s.find(open) + open.size();
        return s.substr(from, s.find("\n        <p class=\"muted small\">Jumps are") - from);
    }
};

TEST_F(EveScout, TheHomeAndEachOnlinePilotGetTheirFiveNearestConnections) {
    install_line();
    set_home();
    // Of the eleven signatures five never show: the classes c2 and pochven, the combat site, the
    // id 30000101.5, which is no whole number, and 1e30, which fits no int64_t. From the origin
    // the other six are 3, 3, 4, 4, 4 and 9 jumps away, so the one at 9 is sixth and drops out.
    answer(FakeReply::json(200, std::string(kSignatures)));
    save_pilots({{1, "Ann"}, {2, "Bob"}, {3, "Cid"}, {4, "Dee"}, {5, "Eve"}});
    set_now(kNoon + 45);
    tracked(1, kOrigin, kNoon + 40);        // where home is: home takes the place
    tracked(2, kLonely, kNoon + 40);        // the first of two in one system
    tracked(5, kLonely, kNoon + 40);
    // The limit itself is too old: at kNoon + 45 this reading is exactly 45 s old and left out,
    // while the one at kNoon + 0.1 further down is 44.9 s old and counts.
    tracked(3, kOrigin + 20, kNoon);        // read 45 s ago: too old
    tracked(4, kOrigin + 30, kNoon + 40, false);   // offline
    test::check_golden(section(), "app/wormhole/golden/evescout_section.html");
    EXPECT_EQ(scout_requests(), 1u);
    const auto sent = scout.requests_to("GET", kEveScoutSignaturesPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("user-agent"), core::user_agent());

    tracked(3, kOrigin + 20, kNoon + 0.1);
    EXPECT_NE(content().find("<h3>Cid (Line 20)</h3>"), std::string::npos) << "read under 45 s ago";
}

TEST_F(EveScout, WithoutTheStarMapOrAnyOriginTheSectionSaysWhy) {
    // Neither a home nor a pilot is set yet either, but the missing map is named first.
    EXPECT_EQ(content(), "<p class=\"muted\">The star map isn't loaded yet.</p>");
    install_line();
    EXPECT_EQ(content(), "<p class=\"muted\">Set an Industry home or log a pilot in to see the nearest connections.</p>");
    save_pilots({{1, "Ann"}});
    tracked(1, kOrigin, kNoon - 50);
    EXPECT_EQ(content(), "<p class=\"muted\">Set an Industry home or log a pilot in to see the nearest connections.</p>")
        << "a pilot whose reading is too old";
    // The list is asked for although no draw had both a map and an origin to use it with, and all
    // the draws share that one answer.
    EXPECT_EQ(scout_requests(), 1u) << "asked once, kept for five minutes";
}

TEST_F(EveScout, TheListIsAskedOncePerFiveMinutesWhileItAnswers) {
    install_line();
    set_home();
    // A third request would get the empty list, which draws the same as the object before it. Only
    // the request count can show that the second answer was kept.
    scout.reply_sequence("GET", std::string(kEveScoutSignaturesPath),
                         {FakeReply::json(200, std::string(kSignatures)), FakeReply::json(200, R"({"error":"moved"})"),
                          FakeReply::json(200, "[]")});
    EXPECT_NE(content().find("<td><b>Turnur</b></td>"), std::string::npos);
    set_now(kNoon + 299);
    EXPECT_NE(content().find("<td><b>Turnur</b></td>"), std::string::npos);
    EXPECT_EQ(scout_requests(), 1u);

    // Expired: a page that may show old data takes the old list and says so; a fresh draw asks again.
    set_now(kNoon + 300);
    auto tracker = std::make_shared<core::RequestTracker>();
    {
        // Stale data is allowed only while this scope lives; the draw after the block asks anew.
        core::TrackScope scope(std::make_pair(tracker, core::TrackMode::AllowStale));
        EXPECT_NE(content().find("<td><b>Turnur</b></td>"), std::string::npos);
    }
    EXPECT_TRUE(tracker->stale);
    EXPECT_EQ(scout_requests(), 1u);
    const std::string nothing = "<h3>Home (Line 0)</h3><p class=\"muted small\">Nothing within 40 jumps.</p>";
    EXPECT_EQ(content(), nothing) << "an object is no list, but an answer";
    EXPECT_EQ(scout_requests(), 2u);
    // Counted from the second answer at kNoon + 300 this is 299 s, so an answer that held no list
    // is kept just as long as one that did.
    set_now(kNoon + 599);
    EXPECT_EQ(content(), nothing);
    EXPECT_EQ(scout_requests(), 2u);
}

TEST_F(EveScout, AFailureIsShownAndEVEScoutLeftAloneForTwoMinutes) {
    // No star map is installed here, yet the failure is what shows: it is named ahead of the
    // missing map.
    answer(FakeReply::json(500, R"({"error":"down"})"));
    const std::string down = "<p class=\"warnc\">EVE-Scout didn&#39;t answer: HTTP status 500 (Internal Server Error)</p>";
    EXPECT_EQ(content(), down);
    set_now(kNoon + 119);
    EXPECT_EQ(content(), down);
    EXPECT_EQ(scout_requests(), 1u);
    answer(FakeReply::json(200, "[]"));
    set_now(kNoon + 120);
    EXPECT_EQ(content(), "<p class=\"muted\">The star map isn't loaded yet.</p>");
    EXPECT_EQ(scout_requests(), 2u);
    set_now(kNoon + 150);
    EXPECT_EQ(content(), "<p class=\"muted\">The star map isn't loaded yet.</p>");
    EXPECT_EQ(scout_requests(), 2u) << "the answer is kept";
}

TEST_F(EveScout, EachWayOfNotAnsweringIsAFailureWithItsReason) {
    // A server started and stopped at once leaves a port where nothing listens. Its address and
    // port are read before the stop, for use in the case below.
    test::HttpFake closed;
    const std::string closed_base = closed.base_url();
    const uint16_t closed_port = closed.port();
    closed.stop();
    struct Case {
        const char* what;
        FakeReply reply;
        std::string base;   // empty: the fake
        std::string starts;   // a transport's text goes on with its timings
    };
    const Case cases[] = {
        {"not JSON", FakeReply::text(200, "<html>busy</html>"), "",
         "EVE-Scout didn't answer: syntax error at line 1 column 1"},
        {"slower than the time limit", FakeReply::json(200, "[]"), "", "EVE-Scout didn't answer: Operation timed out"},
        {"a closed port", FakeReply::json(200, "[]"), closed_base,
         fmt::format("EVE-Scout didn't answer: Failed to connect to 127.0.0.1 port {}", closed_port)},
        {"a redirect", FakeReply::text(302, "").with_header("Location", "/elsewhere"), "",
         "EVE-Scout didn't answer: HTTP status 302 (Found)"},
    };
    double t = kNoon;
    for (const Case& c : cases) {
        // Copied because the cases are const and only the slow one gets a delay, which has to be
        // longer than the request's time limit.
        FakeReply reply = c.reply;
        if (std::string_view(c.what).starts_with("slower")) reply.delay = 2s;
        answer(reply);
        // Set anew for each case, or the redirect case would still go to the closed port of the
        // one before.
        env.home().set_env(std::string(kEveScoutBaseVar), c.base.empty() ? scout.base_url() : c.base);
        // Moves on by the full time a failure is remembered; any less, and this case would get the
        // error of the one before it.
        t += kEveScoutRetrySeconds;
        set_now(t);
        const auto got = evescout_signatures(t);
        ASSERT_FALSE(got) << c.what;
        EXPECT_TRUE(got.error().text.starts_with(c.starts)) << c.what << ": " << got.error().text;
        // A transport's text holds timings that would hardly repeat on a second try, so the same
        // text a second later shows that the error was remembered.
        const auto again = evescout_signatures(t + 1);
        ASSERT_FALSE(again) << c.what;
        EXPECT_EQ(again.error().text, got.error().text) << c.what << ": remembered";
    }
    // Four cases but three requests, because the one to the closed port never reaches the fake.
    EXPECT_EQ(scout_requests(), 3u) << "each asked once";

    // A base address the program refuses is no failure of EVE-Scout's: nothing is remembered.
    env.home().set_env(std::string(kEveScoutBaseVar), "http://example.com");
    // The redirect's failure has run out by now, so the error comes from the address itself. The
    // next call gets through just a second later, far inside the 120 s, since the refusal left
    // nothing behind.
    t += kEveScoutRetrySeconds;
    const auto refused = evescout_signatures(t);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text.starts_with("VANTREL_EVESCOUT_BASE is not usable: ")) << refused.error().text;
    env.home().set_env(std::string(kEveScoutBaseVar), scout.base_url());
    answer(FakeReply::json(200, "[]"));
    EXPECT_TRUE(evescout_signatures(t + 1));
    EXPECT_EQ(scout_requests(), 4u);
}

// The match is exact in case too: "Small" is not "small" and passes through unchanged, as do the
// unknown "huge", which kSignatures also holds, and the empty string.
TEST(ShipSizeWords, EachSizeItsWordsAndAnyOtherAsItIs) {
    const std::pair<std::string, std::string> cases[] = {
        {"small", "frigates, destroyers"}, {"medium", "battlecruisers"}, {"large", "battleships"},
        {"xlarge", "freighters"},          {"capital", "capitals"},      {"huge", "huge"},
        {"Small", "Small"},                {"", ""},
    };
    for (const auto& [size, want] : cases) EXPECT_EQ(ship_size_words(size), want) << size;
}

}  // namespace
}  // namespace vantrel::app
