/*
 * Checks how a client for one pilot is built and when it obtains its login token. Outside a page
 * that allows stale data the token is fetched, and if need be refreshed, during the build; on such
 * a page the build only confirms that the pilot is usable and leaves the token to the first
 * request. The fixture writes the characters file that the build reads, and a fake ESI server
 * records what was sent, so failures can be shown to have caused no request.
 */
#include "core/esi/esi_pilot.hpp"

#include "core/storage/config.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/seal.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/test_jwt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vantrel::core {
namespace {

using test::FakeReply;

// JWT segments use the URL alphabet without padding, so '+' becomes '-', '/' becomes '_' and
// trailing '=' signs are cut.
std::string base64url(std::string_view bytes) {
    std::string s = base64_encode(bytes);
    for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!s.empty() && s.back() == '=') s.pop_back();
    return s;
}

// The same number is written out in the wallet path and in the token's subject, so the three have
// to change together.
constexpr int64_t kPilot = 90000001;

class EsiPilotTest : public ::testing::Test {
protected:
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    // Only the middle segment is built here; its subject names the same pilot as the record that
    // seed() writes.
    const std::string token = "eyJhbGciOiJSUzI1NiJ9." + base64url(R"({"sub":"CHARACTER:EVE:90000001"})") + ".c2ln";

    void SetUp() override {
        // The refresh state outlives a fixture, so one test's refresh could otherwise influence
        // the next.
        reset_token_refresh_state_for_tests();
        fake.reply("GET", "/characters/90000001/wallet/", FakeReply::json(200, "1234.5"));
    }
    // By default far from running out: no refresh is ever needed.
    void seed(bool needs_relogin, double expires_at = 4'000'000'000.0) {
        Character c;
        c.character_id = kPilot;
        c.name = "Ana Pilot";
        c.owner_hash = "owner";
        c.refresh_token = "refresh";
        c.access_token = token;
        c.expires_at = expires_at;
        c.needs_relogin = needs_relogin;
        // Replaces the whole file, leaving kPilot as its only pilot. A failed ASSERT here returns
        // from seed() alone; the test itself goes on.
        ASSERT_TRUE(write_character_records(config()->characters_file, {{kPilot, c}}));
    }
};

TEST_F(EsiPilotTest, OutsideAStalePageTheTokenIsObtainedFirst) {
    seed(false);
    // No tracking scope and a scope that demands fresh data must behave alike, so both take the
    // same path through the test.
    for (std::optional<TrackMode> mode : {std::optional<TrackMode>{}, std::optional<TrackMode>{TrackMode::DemandFresh}}) {
        std::optional<TrackScope> page;
        // The optional is local to the loop body, so the scope closes before the next pass.
        if (mode) page.emplace(std::make_pair(std::make_shared<RequestTracker>(), *mode));
        auto client = esi_client_for_character(kPilot);
        ASSERT_TRUE(client);
        // An empty character_id means that nothing is left to look up later: the token source is
        // already complete.
        EXPECT_FALSE(client->character_id);
        EXPECT_EQ(esi_pilot_key(*client)->value_or(""), "char:90000001");
        ASSERT_TRUE(esi_fetch(*client, "/characters/90000001/wallet/"));
    }
    const auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto& r : reqs) EXPECT_EQ(r.header("Authorization"), "Bearer " + token);
}

TEST_F(EsiPilotTest, OnAStalePageTheTokenWaitsUntilARequestNeedsIt) {
    seed(false);
    TrackScope page(std::make_pair(std::make_shared<RequestTracker>(), TrackMode::AllowStale));
    auto client = esi_client_for_character(kPilot);
    ASSERT_TRUE(client);
    // A set character_id marks a client whose token is still to be fetched, the opposite of the
    // eager build.
    EXPECT_EQ(client->character_id, kPilot);
    ASSERT_TRUE(esi_fetch(*client, "/characters/90000001/wallet/"));
    ASSERT_EQ(fake.requests().size(), 1u);
    // Waiting must not lose the login: the first request still carries the pilot's token.
    EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer " + token);
}

TEST_F(EsiPilotTest, AStalePageLeavesTheLoginAloneForAPilotItCantUse) {
    // Each case would get a token (or the refresh's own text) on a page that may
    // wait; a page that must not wait is told the one sentence and asks for nothing.
    struct Case { const char* what; std::function<void()> arrange; int64_t pilot; };
    // The arrangements run in order on one file: the third deletes what the second wrote, and the
    // fourth creates it again with broken JSON.
    const Case cases[] = {
        {"marked to log in again", [&] { seed(true); }, kPilot},
        {"not in the file", [&] { seed(false); }, kPilot + 1},
        {"no characters file", [&] { std::filesystem::remove(config()->characters_file); }, kPilot},
        {"unreadable characters file",
         [&] {
             std::ofstream(config()->characters_file, std::ios::trunc) << "{not json";
         },
         kPilot},
    };
    for (const auto& c : cases) {
        c.arrange();
        fake.clear_log();
        TrackScope page(std::make_pair(std::make_shared<RequestTracker>(), TrackMode::AllowStale));
        auto client = esi_client_for_character(c.pilot);
        ASSERT_FALSE(client) << c.what;
        EXPECT_EQ(client.error().status, 0) << c.what;
        // Four different causes share one sentence, so a stale page doesn't tell them apart.
        EXPECT_EQ(esi_error_text(client.error()), "That pilot is not logged in on this machine.") << c.what;
        EXPECT_TRUE(fake.requests().empty()) << c.what;
    }
    // No recorded sleep in any case means that nothing was retried.
    EXPECT_TRUE(env.clock.sleeps().empty());
}

TEST_F(EsiPilotTest, AStalePageWithoutAContactGetsTheContactTextWithoutTouchingTheLogin) {
    seed(false);
    // The pilot is valid, so the missing contact is the sole reason to refuse, and it must be
    // reported ahead of anything about the login.
    env.set_contact("");
    TrackScope page(std::make_pair(std::make_shared<RequestTracker>(), TrackMode::AllowStale));
    auto client = esi_client_for_character(kPilot);
    ASSERT_FALSE(client);
    EXPECT_EQ(esi_error_text(client.error()),
              "CCP asks for a contact before the app may read anything. Save an email or web address on EVE access.");
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(EsiPilotTest, APilotWhoseTokenCantBeHadFailsWithTheTokensTextAndNoRequest) {
    struct Case { const char* what; bool stale_page; bool remove_after_build; };
    const Case cases[] = {
        {"unknown pilot", false, false},
        {"removed after a lazy build", true, true},
    };
    for (const auto& c : cases) {
        seed(false);
        std::optional<TrackScope> page;
        if (c.stale_page) page.emplace(std::make_pair(std::make_shared<RequestTracker>(), TrackMode::AllowStale));
        // A placeholder error, since the result needs a value before either branch assigns the
        // real one.
        EsiResult<EsiReply> r = std::unexpected(EsiError{});
        if (c.remove_after_build) {
            auto client = esi_client_for_character(kPilot);
            ASSERT_TRUE(client) << c.what;
            // The build succeeded while the pilot was still on file. Emptying the file now makes
            // the delayed token lookup fail inside esi_fetch, before anything is sent.
            ASSERT_TRUE(write_character_records(config()->characters_file, {}));
            r = esi_fetch(*client, "/characters/90000001/wallet/");
        } else {
            // Without a stale page the token is wanted at once, so the failure comes from the
            // build and there is no client to fetch with.
            auto client = esi_client_for_character(kPilot + 1);
            ASSERT_FALSE(client) << c.what;
            r = std::unexpected(client.error());
        }
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().status, 0) << c.what;
        EXPECT_EQ(esi_error_text(r.error()), std::string(kNoLongerLoggedInText)) << c.what;
    }
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(env.clock.sleeps().empty());
}

TEST_F(EsiPilotTest, AReadThatMayWaitRefreshesATokenNearItsEndBeforeTheClientIsBuilt) {
    test::HttpFake sso;
    env.home().set_env("VANTREL_SSO_BASE", sso.base_url());
    env.home().set_env("EVE_CLIENT_ID", "0123456789abcdef0123456789abcdef");
    // Comes after the variables are set, so that the configuration built next picks them up.
    reset_config_for_tests();
    env.set_contact("pilot@example.com");
    const double now = unix_now_f64();
    // The new token lasts 1200 seconds, well outside the range that calls for a refresh, so one
    // refresh is enough.
    const test::SsoGrant grant{kPilot, "Ana Pilot", "owner", now + 1200, {}, "refresh-2"};
    sso.reply("POST", "/v2/oauth/token", FakeReply::json(200, test::sso_token_reply(grant)));

    seed(false, now + 30);   // inside the last minute: refreshed before use

    auto client = esi_client_for_character(kPilot);
    ASSERT_TRUE(client) << esi_error_text(client.error());
    EXPECT_EQ(sso.count("POST", "/v2/oauth/token"), 1u) << "refreshed while building";
    ASSERT_TRUE(client->pilot);
    // The client must hold the newly granted token, not the stored one that had 30 seconds left.
    EXPECT_EQ(client->pilot->token().value_or(""), test::access_token_for_grant(grant));
    EXPECT_TRUE(fake.requests().empty());
    sso.stop();
}

TEST_F(EsiPilotTest, ThePublicClientHasNoPilotAndReportsTheBuildersText) {
    auto client = esi_client_public();
    ASSERT_TRUE(client);
    // No token source and no character_id: nothing ties this client to a login, now or later.
    EXPECT_FALSE(client->pilot);
    EXPECT_FALSE(client->character_id);

    // The contact rule applies without a pilot too, and its text reaches the caller unchanged.
    env.set_contact("");
    auto refused = esi_client_public();
    ASSERT_FALSE(refused);
    EXPECT_EQ(esi_error_text(refused.error()),
              "CCP asks for a contact before the app may read anything. Save an email or web address on EVE access.");
}

}  // namespace
}  // namespace vantrel::core
