// The login request: PKCE values, the authorize address and the pending slot.
#include "app/login/sso_request.hpp"

#include "core/storage/config.hpp"
#include "tests/support/sso_browser.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::app {
namespace {

using namespace std::string_literals;

// The 64 characters of base64url, with "-" and "_" in place of "+" and "/". Only used to look for
// characters outside the set, so their order doesn't matter.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// RFC 7636 appendix B: the verifier's octets, its text and its S256 challenge.
const unsigned char kRfcOctets[] = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                    125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                    191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
// 32 octets are 256 bits; at 6 bits a character that makes 43 characters, the last one only partly
// filled.
constexpr std::string_view kRfcVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
constexpr std::string_view kRfcChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

TEST(Base64url, EncodesWithTheUrlAlphabetAndNoPadding) {
    struct Case {
        std::string in;
        std::string_view want;
    };
    // In "\xfb\xff" the bits split into 62, 63 and 60, which are "-", "_" and "8", so both
    // characters special to this alphabet appear. The suffix s on the zero bytes keeps their
    // length of 3; as a plain literal they would end at the first one and test an empty input.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"\xfb\xff", "-_8"},
        {"\x00\x00\x00"s, "AAAA"},
        {std::string(reinterpret_cast<const char*>(kRfcOctets), sizeof kRfcOctets), kRfcVerifier},
    };
    // Labelled with the expected text, as some of the inputs are not printable.
    for (const auto& c : cases) EXPECT_EQ(base64url_encode(c.in), c.want) << c.want;
}

// The hash is taken over the 43 characters of the verifier's text and not over the 32 octets
// behind it. Hashing the octets would give a challenge the server can't match.
TEST(Base64url, ChallengeIsTheS256OfTheVerifierText) { EXPECT_EQ(sso_code_challenge(kRfcVerifier), kRfcChallenge); }

TEST(SsoScopes, ThirtyFiveDistinctScopesJoinedBySingleBlanks) {
    const std::string text = sso_scope_string();
    // The set drops duplicates, so a scope listed twice would make it smaller than 35.
    EXPECT_EQ(std::set<std::string_view>(SSO_SCOPES.begin(), SSO_SCOPES.end()).size(), 35u);
    EXPECT_TRUE(text.starts_with("esi-alliances.read_contacts.v1 esi-assets.read_assets.v1 ")) << text;
    EXPECT_TRUE(text.ends_with(" esi-ui.write_waypoint.v1 esi-wallet.read_character_wallet.v1")) << text;
    // 35 scopes need 34 blanks between them. Together with the next check this rules out a doubled
    // blank and a missing one.
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 34);
    EXPECT_EQ(text.find("  "), std::string::npos);
}

// Fixes the client id, callback and SSO address for each test. The pending slot and the default
// client id outlive a test, so TearDown() has to put them back.
class SsoRequest : public ::testing::Test {
protected:
    test::TempHome home;
    void SetUp() override {
        home.set_env("EVE_CLIENT_ID", "client-abc");
        home.set_env("EVE_CALLBACK_URL", "http://localhost:8765/callback");
        home.set_env("VANTREL_SSO_BASE", "http://127.0.0.1:9");
        core::reset_config_for_tests();
    }
    void TearDown() override {
        // Taken back before the configuration is reset, so that the next test's configuration
        // isn't built with this test's id.
        core::set_default_client_id_for_tests(std::nullopt);
        core::reset_config_for_tests();
        // Takes until nothing is left, so a login a test put down can't turn up in the next one.
        while (take_pending_login()) {
        }
    }
};

TEST_F(SsoRequest, NewLoginsCarryFreshValuesAndTheConfiguration) {
    auto a = sso_new_auth_request("Main");
    auto b = sso_new_auth_request("");
    // Both have to be there before the loop dereferences them.
    ASSERT_TRUE(a && b);
    for (const SsoLogin* l : {&*a, &*b}) {
        // 43 and 22 characters are what 32 and 16 bytes take in base64url without padding. Joining
        // the two values below checks their alphabet in one search.
        EXPECT_EQ(l->code_verifier.size(), 43u);
        EXPECT_EQ(l->state.size(), 22u);
        EXPECT_EQ((l->code_verifier + l->state).find_first_not_of(kAlphabet), std::string::npos);
        EXPECT_EQ(l->client_id, "client-abc");
        EXPECT_EQ(l->callback_url, "http://localhost:8765/callback");
    }
    EXPECT_EQ(a->account_label, "Main");
    EXPECT_EQ(b->account_label, "");
    // Two logins must not share a verifier or a state: the state is what tells one login's return
    // from another's.
    EXPECT_NE(a->code_verifier, b->code_verifier);
    EXPECT_NE(a->state, b->state);
}

TEST_F(SsoRequest, WithoutAnyClientIdNoLoginStarts) {
    home.set_env("EVE_CLIENT_ID", std::nullopt);
    // The variable and the build's own id are both taken away, as either one is enough to start a
    // login. The reset has to follow both changes.
    core::set_default_client_id_for_tests("");
    core::reset_config_for_tests();
    auto login = sso_new_auth_request("Main");
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error().text, "No EVE application is set up. Fill in the setup box on EVE access first.");

    // The build's own id serves while EVE_CLIENT_ID is unset.
    core::set_default_client_id_for_tests("build-id");
    core::reset_config_for_tests();
    auto with_default = sso_new_auth_request("Main");
    ASSERT_TRUE(with_default);
    EXPECT_EQ(with_default->client_id, "build-id");
}

TEST_F(SsoRequest, AuthorizeAddressHasTheSevenPairsInOrder) {
    // The state contains "~", which needs no escape in a query and must come out as it is. Label
    // and verifier must not show up in the address; the verifier appears only as its challenge.
    SsoLogin login{.state = "st~te_22",
                   .code_verifier = std::string(kRfcVerifier),
                   .account_label = "Main",
                   .client_id = "client-abc",
                   .callback_url = "http://localhost:8765/callback"};
    auto url = sso_authorize_url(login);
    ASSERT_TRUE(url) << url.error().text;
    // Builds the expected list with %20 between the scopes and none in front of the first. A plus
    // for the blank would fail the comparison.
    std::string scopes;
    for (auto s : SSO_SCOPES) scopes += (scopes.empty() ? "" : "%20") + std::string(s);
    EXPECT_EQ(*url, "http://127.0.0.1:9/v2/oauth/authorize?response_type=code"
                    "&redirect_uri=http%3A%2F%2Flocalhost%3A8765%2Fcallback&client_id=client-abc&scope=" +
                        scopes + "&code_challenge=" + std::string(kRfcChallenge) +
                        "&code_challenge_method=S256&state=st~te_22");
}

TEST_F(SsoRequest, AnUnusableSsoBaseIsAnError) {
    home.set_env("VANTREL_SSO_BASE", "http://sso.example.com");
    // A login with no field filled in is enough, as the error is about the address of the SSO
    // alone.
    auto url = sso_authorize_url(SsoLogin{});
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().text,
              "VANTREL_SSO_BASE is not usable: \"http://sso.example.com\" must use https (plain http only for "
              "localhost, 127.0.0.1 or ::1)");
}

// Putting a login down replaces the one before. Withdrawing goes by the state and tells whether
// that login was still waiting, and taking empties the slot.
TEST_F(SsoRequest, PendingSlotHoldsOnlyTheNewestLogin) {
    put_pending_login(SsoLogin{.state = "first"});
    put_pending_login(SsoLogin{.state = "second"});
    EXPECT_FALSE(withdraw_pending_login("first"));   // dropped already
    auto taken = take_pending_login();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->state, "second");
    EXPECT_FALSE(take_pending_login());

    put_pending_login(SsoLogin{.state = "third"});
    EXPECT_TRUE(withdraw_pending_login("third"));
    EXPECT_FALSE(take_pending_login());
}

}  // namespace
}  // namespace vantrel::app
