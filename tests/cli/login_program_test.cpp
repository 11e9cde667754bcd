// `vantrel login` and `vantrel scopes` as a user runs them: the built program with
// a fresh home, EVE SSO on a loopback fake, a recording xdg-open first on PATH,
// and the test playing the browser from the printed address to the callback.
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/sso_browser.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_jwt.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <openssl/sha.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The order counts: the scopes command must print exactly this text, and the login address must
// carry the same list with each blank written as %20. A scope added to or moved in the program has
// to change here too.
const std::string kScopes =
    "esi-alliances.read_contacts.v1 esi-assets.read_assets.v1 esi-characters.read_blueprints.v1 "
    "esi-characters.read_contacts.v1 esi-characters.write_contacts.v1 esi-characters.read_loyalty.v1 "
    "esi-characters.read_notifications.v1 esi-characters.read_standings.v1 esi-clones.read_clones.v1 "
    "esi-clones.read_implants.v1 esi-contracts.read_character_contracts.v1 esi-corporations.read_contacts.v1 "
    "esi-fittings.read_fittings.v1 esi-fittings.write_fittings.v1 esi-fleets.read_fleet.v1 esi-fleets.write_fleet.v1 "
    "esi-industry.read_character_jobs.v1 esi-industry.read_character_mining.v1 esi-killmails.read_killmails.v1 "
    "esi-location.read_location.v1 esi-location.read_online.v1 esi-location.read_ship_type.v1 esi-mail.read_mail.v1 "
    "esi-mail.send_mail.v1 esi-mail.organize_mail.v1 esi-markets.read_character_orders.v1 "
    "esi-markets.structure_markets.v1 esi-search.search_structures.v1 esi-planets.manage_planets.v1 "
    "esi-skills.read_skillqueue.v1 esi-skills.read_skills.v1 esi-universe.read_structures.v1 esi-ui.open_window.v1 "
    "esi-ui.write_waypoint.v1 esi-wallet.read_character_wallet.v1";

// The first of the two lines a login prints; the address follows on a line of its own.
const std::string kOpening = "Opening EVE login. If the browser stays closed, visit:";

const std::string& kStrayReply = kStrayCallbackReply;
const std::string& kLoggedInReply = kLoggedInCallbackReply;

// Builds the complete raw response, headers included, because the callback's answer is compared
// byte for byte. The length is counted from the body: "EVE rejected the login (400 Bad Request)."
// gives Content-Length: 41.
std::string plain(std::string_view status, std::string_view body) {
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: text/plain\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
                       status, body.size(), body);
}

// Computes the PKCE S256 challenge for a verifier, so the test can check the program's own against
// it. The digest is passed with its size because it is binary and may contain zero bytes.
std::string s256(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Gives each test its own home, callback port and fake SSO. A test calls start, reads the address
// with printed_address, plays the browser with come_back and then waits for the child to exit. The
// address has to come first, since it carries the state and challenge of that one run.
class LoginProgram : public ::testing::Test {
protected:
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake sso;
    std::uint16_t port = 0;
    std::string callback;

    void SetUp() override {
        port = free_loopback_port();
        ASSERT_NE(port, 0);
        callback = fmt::format("http://localhost:{}/callback", port);
        fs::create_directories(bin());
        // The script appends the number of its arguments and then each argument on its own line,
        // so a split address or a second call would show in the log. The temporary stream closes
        // at the end of this statement; Linux refuses to run a file that is still open for
        // writing.
        std::ofstream(bin() / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"$VANTREL_TEST_BROWSER_LOG\"\n";
        fs::permissions(bin() / "xdg-open", fs::perms::owner_all);
        serve_sso_login_of_ana(sso);
    }
    void TearDown() override { sso.stop(); }

    fs::path bin() const { return home.root() / "bin"; }
    fs::path browser_log() const { return home.root() / "browser.log"; }
    fs::path characters_file() const { return home.home() / "data" / "characters.json"; }

    // Starts the program with its home, SSO address and callback set through the environment. An
    // empty callback_url means the fixture's own. The bin directory goes before the real PATH so
    // that the recording xdg-open is found first.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& words, std::string callback_url = {}) {
        std::vector<std::string> argv = {VANTREL_BINARY};
        argv.insert(argv.end(), words.begin(), words.end());
        const char* path = std::getenv("PATH");
        return std::make_unique<ChildProcess>(
            argv, std::map<std::string, std::optional<std::string>>{
                      {"VANTREL_HOME", home.home().string()},
                      {"XDG_CONFIG_HOME", home.config_home().string()},
                      {"VANTREL_SSO_BASE", sso.base_url()},
                      {"EVE_CONTACT", "pilot@example.com"},
                      {"EVE_CLIENT_ID", "client-abc"},
                      {"EVE_CALLBACK_URL", callback_url.empty() ? callback : callback_url},
                      {"PATH", bin().string() + ":" + (path ? path : "/usr/bin:/bin")},
                      {"VANTREL_TEST_BROWSER_LOG", browser_log().string()},
                  });
    }
    // The address the program printed, once its two lines are out.
    std::string printed_address(ChildProcess& child) {
        // Waits for both lines, then returns the second without its newline, or nothing when the
        // first is not the expected opening. If the second newline is missing, the computed length
        // is still huge and substr simply takes the rest.
        const std::string out = child.read_stdout_lines(2, 20s);
        const size_t first = out.find('\n');
        if (first == std::string::npos || out.substr(0, first) != kOpening) return {};
        return out.substr(first + 1, out.find('\n', first + 1) - first - 1);
    }
    // The opener runs as a process of its own, so its log may appear later than the printed
    // address. This looks every 10 ms for up to 10 seconds before it reports that nothing was
    // opened.
    std::string recorded() {
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(10ms))
            if (fs::exists(browser_log())) return read_file(browser_log());
        return "(not opened)";
    }
    // The browser's way back from the authorize page, the request sent in two parts
    // that split its query.
    std::string come_back(const std::string& address) {
        auto location = follow_authorize(address);
        if (!location) return "(no redirect)";
        // Cuts just before "&state", so the first part ends inside the request line and the
        // program must go on reading until the rest is in. The request has to contain "&state":
        // without it cut is npos and the second substr throws.
        const std::string request = get_request_for(*location);
        const size_t cut = request.find("&state");
        return visit_callback(port, {request.substr(0, cut), request.substr(cut)}).value_or("(no answer)");
    }
};

TEST(ScopesProgram, PrintsTheScopesInOrderJoinedByBlanks) {
    TempHome home;
    ChildProcess child({VANTREL_BINARY, "scopes"}, {{"VANTREL_HOME", home.home().string()},
                                                     {"XDG_CONFIG_HOME", home.config_home().string()}});
    // Waits for the exit first, so that the output compared below is complete.
    ASSERT_EQ(child.wait(20s), 0);
    EXPECT_EQ(child.out(), kScopes + "\n");
    EXPECT_EQ(child.err(), "");
}

TEST_F(LoginProgram, LogsInThePilotFromTheBrowser) {
    // The extra word after login must not stop it or change the account.
    auto child = start({"login", "stray", "--account", "Main"});
    const std::string address = printed_address(*child);
    ASSERT_FALSE(address.empty()) << child->out() << child->err();

    const auto pairs = url_query_pairs(address);
    std::vector<std::string> keys;
    for (const auto& [k, v] : pairs) keys.push_back(k);
    // Compares names and order together, so a missing, repeated or moved parameter fails.
    EXPECT_EQ(keys, (std::vector<std::string>{"response_type", "redirect_uri", "client_id", "scope", "code_challenge",
                                               "code_challenge_method", "state"}));
    EXPECT_TRUE(address.starts_with(sso.base_url() + "/v2/oauth/authorize?response_type=code&redirect_uri=")) << address;
    std::string scopes = kScopes;
    // Each search starts where the last replacement was made. "%20" holds no blank, so the loop
    // moves on to the next one and ends after the last.
    for (size_t at = scopes.find(' '); at != std::string::npos; at = scopes.find(' ', at)) scopes.replace(at, 1, "%20");
    EXPECT_NE(address.find("&scope=" + scopes + "&code_challenge="), std::string::npos) << address;
    const std::string challenge = url_query_value(address, "code_challenge").value_or("");
    // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits a character, base64url without padding
    // needs 43.
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_EQ(url_query_value(address, "state").value_or("").size(), 22u);
    EXPECT_EQ(url_query_value(address, "redirect_uri"), callback);
    // The leading 1 is the argument count: the whole address, with its & signs, reached the opener
    // as one argument, and only once.
    EXPECT_EQ(recorded(), "1\n" + address + "\n");

    // A stray request first (the browser's icon): answered, and the login goes on.
    EXPECT_EQ(visit_callback(port, {get_request_for(fmt::format("http://localhost:{}/favicon.ico", port))}), kStrayReply);
    EXPECT_EQ(come_back(address), kLoggedInReply);

    ASSERT_EQ(child->wait(20s), 0) << child->err();
    EXPECT_EQ(child->out(), kOpening + "\n" + address + "\nLogged in Ana Ravel\n");
    EXPECT_EQ(child->err(), "");

    auto pilots = core::read_characters_file(characters_file());
    ASSERT_TRUE(pilots) << pilots.error().text();
    ASSERT_EQ(pilots->size(), 1u);
    const core::Character& ana = pilots->at(90000001);
    EXPECT_EQ(ana.name, "Ana Ravel");
    // No option asked for this: the only pilot in a fresh store becomes the main one.
    EXPECT_TRUE(ana.main);
    EXPECT_EQ(ana.account, "Main");

    const auto sent = sso.requests_to("POST", "/v2/oauth/token");
    // Exactly one exchange: the stray request before the real callback must not have led to
    // another.
    ASSERT_EQ(sent.size(), 1u);
    // The verifier comes last in the form, so whatever follows this prefix is the verifier itself.
    const std::string prefix = "grant_type=authorization_code&code=the-code&client_id=client-abc&code_verifier=";
    ASSERT_TRUE(sent[0].body.starts_with(prefix)) << sent[0].body;
    // Ties the two halves of the login together: the verifier sent for the token must hash to the
    // challenge in the printed address.
    EXPECT_EQ(s256(sent[0].body.substr(prefix.size())), challenge);
    EXPECT_EQ(sent[0].header("User-Agent"), "vantrel/0.7.23 (pilot@example.com)");
}

// Both rounds use the fixture's one port, so the second has to bind while connections of the first
// may still be in TIME_WAIT. Logging in the same pilot again also replaces the stored account
// label.
TEST_F(LoginProgram, ASecondLoginRightAfterBindsAtOnce) {
    for (const char* label : {"Main", "Alts"}) {
        auto child = start({"login", "--account", label});
        const std::string address = printed_address(*child);
        ASSERT_FALSE(address.empty()) << child->err();
        EXPECT_EQ(come_back(address), kLoggedInReply) << label;
        ASSERT_EQ(child->wait(20s), 0) << label << ": " << child->err();
    }
    auto pilots = core::read_characters_file(characters_file());
    ASSERT_TRUE(pilots);
    EXPECT_EQ(pilots->at(90000001).account, "Alts");
}

TEST_F(LoginProgram, FailedLoginsSayWhyAndStoreNothing) {
    core::CharacterMap before_pilots;
    // Another pilot than the one the fake logs in, so both a lost old record and a wrongly added
    // new one would change the file.
    before_pilots[90000009] = core::Character{.character_id = 90000009, .name = "Old Pilot", .owner_hash = "o9", .main = true};
    fs::create_directories(characters_file().parent_path());
    ASSERT_TRUE(core::write_character_records(characters_file(), before_pilots));
    const std::string before = read_file(characters_file());

    // One way for a login to fail: how the browser returns, what the token route answers, and what
    // the browser and the user are then told. Where the login ends before the exchange, the token
    // reply is only a filler.
    struct Case {
        std::string what;
        std::optional<AuthorizeReturn> back;   // nothing: the browser never comes
        FakeReply token;
        std::string callback_url;              // empty: the test's free port
        bool hold_port = false;
        std::string browser_sees;
        std::string err;
    };
    // The cancelled login gets a 200 page in the browser but still counts as a failure for the
    // program. In the last case 99999 is above 65535, the highest port number, so the callback
    // address itself is refused.
    const Case cases[] = {
        {"cancel", AuthorizeReturn{.error = "access_denied"}, FakeReply::json(200, "{}"), "", false,
         plain("200 OK", "Nothing was approved. You can close this tab and return to Vantrel."),
         "it was cancelled on the EVE page.\n"},
        {"refused code", AuthorizeReturn{}, FakeReply::json(400, R"({"error":"invalid_grant"})"), "", false,
         plain("400 Bad Request", "EVE rejected the login (400 Bad Request)."),
         "EVE rejected the login (400 Bad Request).\n"},
        {"port held", std::nullopt, FakeReply::json(200, "{}"), "", true, "",
         fmt::format("another program is using port {}, which the EVE login comes back on. Close it and try again "
                     "(Address already in use).\n",
                     port)},
        {"bad port", std::nullopt, FakeReply::json(200, "{}"), "http://localhost:99999/callback", false, "",
         "Bad callback port in http://localhost:99999/callback\n"},
    };
    for (const auto& c : cases) {
        // Both routes are set again for each case, so none depends on the answers of the one
        // before.
        serve_sso_authorize(sso, c.back.value_or(AuthorizeReturn{}));
        sso.reply("POST", "/v2/oauth/token", c.token);
        int held = -1;
        if (c.hold_port) {
            // Another program's live listener; it may bind past the earlier logins' TIME_WAIT,
            // and being live it still keeps the login out.
            held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << c.what;
            ASSERT_EQ(::listen(held, 1), 0) << c.what;
        }
        auto child = start({"login", "--account", "Main"}, c.callback_url);
        // Expected in every case, even with the port held or invalid: the address is printed
        // before the failure is reported.
        const std::string address = printed_address(*child);
        ASSERT_FALSE(address.empty()) << c.what << ": " << child->err();
        if (c.back) EXPECT_EQ(come_back(address), c.browser_sees) << c.what;
        EXPECT_EQ(child->wait(20s), 1) << c.what;
        // Closed only after the child has exited; earlier, the port could come free while the
        // program was still trying to bind it.
        if (held >= 0) ::close(held);
        EXPECT_EQ(child->out(), kOpening + "\n" + address + "\n") << c.what;
        EXPECT_EQ(child->err(), c.err) << c.what;
        // Compares the raw text, so even rewriting the same records in another layout counts as a
        // change.
        EXPECT_EQ(read_file(characters_file()), before) << c.what;
    }
}

}  // namespace
}  // namespace vantrel::test
