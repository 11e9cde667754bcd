/*
 * Tests handing out a pilot's access token, refreshing it against SSO, and reading the claims in
 * SSO's reply. The fixture ties together a temporary home, a fake SSO server, a sealer that can be
 * told to fail and a clock that moves only when a test moves it. A test seeds the characters file,
 * sets the server's reply, calls refresh_login or access_token_for, then checks the returned token
 * or error text, the number of posts and what the file holds afterwards. Cool-downs and unwritten
 * tokens live in memory outside the fixture, so that state is reset around each fixture test and
 * inside loops whose cases fail. The TokenClaims tests at the end need neither server nor file.
 */
#include "core/storage/token_refresh.hpp"

#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_jwt.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <variant>

namespace vantrel::core {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using test::FakeReply;
using test::FakeRequest;
using test::SsoGrant;

constexpr std::string_view kTokenPath = "/v2/oauth/token";
// In seconds. Expiry times in the fixture are offsets from the test clock, which starts here, so a
// test can wait out a minute or twenty without sleeping.
constexpr double kStart = 1'750'000'000.0;
constexpr std::int64_t kAna = 90000001;

// Seals like the test sealer, and refuses to seal while `refuse` is set, so a
// write of the characters file can be made to fail at a chosen moment.
struct SwitchableSealer : test::TestSealer {
    // Atomic because reply handlers set it while the test thread is still inside refresh_login
    // waiting for the answer.
    std::atomic<bool> refuse{false};
    // Only sealing is refused. Opening stays with the base class, so stored() can still read the
    // old file while writes fail.
    Result<std::string> protect(std::string_view plain) override {
        if (refuse) return fail_os("the seal key is gone", EIO);
        return TestSealer::protect(plain);
    }
};

class TokenRefresh : public ::testing::Test {
protected:
    test::TempHome home;
    test::HttpFake sso;
    std::shared_ptr<SwitchableSealer> sealer = std::make_shared<SwitchableSealer>();
    // What set_sealer returned in SetUp, put back in TearDown. A test that installs yet another
    // sealer can ignore the return value, because this one still holds the sealer from before the
    // fixture.
    std::shared_ptr<Sealer> previous_sealer;
    // Atomic because the refresh code reads it through the lambda from whichever thread calls, and
    // one test calls from eight.
    std::atomic<double> now{kStart};
    fs::path file;

    // The environment has to be set before the config is reset, since config() is read straight
    // afterwards for the file path and must see the fake server's address.
    void SetUp() override {
        home.set_env("VANTREL_SSO_BASE", sso.base_url());
        home.set_env("EVE_CONTACT", "pilot@example.com");
        home.set_env("EVE_CLIENT_ID", "0123456789abcdef0123456789abcdef");
        reset_config_for_tests();
        file = config()->characters_file;
        previous_sealer = set_sealer(sealer);
        // The lambda holds a pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        set_token_refresh_timing_for_tests({.now = [this] { return now.load(); },
                                            .sso_timeout = 2s,
                                            .lock_timeout = 300ms});
        // Drops cool-downs and unwritten tokens an earlier test may have left. Tests share one
        // character id, so leftovers would apply to the new test's pilot.
        reset_token_refresh_state_for_tests();
    }
    void TearDown() override {
        set_token_refresh_timing_for_tests({});
        reset_token_refresh_state_for_tests();
        sso.stop();
        set_sealer(previous_sealer);
    }

    // The expiry counts from the clock at the time of the call: ana(10) made before and after the
    // clock moves gives two different pilots. Account, main, role and goals are set to non-default
    // values so that a refresh that lost them would show up in a comparison.
    Character ana(double expires_in, std::string access = "old-at") {
        Character c;
        c.character_id = kAna;
        c.name = "Ana Ravel";
        c.owner_hash = "owner-ana";
        c.access_token = std::move(access);
        c.refresh_token = "old-rt";
        c.expires_at = now + expires_in;
        c.scopes = {"esi-skills.read_skills.v1"};
        c.account = "Main";
        c.main = true;
        c.role = "scout";
        c.goals = {json::value("fly a Buzzard")};
        return c;
    }
    // ASSERT_TRUE leaves only this helper. A failed write marks the test as failed, but the test
    // body runs on.
    void seed(const Character& c) { ASSERT_TRUE(write_character_records(file, {{c.character_id, c}})); }
    // A file that can't be read fails the test, while a file without the pilot quietly gives an
    // empty Character, which the caller's own comparison then has to catch.
    Character stored() {
        auto m = read_characters_file(file);
        EXPECT_TRUE(m) << m.error().text();
        return m && m->contains(kAna) ? m->at(kAna) : Character{};
    }

    // Equal arguments at the same clock time give the same access token, which is why tests can
    // call grant() again to work out the token they expect. Once the clock moves the expiry
    // differs, so tests that move it keep the first grant in a variable.
    SsoGrant grant(std::string refresh = "new-rt", std::string owner = "owner-ana") {
        // Carries one scope more than ana(), so a refresh that failed to store the new scopes
        // would be noticed.
        return {.character_id = kAna,
                .name = "Ana Ravel",
                .owner = std::move(owner),
                .expires_at = now + 1200,
                .scopes = {"esi-skills.read_skills.v1", "esi-wallet.read_character_wallet.v1"},
                .refresh_token = std::move(refresh)};
    }
    void answer_with(const SsoGrant& g) { sso.reply("POST", std::string(kTokenPath), FakeReply::json(200, test::sso_token_reply(g))); }
    std::size_t posts() const { return sso.count("POST", kTokenPath); }
};

TEST_F(TokenRefresh, AStoredTokenWithMoreThanAMinuteLeftIsHandedOutWithoutARequest) {
    answer_with(grant());
    struct Case {
        std::string what;
        double expires_in;
        std::string access;
        bool refreshes;
    };
    // The limit is strict: 61 s left is served, exactly 60 s is refreshed. The last case has an
    // hour left but an empty access token, so the expiry alone does not decide.
    const Case cases[] = {
        {"61 s left", 61, "old-at", false},
        {"an hour left", 3600, "old-at", false},
        {"60 s left", 60, "old-at", true},
        {"59.5 s left", 59.5, "old-at", true},
        {"expired", -10, "old-at", true},
        {"no access token at all", 3600, "", true},
    };
    for (const auto& c : cases) {
        seed(ana(c.expires_in, c.access));
        // posts() counts from the log, so clearing it makes the count below belong to this case
        // alone.
        sso.clear_log();
        auto token = access_token_for(kAna);
        ASSERT_TRUE(token) << c.what << ": " << token.error().text;
        EXPECT_EQ(posts(), c.refreshes ? 1u : 0u) << c.what;
        EXPECT_EQ(*token, c.refreshes ? test::access_token_for_grant(grant()) : c.access) << c.what;
    }
}

TEST_F(TokenRefresh, AValidTokenIsServedFromMemoryUntilAnotherProcessChangesTheFile) {
    // Counts how often a sealed value is opened, which stands for reading the file: serving from
    // memory opens nothing.
    struct Counting : SwitchableSealer {
        std::atomic<int> opened{0};
        Result<std::string> unprotect(std::string_view blob) override {
            ++opened;
            return SwitchableSealer::unprotect(blob);
        }
    };
    auto counting = std::make_shared<Counting>();
    set_sealer(counting);
    seed(ana(3600, "first-at"));
    EXPECT_EQ(refresh_login(kAna, file).value(), "first-at");
    const int opened = counting->opened;
    // Shows that the counter is really wired in. Without it, a count stuck at zero would pass the
    // comparison after the loop.
    EXPECT_GT(opened, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(refresh_login(kAna, file).value(), "first-at");
    EXPECT_EQ(counting->opened, opened) << "an unchanged file was read again";

    // The other program refreshed the pilot meanwhile.
    EXPECT_EQ(test::in_child([&] { return write_character_records(file, {{kAna, ana(3600, "other-at")}}) ? 0 : 1; }), 0);
    EXPECT_EQ(refresh_login(kAna, file).value(), "other-at");
    EXPECT_EQ(posts(), 0u);
}

TEST_F(TokenRefresh, ARefreshAsksSsoOnceAndWritesTheNewPair) {
    seed(ana(10));
    answer_with(grant());
    auto token = refresh_login(kAna, file);
    ASSERT_TRUE(token) << token.error().text;
    EXPECT_EQ(*token, test::access_token_for_grant(grant()));

    auto reqs = sso.requests_to("POST", kTokenPath);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].body, "grant_type=refresh_token&refresh_token=old-rt&client_id=0123456789abcdef0123456789abcdef");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(reqs[0].header("Host"), "127.0.0.1:" + std::to_string(sso.port()));
    EXPECT_EQ(reqs[0].header("User-Agent"), "vantrel/0.7.23 (pilot@example.com)");

    // Starts from the seeded pilot and changes just the four fields a refresh may replace here.
    // Comparing whole records then proves that account, main, role, goals and owner hash survived.
    Character want = ana(10);
    want.access_token = *token;
    want.refresh_token = "new-rt";
    want.expires_at = grant().expires_at;
    want.scopes = grant().scopes;
    EXPECT_EQ(stored(), want);

    // The new token now serves from the file.
    sso.clear_log();
    EXPECT_EQ(refresh_login(kAna, file).value(), *token);
    EXPECT_EQ(posts(), 0u);
}

TEST_F(TokenRefresh, ARefreshTokenIsKeptWhenTheReplyBringsNone) {
    // The first round leaves the field out of the reply, the second sends it as an empty string.
    // Both have to count as no new token, or the pilot would be left with nothing to refresh with.
    for (std::string reply_refresh : {"", "\"\""}) {
        Character start = ana(0);
        start.needs_relogin = false;
        seed(start);
        std::string body = test::sso_token_reply(grant(""));
        // Inserts in front of the closing brace, which has to be the last character of the reply
        // body.
        if (!reply_refresh.empty()) body.insert(body.size() - 1, ",\"refresh_token\":" + reply_refresh);
        sso.reply("POST", std::string(kTokenPath), FakeReply::json(200, body));
        ASSERT_TRUE(refresh_login(kAna, file)) << body;
        EXPECT_EQ(stored().refresh_token, "old-rt") << body;
    }
}

TEST_F(TokenRefresh, ConcurrentCallersForOnePilotCauseOnePost) {
    seed(ana(5));
    const SsoGrant g = grant();
    sso.on("POST", std::string(kTokenPath), [&](const FakeRequest&) {
        // Stays below the 300 ms lock timeout from SetUp, so a caller waiting for the first one is
        // not turned away before the answer arrives.
        std::this_thread::sleep_for(200ms);   // the others are queued behind the first by now
        return FakeReply::json(200, test::sso_token_reply(g));
    });
    std::vector<std::string> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Each thread writes only its own slot, and the vector keeps its size, so no lock is
        // needed. The slots are read after the joins.
        threads.emplace_back([&, i] {
            auto t = access_token_for(kAna);
            got[i] = t ? *t : "error: " + t.error().text;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(posts(), 1u);
    // The seven callers that sent nothing must still get the new token, not the old one or an
    // error.
    for (const auto& t : got) EXPECT_EQ(t, test::access_token_for_grant(g));
}

TEST_F(TokenRefresh, OnlyARefusedRefreshTokenEndsTheLogin) {
    const std::string relogin = "Ana Ravel's login has expired or was revoked. Press Update on EVE for them on EVE access.";
    struct Case {
        int status;
        std::string body;
        std::string want;
        bool dead;
    };
    // What ends a login is the error field being the string invalid_grant, with status 400 or 401
    // alike. Another error code, a plain text 401 or the same word inside an array leaves the
    // login alive. The fourth case also shows that the trailing newline of a body is trimmed from
    // the message.
    const Case cases[] = {
        {400, R"({"error":"invalid_grant","error_description":"Invalid refresh token. Token missing/expired."})", relogin, true},
        {401, R"({"error":"invalid_grant"})", relogin, true},
        {400, R"({"error":"invalid_client","error_description":"Unknown client"})",
         R"(SSO token request failed (400): {"error":"invalid_client","error_description":"Unknown client"})", false},
        {401, "Unauthorized\n", "SSO token request failed (401): Unauthorized", false},
        {400, R"({"error":["invalid_grant"]})", R"(SSO token request failed (400): {"error":["invalid_grant"]})", false},
    };
    for (const auto& c : cases) {
        // Keeps a cool-down from the case before from answering for this one, since the clock
        // stands still throughout.
        reset_token_refresh_state_for_tests();
        seed(ana(30));
        sso.reply("POST", std::string(kTokenPath), FakeReply::json(c.status, c.body));
        sso.clear_log();
        auto first = refresh_login(kAna, file);
        ASSERT_FALSE(first) << c.body;
        EXPECT_EQ(first.error().text, c.want) << c.body;
        Character after = stored();
        EXPECT_EQ(after.needs_relogin, c.dead) << c.body;
        EXPECT_EQ(after.refresh_token, "old-rt") << c.body;
        // Even a dead login keeps its old tokens in the file; only the needs_relogin mark changes.
        EXPECT_EQ(after.access_token, "old-at") << c.body;

        // Either way SSO is not asked again at once: a dead login is never asked,
        // any other refusal cools down.
        auto second = refresh_login(kAna, file);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().text, c.dead ? relogin : "EVE SSO failed for Ana Ravel just now; retrying shortly.")
            << c.body;
        EXPECT_EQ(posts(), 1u) << c.body;
    }
}

TEST_F(TokenRefresh, ADeadLoginStillHandsOutItsValidToken) {
    Character dead = ana(120);
    dead.needs_relogin = true;
    seed(dead);
    answer_with(grant());
    EXPECT_EQ(refresh_login(kAna, file).value(), "old-at");
    // 120 s minus 61 s leaves 59 s, under the minute a token needs to be handed out. A live login
    // would now be refreshed, but a dead one gets the error without a post.
    now = now + 61;
    auto late = refresh_login(kAna, file);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().text, "Ana Ravel's login has expired or was revoked. Press Update on EVE for them on EVE access.");
    EXPECT_EQ(posts(), 0u);
}

TEST_F(TokenRefresh, ServerTroubleCoolsDownForAMinute) {
    seed(ana(0));
    // Holds a control character and a line break, and is longer than an error message may quote.
    std::string long_body = "Service \x01Unavailable\r\n" + std::string(1500, 'z');
    sso.reply_sequence("POST", std::string(kTokenPath),
                       {FakeReply::text(503, long_body), FakeReply::json(200, test::sso_token_reply(grant()))});
    auto first = refresh_login(kAna, file);
    ASSERT_FALSE(first);
    // The control characters are gone and the body is cut: 19 characters of "Service Unavailable"
    // plus 981 of z make 1000.
    EXPECT_EQ(first.error().text, "SSO token request failed (503): Service Unavailable" + std::string(981, 'z'));

    // Just short of the 60 s cool-down, so the call is refused without a post. The 0.1 s added
    // further down completes the minute, and the second reply in the sequence is used.
    now = now + 59.9;
    auto second = refresh_login(kAna, file);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text, "EVE SSO failed for Ana Ravel just now; retrying shortly.");
    EXPECT_EQ(posts(), 1u);

    now = now + 0.1;
    auto third = refresh_login(kAna, file);
    ASSERT_TRUE(third) << third.error().text;
    EXPECT_EQ(posts(), 2u);
    EXPECT_FALSE(stored().needs_relogin);
}

TEST_F(TokenRefresh, UnreachableOrUnreadableSsoIsTransient) {
    struct Case {
        std::string what;
        FakeReply reply;
        std::string want_prefix;
        std::string want_whole;   // when the whole text is ours
    };
    FakeReply hang = FakeReply::json(200, "{}");
    hang.hang = true;
    FakeReply dropped = FakeReply::json(200, "{}");
    dropped.close_without_reply = true;
    const Case cases[] = {
        {"a hang", hang, "EVE SSO unreachable: ", ""},
        {"a dropped connection", dropped, "EVE SSO unreachable: ", ""},
        {"a reply that is not JSON", FakeReply::text(200, "<html>maintenance</html>"), "",
         "SSO token response is not JSON: syntax error at line 1 column 1"},
    };
    // Shortens the SSO timeout from 2 s to 300 ms, as the hanging reply is waited out twice in
    // this test.
    set_token_refresh_timing_for_tests({.now = [this] { return now.load(); }, .sso_timeout = 300ms, .lock_timeout = 300ms});
    for (const auto& c : cases) {
        reset_token_refresh_state_for_tests();
        seed(ana(0));
        sso.reply("POST", std::string(kTokenPath), c.reply);
        sso.clear_log();
        auto got = refresh_login(kAna, file);
        ASSERT_FALSE(got) << c.what;
        if (c.want_whole.empty()) {
            EXPECT_TRUE(got.error().text.starts_with(c.want_prefix)) << c.what << ": " << got.error().text;
            // The rest of the text comes from the transport and isn't fixed here, but there has to
            // be some detail after the prefix.
            EXPECT_GT(got.error().text.size(), c.want_prefix.size()) << c.what;
        } else {
            EXPECT_EQ(got.error().text, c.want_whole) << c.what;
        }
        EXPECT_FALSE(stored().needs_relogin) << c.what;
        EXPECT_EQ(stored().refresh_token, "old-rt") << c.what;
    }
    // A transport failure starts a cool-down.
    reset_token_refresh_state_for_tests();
    sso.reply("POST", std::string(kTokenPath), hang);
    ASSERT_FALSE(refresh_login(kAna, file));
    // The reply still hangs, so this text can only come from the cool-down and not from a second
    // attempt.
    EXPECT_EQ(refresh_login(kAna, file).error().text, "EVE SSO failed for Ana Ravel just now; retrying shortly.");
}

// SSO has taken the refresh token once it answers 200, and may have rotated it,
// even when the reply can't be used: the stored token may be spent.
TEST_F(TokenRefresh, AnUnusableReplyCoolsDownAndKeepsTheRefreshTokenItCarried) {
    // Ends in the colon with no number after it, so the claims can be read but name no character.
    const std::string not_a_pilot = test::unsigned_jwt({{"sub", "CHARACTER:EVE:"}});
    struct Case {
        std::string what, body, want, want_refresh;
    };
    // Each reply fails at a different step, yet a refresh token it carries is stored every time.
    // The last two carry none, or an empty one, and must leave old-rt in place.
    const Case cases[] = {
        {"no access token", R"({"refresh_token":"rotated-1"})", "SSO response has no access token.", "rotated-1"},
        {"an access token without payload", R"({"access_token":"nodot","refresh_token":"rotated-2"})",
         "SSO access token has no payload.", "rotated-2"},
        {"no character in the claims", R"({"access_token":")" + not_a_pilot + R"(","refresh_token":"rotated-3"})",
         "SSO token is not a character login.", "rotated-3"},
        {"no refresh token", R"({"access_token":"nodot"})", "SSO access token has no payload.", "old-rt"},
        {"an empty refresh token", R"({"access_token":"nodot","refresh_token":""})", "SSO access token has no payload.",
         "old-rt"},
    };
    for (const auto& c : cases) {
        reset_token_refresh_state_for_tests();
        seed(ana(0));
        sso.reply("POST", std::string(kTokenPath), FakeReply::json(200, c.body));
        sso.clear_log();
        // Made anew for each case, so the comparison below demands exactly one line: the warning
        // for this reply and nothing else.
        test::LogCapture log;
        auto first = refresh_login(kAna, file);
        ASSERT_FALSE(first) << c.what;
        EXPECT_EQ(first.error().text, c.want) << c.what;
        EXPECT_EQ(log.lines(), std::vector<std::string>{"WARN vantrel_core::token: EVE SSO's reply for character 90000001 "
                                                        "can't be used: " + c.want})
            << c.what;
        Character after = stored();
        EXPECT_EQ(after.refresh_token, c.want_refresh) << c.what;
        EXPECT_EQ(after.access_token, "old-at") << c.what;
        EXPECT_FALSE(after.needs_relogin) << c.what;

        auto second = refresh_login(kAna, file);
        ASSERT_FALSE(second) << c.what;
        EXPECT_EQ(second.error().text, "EVE SSO failed for Ana Ravel just now; retrying shortly.") << c.what;
        EXPECT_EQ(posts(), 1u) << c.what;

        // After the cool-down the refresh spends the token the reply carried.
        now = now + 60;
        answer_with(grant());
        ASSERT_TRUE(refresh_login(kAna, file)) << c.what;
        auto reqs = sso.requests_to("POST", kTokenPath);
        ASSERT_EQ(reqs.size(), 2u) << c.what;
        // Index 1 is the second request of this case, as the log was cleared before the first. It
        // has to carry the rotated token, not the one the first request spent.
        EXPECT_EQ(reqs[1].body, "grant_type=refresh_token&refresh_token=" + c.want_refresh +
                                    "&client_id=0123456789abcdef0123456789abcdef")
            << c.what;
    }
}

TEST_F(TokenRefresh, ARotatedRefreshTokenThatCantBeWrittenIsKeptForTheNextRefresh) {
    seed(ana(0));
    sso.on("POST", std::string(kTokenPath), [&](const FakeRequest&) {
        // Set inside the handler so that the request has already gone out with old-rt and only the
        // write that follows the reply fails.
        sealer->refuse = true;
        return FakeReply::json(200, R"({"refresh_token":"rotated-rt"})");
    });
    test::LogCapture log;
    ASSERT_FALSE(refresh_login(kAna, file));
    EXPECT_EQ(log.lines().back(),
              "ERROR vantrel_core::token: Couldn't save the new refresh token of character 90000001: character file: the "
              "seal key is gone; keeping it in memory until it can be.");
    // The file still has the spent token, so from here on the rotated one exists only in memory.
    EXPECT_EQ(stored().refresh_token, "old-rt");

    sealer->refuse = false;
    now = now + 60;
    answer_with(grant("third-rt"));
    ASSERT_TRUE(refresh_login(kAna, file));
    auto reqs = sso.requests_to("POST", kTokenPath);
    ASSERT_EQ(reqs.size(), 2u);
    // The token kept in memory wins over old-rt from the file. Sending the file's token here would
    // spend it a second time.
    EXPECT_EQ(reqs[1].body, "grant_type=refresh_token&refresh_token=rotated-rt&client_id=0123456789abcdef0123456789abcdef");
    EXPECT_EQ(stored().refresh_token, "third-rt");
}

TEST_F(TokenRefresh, SecretsTheRequestCarriedNeverComeBackInAnErrorText) {
    Character start = ana(0);
    // Form encoding turns the slash, plus and equals sign into percent escapes, so a server that
    // echoes the body returns a different spelling from the raw token. Both have to be blanked
    // out.
    start.refresh_token = "rt/secret+1=";
    seed(start);
    // What a server does that echoes the form it was sent.
    sso.on("POST", std::string(kTokenPath), [](const FakeRequest& req) {
        return FakeReply::json(503, R"({"error":"busy","you_sent":")" + req.body + R"(","raw":"rt/secret+1="})");
    });
    test::LogCapture log;
    auto got = refresh_login(kAna, file);
    ASSERT_FALSE(got);
    // The client id stays readable in the message; only the refresh token is redacted.
    EXPECT_EQ(got.error().text,
              R"(SSO token request failed (503): {"error":"busy","you_sent":"grant_type=refresh_token&refresh_token=)"
              R"([redacted]&client_id=0123456789abcdef0123456789abcdef","raw":"[redacted]"})");
    // Searches for the middle of the token, which has no characters to escape and so would be
    // found in either spelling.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    // With no lines at all the loop above would pass without having checked anything.
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(TokenRefresh, SetupProblemsAreReportedBeforeAnyRequest) {
    seed(ana(0));
    answer_with(grant());
    struct Case {
        std::string what;
        std::string sso_base;
        std::string contact;
        std::string want;
    };
    const Case cases[] = {
        {"plain http to another computer", "http://login.example.com", "pilot@example.com",
         "EVE SSO unreachable: VANTREL_SSO_BASE is not usable: \"http://login.example.com\" must use https (plain http "
         "only for localhost, 127.0.0.1 or ::1)"},
        {"a contact a header can't carry", "", "pil\xc3\xb6t@example.com",
         "EVE SSO unreachable: the User-Agent holds characters a header can't carry"},
    };
    for (const auto& c : cases) {
        reset_token_refresh_state_for_tests();
        // An empty sso_base stands for the fake server. In the second case the address is
        // therefore usable and the contact alone stops the request.
        home.set_env("VANTREL_SSO_BASE", c.sso_base.empty() ? sso.base_url() : c.sso_base);
        home.set_env("EVE_CONTACT", c.contact);
        reset_config_for_tests();
        auto got = refresh_login(kAna, file);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().text, c.want) << c.what;
    }
    EXPECT_EQ(posts(), 0u);
}

TEST_F(TokenRefresh, AMissingPilotOrAHeldLockIsReported) {
    answer_with(grant());
    // Nothing has been seeded yet, so this is the answer for a pilot who isn't stored, rather than
    // a complaint about the file.
    auto missing = refresh_login(kAna, file);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "That character is no longer logged in. Add them again on EVE access.");

    seed(ana(0));
    // Taken by the test's own process, so the lock has to keep out a second taker there too. The
    // refresh gives up after the 300 ms set in SetUp.
    auto lock = lock_json_file(file, 0ms);
    ASSERT_TRUE(lock);
    auto held = refresh_login(kAna, file);
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().text,
              "Couldn't lock the character file to refresh the login (held by another process); try again shortly.");
    // Released first so that the damaged file, not the lock, decides the next result.
    lock->release();

    test::write_file(file, "{\"characters\": 3");
    auto broken = refresh_login(kAna, file);
    ASSERT_FALSE(broken);
    // The text written is 16 characters long, so column 17 is where the input ends too early.
    EXPECT_EQ(broken.error().text, "character file is not valid JSON: incomplete JSON at line 1 column 17");
    EXPECT_EQ(posts(), 0u);
}

TEST_F(TokenRefresh, AnotherOwnerMarksTheLoginAndDropsTheNewTokens) {
    seed(ana(0));
    // The reply is valid and names the same character, but its owner differs from the stored owner
    // hash. The refresh must fail and neither new token may reach the file.
    answer_with(grant("new-rt", "someone-else"));
    auto got = refresh_login(kAna, file);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text,
              "Ana Ravel appears to have moved to another EVE account. Press Update on EVE for them on EVE access.");
    Character after = stored();
    EXPECT_TRUE(after.needs_relogin);
    EXPECT_EQ(after.refresh_token, "old-rt");
    EXPECT_EQ(after.access_token, "old-at");
}

TEST_F(TokenRefresh, ANewPairThatCantBeWrittenStaysInUse) {
    seed(ana(0));
    const SsoGrant first = grant("rotated-rt");
    // The file becomes unwritable while SSO answers: after the load under the lock.
    sso.on("POST", std::string(kTokenPath), [&](const FakeRequest&) {
        sealer->refuse = true;
        return FakeReply::json(200, test::sso_token_reply(first));
    });
    auto token = refresh_login(kAna, file);
    // The caller gets the new token although it could not be saved, since SSO has already issued
    // it and old-rt may be spent.
    ASSERT_TRUE(token) << token.error().text;
    EXPECT_EQ(*token, test::access_token_for_grant(first));
    EXPECT_EQ(stored().refresh_token, "old-rt");

    // Still unwritable: the kept pair serves without asking SSO.
    now = now + 100;
    EXPECT_EQ(refresh_login(kAna, file).value(), *token);
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(stored().refresh_token, "old-rt");

    // Writable again: the next call writes the kept pair.
    sealer->refuse = false;
    EXPECT_EQ(refresh_login(kAna, file).value(), *token);
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(stored().refresh_token, "rotated-rt");
    EXPECT_EQ(stored().access_token, *token);
    // Compared with the saved grant, because a fresh grant() would count from the moved clock and
    // be 100 s later.
    EXPECT_EQ(stored().expires_at, first.expires_at);
}

TEST_F(TokenRefresh, AKeptPairThatRunsOutIsRefreshedWithItsOwnRefreshToken) {
    seed(ana(0));
    const SsoGrant first = grant("rotated-rt");
    sso.on("POST", std::string(kTokenPath), [&](const FakeRequest&) {
        sealer->refuse = true;
        return FakeReply::json(200, test::sso_token_reply(first));
    });
    ASSERT_TRUE(refresh_login(kAna, file));

    now = now + 1200;   // the kept token has run out and was never written
    const SsoGrant second = grant("rotated-again");
    // Replaces the handler that set refuse, but the flag itself stays set, so this second pair
    // can't be written either and has to replace the first in memory.
    answer_with(second);
    auto token = refresh_login(kAna, file);
    ASSERT_TRUE(token) << token.error().text;
    EXPECT_EQ(*token, test::access_token_for_grant(second));
    auto reqs = sso.requests_to("POST", kTokenPath);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].body, "grant_type=refresh_token&refresh_token=rotated-rt&client_id=0123456789abcdef0123456789abcdef");

    sealer->refuse = false;
    // Lets the second pair run out as well, so the next call has to refresh with rotated-again and
    // not merely write the kept pair.
    now = now + 1200;
    answer_with(grant("third-rt"));
    ASSERT_TRUE(refresh_login(kAna, file));
    reqs = sso.requests_to("POST", kTokenPath);
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[2].body, "grant_type=refresh_token&refresh_token=rotated-again&client_id=0123456789abcdef0123456789abcdef");
    EXPECT_EQ(stored().refresh_token, "third-rt");
}

TEST(TokenClaims, DecodeJwtPayload) {
    auto payload = [](std::string_view json_text) { return test::base64url(json_text); };
    struct Case {
        std::string token;
        // A JSON value means decoding must succeed with exactly that payload; a string is the
        // exact error text expected.
        std::variant<json::value, std::string> want;
    };
    // The part after the first dot is the payload, and the third part may be missing or empty. An
    // empty payload passes the base64 step and fails only as JSON, while the asterisk is outside
    // the base64url alphabet and fails before that.
    const Case cases[] = {
        {"header." + payload(R"({"sub":"CHARACTER:EVE:1"})") + ".sig", json::parse(R"({"sub":"CHARACTER:EVE:1"})")},
        {"header." + payload(R"({"a":[1,2]})"), json::parse(R"({"a":[1,2]})")},
        {"header." + payload(R"({"x":"?>?"})") + ".", json::parse(R"({"x":"?>?"})")},   // "-" and "_" in base64url
        {"no-dot-at-all", std::string("SSO access token has no payload.")},
        {"header..sig", std::string("SSO access token payload is not JSON: incomplete JSON at line 1 column 1")},
        {"header.e30*.sig", std::string("SSO access token payload is not valid base64.")},
        {"header." + payload("not json") + ".sig",
         std::string("SSO access token payload is not JSON: syntax error at line 1 column 1")},
    };
    for (const auto& c : cases) {
        auto got = decode_jwt_payload(c.token);
        if (auto* want = std::get_if<json::value>(&c.want)) {
            ASSERT_TRUE(got) << c.token << ": " << got.error().text;
            EXPECT_EQ(*got, *want) << c.token;
        } else {
            ASSERT_FALSE(got) << c.token;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.token;
        }
    }
}

TEST(TokenClaims, ApplyTokenResponseReadsTheClaims) {
    // Passing nullopt leaves refresh_token out of the reply altogether, which is different from
    // sending it empty.
    auto reply = [](json::object claims, std::optional<std::string> refresh = "rt") {
        json::object r;
        r["access_token"] = test::unsigned_jwt(claims);
        if (refresh) r["refresh_token"] = *refresh;
        return json::value(std::move(r));
    };
    const json::object full{{"sub", "CHARACTER:EVE:90000001"}, {"name", "Ana Ravel"}, {"owner", "hash="},
                            {"exp", 1750001200}, {"scp", json::array{"a.v1", 5, "b.v1"}}};
    auto c = apply_token_response(reply(full));
    ASSERT_TRUE(c) << c.error().text;
    EXPECT_EQ(c->character_id, 90000001);
    EXPECT_EQ(c->name, "Ana Ravel");
    EXPECT_EQ(c->owner_hash, "hash=");
    EXPECT_EQ(c->expires_at, 1750001200.0);
    // The number 5 in the scp array is skipped and does not make the whole reply fail.
    EXPECT_EQ(c->scopes, (std::vector<std::string>{"a.v1", "b.v1"}));
    EXPECT_EQ(c->refresh_token, "rt");
    EXPECT_EQ(c->access_token, test::unsigned_jwt(full));
    // The reply says nothing about these fields, so they keep their defaults and can't be taken
    // from this result when a stored pilot is updated.
    EXPECT_TRUE(c->account.empty() && c->role.empty() && c->goals.empty() && !c->main && !c->needs_relogin);

    // A sub without a colon is read whole as the id, and a plain string in scp counts as one
    // scope. Missing claims come back as zero or empty text and are no error.
    auto sparse = apply_token_response(reply({{"sub", "42"}, {"scp", "one.v1"}}, std::nullopt));
    ASSERT_TRUE(sparse) << sparse.error().text;
    EXPECT_EQ(sparse->character_id, 42);
    EXPECT_EQ(sparse->scopes, (std::vector<std::string>{"one.v1"}));
    EXPECT_EQ(sparse->expires_at, 0.0);
    EXPECT_EQ(sparse->owner_hash, "");
    EXPECT_EQ(sparse->refresh_token, "");

    struct Case {
        std::string sub;
        std::optional<std::int64_t> want;
    };
    // The id is the text after the last colon, with at most one sign: "a:b:c:-3" gives -3, while
    // "+-5" is refused. The largest 64-bit value is accepted and one more is refused instead of
    // wrapping round.
    const Case subs[] = {
        {"CHARACTER:EVE:+17", 17},  {"a:b:c:-3", -3},          {"9223372036854775807", 9223372036854775807},
        {"CHARACTER:EVE:", {}},      {"CHARACTER:EVE:+", {}},   {"CHARACTER:EVE:-", {}},
        {"CHARACTER:EVE:12a", {}},   {"9223372036854775808", {}}, {"+-5", {}}, {"", {}},
    };
    for (const auto& s : subs) {
        auto got = apply_token_response(reply({{"sub", s.sub}}));
        if (s.want) {
            ASSERT_TRUE(got) << s.sub << ": " << got.error().text;
            EXPECT_EQ(got->character_id, *s.want) << s.sub;
        } else {
            ASSERT_FALSE(got) << s.sub;
            EXPECT_EQ(got.error().text, "SSO token is not a character login.") << s.sub;
        }
    }
    // A field of the wrong type is treated like a missing one: a numeric sub is not converted, and
    // a reply that is an array has no access token.
    EXPECT_EQ(apply_token_response(reply({{"sub", 5}})).error().text, "SSO token is not a character login.");
    EXPECT_EQ(apply_token_response(json::parse(R"({"access_token": 5})")).error().text, "SSO response has no access token.");
    EXPECT_EQ(apply_token_response(json::parse("[]")).error().text, "SSO response has no access token.");
    EXPECT_EQ(apply_token_response(json::parse(R"({"access_token": "nodot"})")).error().text,
              "SSO access token has no payload.");
}

}  // namespace
}  // namespace vantrel::core
