// POST /fleet/invite against a loopback ESI: who is asked what, the boss's
// checks, and every invite sent once with its reason when it fails.
#include "app/game_actions/fleet_invite.hpp"

#include "app/game_actions/game_action_routes.hpp"
#include "core/storage/config.hpp"
#include "domain/game_actions/fleet_plan.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/saved_pilots.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// What the fake ESI says about one pilot. The defaults describe a pilot who is online and in no
// fleet, and boss is used just when fleet is set.
struct FleetState {
    bool online = true;
    std::optional<int64_t> fleet;   // none: ESI's 404 for a pilot in no fleet
    int64_t boss = 0;
};

class FleetInvite : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};
    Router router;

    void SetUp() override { add_game_action_routes(router); }
    void TearDown() override { esi.stop(); }

    // Pilots 1.. in the characters' order (all on one account, sorted by name).
    static core::Character pilot(int64_t id, std::string name, bool fleet_scope = true, bool relogin = false) {
        auto c = test::pilot_record(id, std::move(name));
        if (fleet_scope) c.scopes = {std::string(kFleetWriteScope)};
        c.needs_relogin = relogin;
        return c;
    }
    static void save(const std::vector<core::Character>& list) { test::save_pilots(list); }
    // Registers the two answers an invite looks up for a pilot, online state and fleet. The pilot
    // is the boss when s.boss is the pilot's own id. Calling it again for the same id replaces the
    // earlier answers.
    void serve(int64_t id, const FleetState& s) {
        esi.reply("GET", fmt::format("/characters/{}/online", id),
                  test::FakeReply::json(200, fmt::format(R"({{"online":{},"logins":3}})", s.online)));
        if (s.fleet)
            esi.reply("GET", fmt::format("/characters/{}/fleet", id),
                      test::FakeReply::json(200, fmt::format(R"({{"fleet_id":{},"fleet_boss_id":{},"role":"squad_member",)"
                                                             R"("squad_id":1,"wing_id":2}})",
                                                             *s.fleet, s.boss)));
        else
            esi.reply("GET", fmt::format("/characters/{}/fleet", id),
                      test::esi_error(404, "Character is not in a fleet"));
    }
    // The form is empty because the route works out the boss and the invited pilots itself.
    // Refusals come with status 200 as well, so the tests look at "ok" and "message".
    boost::json::object invite() {
        const Response r = test::post_form(router, "/fleet/invite", "");
        EXPECT_EQ(r.status, 200U);
        return boost::json::parse(r.body).as_object();
    }
};

TEST_F(FleetInvite, PilotsNeedingALoginAreNeverAsked) {
    save({pilot(1, "Ana", true, true), pilot(2, "Bo", true, true)});
    const auto j = invite();
    EXPECT_EQ(j.at("ok"), false);
    // Pilots who can't be asked count as being in no fleet, so the answer is the ordinary text for
    // that and has no link to EVE access.
    EXPECT_EQ(j.at("message").as_string(), domain::kNoFleetYetText);
    EXPECT_FALSE(j.contains("href"));
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(FleetInvite, RefusesAStrangersFleetAndABossWithoutTheScope) {
    save({pilot(1, "Ana"), pilot(2, "Bo")});
    serve(1, {true, std::nullopt, 0});
    // 99 is not one of the saved pilots, so nobody here could send the invites.
    serve(2, {true, 7, 99});
    auto j = invite();
    EXPECT_EQ(j.at("message").as_string(),
              "Bo is in a fleet someone else is boss of. Invite all needs one of your pilots as fleet boss.");
    // Granting a scope wouldn't help in this case, so no link is offered.
    EXPECT_FALSE(j.contains("href"));

    // Ana's answers from above still stand. Bo is now the boss of fleet 7 but lacks the scope, so
    // a link to grant it does help.
    save({pilot(1, "Ana"), pilot(2, "Bo", false)});
    serve(2, {true, 7, 2});
    j = invite();
    EXPECT_EQ(j.at("ok"), false);
    EXPECT_EQ(j.at("message").as_string(), "Bo can send fleet invites after you grant it on EVE access.");
    EXPECT_EQ(j.at("href").as_string(), "/access");
    EXPECT_EQ(j.at("label").as_string(), "EVE access");
    EXPECT_EQ(esi.count("POST", "/fleets/7/members"), 0U);
}

TEST_F(FleetInvite, SendsEachInviteOnceAndReportsEveryReason) {
    // One pilot for each outcome. Ed needs a new login, so no answers are registered for id 5, and
    // the message lists Ed as offline.
    save({pilot(1, "Ana"), pilot(2, "Bo"), pilot(3, "Cy"), pilot(4, "Di"), pilot(5, "Ed", true, true),
          pilot(6, "Fa")});
    serve(1, {true, 10, 1});          // the boss
    serve(2, {true, std::nullopt});   // invited
    serve(3, {true, 11, 99});         // in a stranger's fleet: ESI refuses with 422
    serve(4, {true, std::nullopt});   // ESI fails with 500
    serve(6, {false});                // offline
    // Holds just the pilots who should be invited. An invite to the boss or to an offline pilot
    // would make at() throw in the handler below.
    const std::map<int64_t, test::FakeReply> answers = {
        {2, test::FakeReply::text(204, "")},
        {3, test::esi_error(422, "Character is already in a fleet")},
        {4, test::esi_error(500, "Internal error")},
    };
    // The reply depends on the character named in the body, so each pilot's outcome can be checked
    // whatever the order of the requests.
    esi.on("POST", "/fleets/10/members", [&](const test::FakeRequest& req) {
        const auto id = boost::json::parse(req.body).at("character_id").as_int64();
        return answers.at(id);
    });
    const auto j = invite();
    // One failed invite is enough to make the whole answer not ok, even though Bo was invited.
    EXPECT_EQ(j.at("ok"), false);
    EXPECT_EQ(j.at("message").as_string(),
              "Invited Bo to Ana's fleet: accept in each client. "
              "Cy: couldn't be invited (in a fleet already, or a CSPA charge is set). Di: ESI error 500. "
              "Offline: Ed, Fa.");
    const auto posts = esi.requests_to("POST", "/fleets/10/members");
    // Three posts for three pilots: neither the 422 nor the 500 is tried a second time.
    ASSERT_EQ(posts.size(), 3U);
    EXPECT_EQ(posts[0].body, R"({"character_id":2,"role":"squad_member"})");
    // token-1 belongs to Ana: an invite is sent with the boss's authorization and not with that of
    // the pilot it is for.
    EXPECT_EQ(posts[0].header("authorization"), "Bearer token-1");
    // Offline pilots are not asked about their fleet; pilots needing a login not at all.
    EXPECT_EQ(esi.count("GET", "/characters/6/fleet"), 0U);
    EXPECT_EQ(esi.count("GET", "/characters/5/online"), 0U);
}

TEST_F(FleetInvite, AnUnansweredInviteIsNotSentAgain) {
    save({pilot(1, "Ana"), pilot(2, "Bo"), pilot(3, "Cy")});
    serve(1, {true, 10, 1});
    serve(2, {true, std::nullopt});
    // Cy is already in fleet 10 under the same boss, so Bo is the only one left to invite.
    serve(3, {true, 10, 1});
    test::FakeReply closed;
    // The connection closes after the request has arrived. The invite may or may not have been
    // made, which is why the message asks to check in game and the count must stay at 1.
    closed.close_without_reply = true;
    esi.reply("POST", "/fleets/10/members", closed);
    const auto j = invite();
    EXPECT_EQ(j.at("ok"), false);
    EXPECT_EQ(j.at("message").as_string(),
              "Bo: EVE didn't answer; check for the invite in game before trying again. Already in: Cy.");
    EXPECT_EQ(esi.count("POST", "/fleets/10/members"), 1U);
}

TEST_F(FleetInvite, NobodyLeftToInviteIsASuccess) {
    save({pilot(1, "Ana"), pilot(2, "Bo")});
    // The boss is Bo, second in the list: the boss is found by fleet_boss_id and not by place.
    serve(1, {true, 10, 2});
    serve(2, {true, 10, 2});
    const auto j = invite();
    // With the boss and the pilots already in the fleet set aside nobody remains, and that counts
    // as ok, unlike an invite that failed.
    EXPECT_EQ(j.at("ok"), true);
    EXPECT_EQ(j.at("message").as_string(), "Nobody to invite to Bo's fleet. Already in: Ana.");
}

}  // namespace
}  // namespace vantrel::app
