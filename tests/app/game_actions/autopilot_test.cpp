// POST /bookmarks/go: the form, the pilot choice, the access check and the one
// waypoint request with its query.
#include "app/game_actions/autopilot.hpp"

#include "app/game_actions/game_action_routes.hpp"
#include "app/pagekit/forms.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/saved_pilots.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// Sends forms straight to the router with the real routes added, while the requests those routes
// make go to a fake ESI on loopback.
class Autopilot : public ::testing::Test {
protected:
    test::HttpFake esi;
    // Must be declared after esi: members are built in the order of declaration, and this one
    // needs the fake's address.
    test::EsiTestEnv env{esi.base_url()};
    Router router;

    void SetUp() override { add_game_action_routes(router); }
    void TearDown() override { esi.stop(); }

    // With scoped false the waypoint scope is not added, which is how a test gets a pilot who
    // hasn't granted it.
    static core::Character pilot(int64_t id, std::string name, bool main = false, bool scoped = true) {
        auto c = test::pilot_record(id, std::move(name));
        c.main = main;
        if (scoped) c.scopes = {"esi-location.read_location.v1", std::string(kWaypointScope)};
        return c;
    }
    static void save(const std::vector<core::Character>& list) { test::save_pilots(list); }
    Response go(std::string body) { return test::post_form(router, "/bookmarks/go", std::move(body)); }
};

TEST_F(Autopilot, AnswersEachCase) {
    esi.reply("POST", std::string(kWaypointPath), test::FakeReply::text(204, ""));
    // A missing scope and a needed login get the same answer, with a link to the page where either
    // is put right.
    const std::string grant =
        R"({"href":"/access","label":"EVE access","message":"Bo can set a destination after you grant it on EVE access.","ok":false})";
    struct Case {
        const char* label;
        std::vector<core::Character> pilots;
        std::string body;
        std::string want;
        std::string want_query;   // empty: no request
    };
    // The mode is matched with its case, and an empty or absent one means destination. A
    // destination clears the other waypoints and a waypoint doesn't; that is the one flag that
    // differs in the query. Without a usable who the main pilot is taken, Bo in the fifth case
    // although Ana is listed first. With no main, as in the last case, it is the first pilot.
    const Case cases[] = {
        {"a mode with a capital", {pilot(1, "Ana")}, "location_id=60003760&mode=Destination",
         R"({"message":"unknown mode Destination","ok":false})", ""},
        {"no characters", {}, "location_id=60003760", R"({"message":"No character to set the route on.","ok":false})",
         ""},
        {"without the scope", {pilot(2, "Bo", true, false)}, "location_id=60003760", grant, ""},
        {"needs a new login",
         {[] {
             auto c = pilot(2, "Bo", true);
             c.needs_relogin = true;
             return c;
         }()},
         "location_id=60003760", grant, ""},
        {"default: the main, destination", {pilot(1, "Ana"), pilot(2, "Bo", true)}, "location_id=60003760&mode=",
         R"({"message":"Destination set in Bo's client.","ok":true})",
         "destination_id=60003760&add_to_beginning=false&clear_other_waypoints=true"},
        {"who names the pilot, waypoint", {pilot(1, "Ana"), pilot(2, "Bo", true)},
         "location_id=30000142&mode=waypoint&who=1", R"({"message":"Waypoint added in Ana's client.","ok":true})",
         "destination_id=30000142&add_to_beginning=false&clear_other_waypoints=false"},
        {"an unknown who: the default", {pilot(1, "Ana"), pilot(3, "Cy")}, "location_id=1&who=77",
         R"({"message":"Destination set in Ana's client.","ok":true})",
         "destination_id=1&add_to_beginning=false&clear_other_waypoints=true"},
    };
    for (const auto& c : cases) {
        save(c.pilots);
        // The log is cleared for each case, so the request checked below can't be left over from
        // the case before.
        esi.clear_log();
        const Response r = go(c.body);
        // Refusals are answered with 200 too; "ok" in the body tells them from a success.
        EXPECT_EQ(r.status, 200U) << c.label;
        EXPECT_EQ(r.body, c.want) << c.label;
        const auto sent = esi.requests_to("POST", kWaypointPath);
        if (c.want_query.empty()) {
            // No request of any kind may go out, not just none to the waypoint path.
            EXPECT_TRUE(esi.requests().empty()) << c.label;
            continue;
        }
        // Has to be an ASSERT, since the next lines read sent[0], which doesn't exist when nothing
        // was sent.
        ASSERT_EQ(sent.size(), 1U) << c.label;
        EXPECT_EQ(sent[0].query, c.want_query) << c.label;
        EXPECT_EQ(sent[0].body, "{}") << c.label;
    }
}

TEST_F(Autopilot, FailuresAreSentOnceAndToldApart) {
    save({pilot(1, "Ana", true)});
    esi.reply("POST", std::string(kWaypointPath), test::esi_error(503, "down"));
    // After a 503 it isn't known whether the route was set, so the text sends the user to look in
    // game and the request is not repeated.
    EXPECT_EQ(go("location_id=1").body,
              R"({"message":"EVE didn't answer. Check the route in game before trying again.","ok":false})");
    EXPECT_EQ(esi.count("POST", kWaypointPath), 1U);

    // A 403 is a definite refusal, so it gets a text with the reason.
    esi.reply("POST", std::string(kWaypointPath), test::esi_error(403, "forbidden"));
    const std::string body = go("location_id=1").body;
    EXPECT_TRUE(body.starts_with(R"({"message":"Couldn't set the route: EVE doesn't allow this pilot to see that)"))
        << body;
    // The count runs on from the 503 above: 2 means one request for each failure, with no retry.
    EXPECT_EQ(esi.count("POST", kWaypointPath), 2U);
}

TEST_F(Autopilot, AFormWithoutALocationIsRejected) {
    // This pilot could set a route, so it is the form alone that causes the rejections below.
    save({pilot(1, "Ana", true)});
    const Response missing = go("mode=waypoint");
    EXPECT_EQ(missing.status, 422U);
    EXPECT_EQ(missing.body, "Failed to deserialize form body: missing field `location_id`");
    // Not a number, a field given twice, and "+", which form encoding turns into a space.
    for (const std::string body : {"location_id=abc", "location_id=1&location_id=2", "location_id=+"}) {
        const Response r = go(body);
        EXPECT_EQ(r.status, 422U) << body;
        EXPECT_TRUE(r.body.starts_with(kFormBodyText)) << body << ": " << r.body;
    }
    EXPECT_TRUE(esi.requests().empty());
}

TEST(WaypointPilotCandidates, KeepsTheOrderAndMarksTheOnlinePilots) {
    auto a = test::pilot_record(1, "Ana"), b = test::pilot_record(2, "Bo");
    b.main = true;
    // 9 is online but not among the characters, so it adds no entry. Bo is the main and online and
    // gets both flags; Ana gets neither.
    EXPECT_EQ(waypoint_pilot_candidates({a, b}, {2, 9}),
              (std::vector<domain::RoutePilot>{{"Ana", false, false}, {"Bo", true, true}}));
}

}  // namespace
}  // namespace vantrel::app
