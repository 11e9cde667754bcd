// Trading the code for tokens: what EVE SSO is sent, every kind of answer it may
// give, and what the characters file holds afterwards (nothing new on a failure).
#include "app/login/code_exchange.hpp"

#include "base/json_read.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_jwt.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using test::FakeReply;

// Each test points the code at a local fake SSO server, queues one token reply, calls
// exchange_sso_code and then reads back what was saved. The fixture feeds the fake server's
// address, a client id and a contact through environment variables into the config, so the real
// request building, reply parsing and storing all run. Results are judged in three places: the
// returned name or error text, the requests the fake recorded, and the characters file in a
// temporary home. A last test checks the rejection text on its own, without a server.
constexpr std::string_view kTokenPath = "/v2/oauth/token";

// Owner and refresh token are built from the id, so a mix-up between pilots shows: 90000001 gives
// "owner-90000001" and "rt-90000001".
test::SsoGrant grant(std::int64_t id, std::string name) {
    return {.character_id = id,
            .name = std::move(name),
            .owner = "owner-" + std::to_string(id),
            .expires_at = 2'000'000'000,
            .scopes = {"esi-skills.read_skills.v1", "esi-wallet.read_character_wallet.v1"},
            .refresh_token = "rt-" + std::to_string(id)};
}

// A token reply whose access token carries these claims.
std::string reply_with_claims(const json::object& claims) {
    return json::serialize(json::object{{"access_token", test::unsigned_jwt(claims)}, {"refresh_token", "rt"}});
}

// Config and timeout are process-wide, so SetUp sets both for each test and TearDown puts the
// timeout back.
class CodeExchange : public ::testing::Test {
protected:
    test::TempHome home;
    test::HttpFake sso;

    void SetUp() override {
        home.set_env("VANTREL_SSO_BASE", sso.base_url());
        home.set_env("EVE_CLIENT_ID", "client-abc");
        home.set_env("EVE_CONTACT", "pilot@example.com");
        // The reset has to follow the set_env calls, so that the config read afterwards is built
        // from the values above.
        core::reset_config_for_tests();
        // Half a second keeps the case with a hanging server short; the other replies come at once
        // from the same machine.
        set_code_exchange_timeout_for_tests(500ms);
    }
    void TearDown() override {
        set_code_exchange_timeout_for_tests(20s);
        sso.stop();
    }
    std::filesystem::path file() { return core::config()->characters_file; }
    // A missing file yields "(none)" instead of a read error, so texts from before and after a
    // login can be compared even when no file exists.
    std::string file_text() { return std::filesystem::exists(file()) ? test::read_file(file()) : "(none)"; }
    void token_reply(FakeReply r) { sso.reply("POST", std::string(kTokenPath), std::move(r)); }
    core::Character stored(std::int64_t id) {
        auto store = core::load_characters();
        EXPECT_TRUE(store);
        // at() throws for an id that wasn't stored, so a missing pilot fails the test instead of
        // being compared as a blank record.
        return store->characters.at(id);
    }
};

TEST_F(CodeExchange, SendsTheFormInOrderAndStoresTheFirstPilotAsMain) {
    token_reply(FakeReply::json(200, test::sso_token_reply(grant(90000001, "Ana Ravel"))));
    // The code holds a space and a plus on purpose: they must travel as %20 and %2B, while the
    // tilde in the verifier stays as it is.
    auto name = exchange_sso_code("code a+b", "verifier~1", "Main");
    ASSERT_TRUE(name) << name.error().text;
    EXPECT_EQ(*name, "Ana Ravel");

    auto sent = sso.requests_to("POST", kTokenPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "grant_type=authorization_code&code=code%20a%2Bb&client_id=client-abc&code_verifier=verifier~1");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].header("User-Agent"), "vantrel/0.7.23 (pilot@example.com)");

    const core::Character ana = stored(90000001);
    EXPECT_EQ(ana.name, "Ana Ravel");
    EXPECT_EQ(ana.account, "Main");
    EXPECT_TRUE(ana.main);
    EXPECT_EQ(ana.owner_hash, "owner-90000001");
    EXPECT_EQ(ana.refresh_token, "rt-90000001");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(ana.scopes, (std::vector<std::string>{"esi-skills.read_skills.v1", "esi-wallet.read_character_wallet.v1"}));
    EXPECT_EQ(ana.expires_at, 2'000'000'000);
}

TEST_F(CodeExchange, ASecondPilotIsNoMainAndAnEmptyLabelKeepsTheOldOne) {
    token_reply(FakeReply::json(200, test::sso_token_reply(grant(90000001, "Ana Ravel"))));
    ASSERT_TRUE(exchange_sso_code("c1", "v1", "Main"));
    token_reply(FakeReply::json(200, test::sso_token_reply(grant(90000002, "Bo Tanaka"))));
    ASSERT_TRUE(exchange_sso_code("c2", "v2", "Alts"));
    // The first pilot logs in again with an empty label. The record must keep both its "Main"
    // account and its main flag, although another pilot was stored in between.
    token_reply(FakeReply::json(200, test::sso_token_reply(grant(90000001, "Ana Ravel"))));
    ASSERT_TRUE(exchange_sso_code("c3", "v3", ""));

    EXPECT_TRUE(stored(90000001).main);
    EXPECT_EQ(stored(90000001).account, "Main");
    EXPECT_FALSE(stored(90000002).main);
    EXPECT_EQ(stored(90000002).account, "Alts");
}

TEST_F(CodeExchange, ScopesComeAsAListOrAsOneText) {
    const json::object base{{"sub", "CHARACTER:EVE:90000003"}, {"name", "Cy"}, {"owner", "o"}, {"exp", 2'000'000'000}};
    // Both objects are copies of the same claims and differ just in scp: one holds a string, the
    // other an array.
    json::object one = base, list = base;
    one["scp"] = "esi-skills.read_skills.v1";
    list["scp"] = json::array{"esi-mail.read_mail.v1", "esi-ui.open_window.v1"};
    token_reply(FakeReply::json(200, reply_with_claims(one)));
    ASSERT_TRUE(exchange_sso_code("c", "v", ""));
    EXPECT_EQ(stored(90000003).scopes, std::vector<std::string>{"esi-skills.read_skills.v1"});
    token_reply(FakeReply::json(200, reply_with_claims(list)));
    ASSERT_TRUE(exchange_sso_code("c", "v", ""));
    // The same character logged in twice, so this also shows that new scopes replace the old: the
    // skills scope from the first login is gone.
    EXPECT_EQ(stored(90000003).scopes, (std::vector<std::string>{"esi-mail.read_mail.v1", "esi-ui.open_window.v1"}));
}

TEST_F(CodeExchange, EveryFailureLeavesTheFileAsItWas) {
    // A successful login comes first, so the comparisons below run against a file with real
    // content and not against a missing one.
    token_reply(FakeReply::json(200, test::sso_token_reply(grant(90000001, "Ana Ravel"))));
    ASSERT_TRUE(exchange_sso_code("c", "v", "Main"));
    const std::string before = file_text();

    FakeReply hang = FakeReply::json(200, "{}");
    hang.hang = true;
    FakeReply closed;
    closed.close_without_reply = true;
    const std::string not_json = "<html>busy</html>";
    struct Case {
        std::string what;
        FakeReply reply;
        std::string want;   // whole text; for transport failures its start
    };
    // The expected text for the page that isn't JSON is taken from parse_json itself, so the test
    // follows the parser's wording. Status 599 has no reason phrase, so the number stands alone.
    // In the case without a character, sub stops right after its prefix and holds no id.
    const Case cases[] = {
        {"refused code", FakeReply::json(400, R"({"error":"invalid_grant"})"), "EVE rejected the login (400 Bad Request)."},
        {"unauthorized", FakeReply::json(401, R"({"error":"invalid_client"})"), "EVE rejected the login (401 Unauthorized)."},
        {"down", FakeReply::text(503, "later"), "EVE rejected the login (503 Service Unavailable)."},
        {"odd status", FakeReply::text(299 + 300, ""), "EVE rejected the login (599)."},
        {"not JSON", FakeReply::text(200, not_json), parse_json(not_json).error().text},
        {"no token", FakeReply::json(200, R"({"refresh_token":"rt"})"), "SSO response has no access token."},
        {"no character",
         FakeReply::json(200, reply_with_claims({{"sub", "CHARACTER:EVE:"}, {"name", "Nobody"}})),
         "SSO token is not a character login."},
        {"closed connection", closed, "EVE's login server can't be reached ("},
        {"hang", hang, "EVE's login server can't be reached ("},
    };
    for (const auto& c : cases) {
        token_reply(c.reply);
        // The label differs from the stored "Main", so even a write that changed nothing but the
        // account would show up in the file.
        auto name = exchange_sso_code("c", "v", "Other");
        ASSERT_FALSE(name) << c.what;
        // A wanted text ending in an open parenthesis marks a transport failure. Its detail is
        // left open, but the message must still close with a parenthesis and a full stop.
        if (c.want.ends_with("(")) {
            EXPECT_TRUE(name.error().text.starts_with(c.want)) << c.what << ": " << name.error().text;
            EXPECT_TRUE(name.error().text.ends_with(").")) << c.what << ": " << name.error().text;
        } else {
            EXPECT_EQ(name.error().text, c.want) << c.what;
        }
        // Compared after each case, so the first reply that altered the file is named in the
        // output.
        EXPECT_EQ(file_text(), before) << c.what;
    }
}

TEST_F(CodeExchange, AnUnreadableCharactersFileIsNotOverwritten) {
    // SSO answers correctly here; the failure comes from the broken file. Saving anyway would
    // replace it with one new pilot and lose whatever could still be rescued by hand.
    test::write_file(file(), "{ not json");
    token_reply(FakeReply::json(200, test::sso_token_reply(grant(90000001, "Ana Ravel"))));
    auto name = exchange_sso_code("c", "v", "Main");
    ASSERT_FALSE(name);
    EXPECT_TRUE(name.error().text.starts_with("character file is not valid JSON: ")) << name.error().text;
    EXPECT_EQ(test::read_file(file()), "{ not json");
}

TEST_F(CodeExchange, AContactThatCantTravelInAHeaderSendsNothing) {
    home.set_env("EVE_CONTACT", "pilot@exämple.com");
    // SetUp has already reset the config with a valid contact, so a second reset is needed for the
    // new one to count.
    core::reset_config_for_tests();
    auto name = exchange_sso_code("c", "v", "Main");
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error().text,
              "EVE's login server can't be reached (the User-Agent holds characters a header can't carry).");
    // The count proves the check comes before the request: the fake server saw no call to the
    // token path at all.
    EXPECT_EQ(sso.count("POST", kTokenPath), 0u);
}

TEST(SsoRejectedText, NamesTheStatusWithItsReasonWhereThereIsOne) {
    struct Case {
        int status;
        std::string_view want;
    };
    // 520 has no reason phrase to show, so the parentheses hold just the number, without a
    // trailing space.
    const Case cases[] = {
        {302, "EVE rejected the login (302 Found)."},
        {404, "EVE rejected the login (404 Not Found)."},
        {429, "EVE rejected the login (429 Too Many Requests)."},
        {500, "EVE rejected the login (500 Internal Server Error)."},
        {502, "EVE rejected the login (502 Bad Gateway)."},
        {520, "EVE rejected the login (520)."},
    };
    for (const auto& c : cases) EXPECT_EQ(sso_rejected_text(c.status), c.want) << c.status;
}

}  // namespace
}  // namespace vantrel::app
