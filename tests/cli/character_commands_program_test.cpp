// `vantrel chars`, `set`, `status` and `get` as a user runs them: the built
// program with a fresh home and key folder, ESI and EVE SSO replaced by loopback
// fakes, standard output and error captured apart.
#include "tests/support/child_process.hpp"
#include "tests/support/http_fake.hpp"

#include "core/storage/seal.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace std::chrono_literals;

// The program prints this with one newline after it, and the contact test compares the whole of
// standard error with that, so a change in wording must be made here too.
const std::string kContactSentence =
    "CCP asks for a contact before the app may read anything. Save an email or web address on EVE access.";
// Searched for as the end of a log line, so whatever the logger puts before the level does not
// matter to the count.
const std::string kPlainTokenWarning =
    "WARN vantrel_core::secret: A saved token is not encrypted; it will be sealed on the next save.";

// mkdtemp replaces the XXXXXX in place, which is why the template is a modifiable string and not a
// literal. On failure the result is an empty path, and SetUp turns that into a failed test.
fs::path make_temp_dir(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Reads in binary so that a before-and-after comparison is byte for byte. A file that can't be
// opened gives an empty string, the same as an empty file, so a check that needs the file to exist
// has to compare with real content.
std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first, because `data` does not exist in a fresh home. The stream is a
// temporary that closes at the end of its statement, so the text is on disk before a child program
// starts. Empty text still creates the file.
void write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Whole seconds, rounded down. The child reads the clock later than this, so an expiry built from
// it has slightly less time left when the program looks at it.
double now_seconds() { return static_cast<double>(std::time(nullptr)); }

// getline strips the newline, so `end` must not contain one. A last line without a newline is
// counted as well.
size_t count_lines_ending(const std::string& text, const std::string& end) {
    size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.ends_with(end)) ++n;
    return n;
}

// One pilot as an older version of the program wrote it: plain JSON, plain
// tokens, and without the members added since (role, goals, needs_relogin).
std::string old_pilot(int64_t id, const std::string& name, const std::string& account, bool main, double expires_at,
                      const std::string& access_token) {
    return "    {\"character_id\": " + std::to_string(id) + ", \"name\": \"" + name + "\", \"owner_hash\": \"owner-" +
           std::to_string(id) + "\", \"access_token\": \"" + access_token + "\", \"refresh_token\": \"refresh-" +
           std::to_string(id) + "\", \"expires_at\": " + std::to_string(static_cast<int64_t>(expires_at)) +
           ", \"scopes\": [\"esi-wallet.read_character_wallet.v1\"], \"account\": \"" + account +
           "\", \"main\": " + (main ? "true" : "false") + "}";
}

std::string old_file(const std::vector<std::string>& pilots) {
    std::string text = "{\n  \"characters\": [\n";
    // The comma follows every entry but the last, since JSON allows no trailing comma.
    for (size_t i = 0; i < pilots.size(); ++i) text += pilots[i] + (i + 1 < pilots.size() ? ",\n" : "\n");
    return text + "  ]\n}\n";
}

// Gives each test its own temporary root with home and key folder inside, and two fakes in place
// of ESI and SSO. A test writes the characters file, sets the fakes' replies, calls run() and
// compares status, output and recorded requests. The root stays the same between run() calls of
// one test, so a later run sees what an earlier one saved, including the key that opens a sealed
// file.
class CharacterCommands : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_dir("vantrel-chars");
        // A fatal failure here makes GoogleTest skip the test body. With an empty root, home()
        // would be the relative path "home" and the program would write into the current folder.
        ASSERT_FALSE(root_.empty());
        fs::create_directories(home());
    }
    void TearDown() override {
        esi_.stop();
        sso_.stop();
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path home() const { return root_ / "home"; }
    fs::path characters_file() const { return home() / "data" / "characters.json"; }

    struct Ran {
        // Kept when the wait yields no exit status. The tests expect 0 or 1, so -1 fails either
        // expectation.
        int status = -1;
        std::string out, err;
    };
    Ran run(const std::vector<std::string>& words) {
        std::vector<std::string> argv = {VANTREL_BINARY};
        argv.insert(argv.end(), words.begin(), words.end());
        // Home and key folder both lie under root_, so TearDown removes them together. The
        // environment is put together anew for each run, so a test that changes contact_ must do
        // so before calling run().
        ChildProcess child(argv, {
                                     {"VANTREL_HOME", home().string()},
                                     {"XDG_CONFIG_HOME", (root_ / "config").string()},
                                     {"VANTREL_ESI_BASE", esi_.base_url()},
                                     {"VANTREL_SSO_BASE", sso_.base_url()},
                                     {"EVE_CONTACT", contact_},
                                     {"EVE_CLIENT_ID", std::nullopt},
                                     {"EVE_CALLBACK_URL", std::nullopt},
                                 });
        auto status = child.wait(60s);
        return {status.value_or(-1), child.out(), child.err()};
    }

    // A wallet route that answers only with the pilot's own token.
    void wallet(int64_t id, const std::string& token, const std::string& balance) {
        // Token and balance are captured by value because the handler is called long after this
        // method has returned. A wrong token gets a 401, so a balance in the output proves which
        // token was sent.
        esi_.on("GET", "/characters/" + std::to_string(id) + "/wallet/", [token, balance](const FakeRequest& req) {
            if (req.header("authorization") != "Bearer " + token)
                return FakeReply::json(401, R"({"error":"token is not valid"})");
            return FakeReply::json(200, balance);
        });
    }

    fs::path root_;
    HttpFake esi_, sso_;
    // An optional so that a test can tell having no value apart from having an odd one. The
    // default also shows up in the user agent that the status test checks.
    std::optional<std::string> contact_ = "pilot@example.com";
};

TEST_F(CharacterCommands, StatusReadsTheGameServersPlayersAndVersion) {
    struct Case {
        std::string reply, want;
    };
    // A whole-valued double such as 100.0 counts as a player number, while 12.5, a string or a
    // missing member gives 0. A version that is not a string is unknown. Even a reply that is no
    // object at all ends with status 0 and a printed line.
    const Case cases[] = {
        {R"({"players": 23456, "server_version": "2891234", "start_time": "2025-03-07T11:00:00Z"})",
         "Tranquility: 23456 players online, server version 2891234\n"},
        {R"({"players": 100.0, "server_version": 7})", "Tranquility: 100 players online, server version unknown\n"},
        {R"({"players": 12.5, "server_version": "1"})", "Tranquility: 0 players online, server version 1\n"},
        {R"({"players": "many"})", "Tranquility: 0 players online, server version unknown\n"},
        {R"([])", "Tranquility: 0 players online, server version unknown\n"},
    };
    for (const auto& c : cases) {
        esi_.reply("GET", "/status", FakeReply::json(200, c.reply));
        auto r = run({"status"});
        EXPECT_EQ(r.status, 0) << c.reply << "\n" << r.err;
        EXPECT_EQ(r.out, c.want) << c.reply;
        EXPECT_EQ(r.err, "") << c.reply;
    }
    // The fake's log covers the whole loop, so its size equals the number of cases when each run
    // asks once. The assertion must come before sent[0] is read.
    const auto sent = esi_.requests_to("GET", "/status");
    ASSERT_EQ(sent.size(), std::size(cases));
    EXPECT_EQ(sent[0].header("user-agent"), "vantrel/0.7.23 (pilot@example.com)");
    EXPECT_EQ(sent[0].header("x-compatibility-date"), "2026-08-18");
    EXPECT_FALSE(sent[0].has_header("authorization"));
}

TEST_F(CharacterCommands, StatusAndPublicGetWithoutAContactSendNothing) {
    // Two forms of having no contact: no value, and the word "unset" with spaces around it and
    // mixed case, which the program must treat alike.
    for (const auto& contact : {std::optional<std::string>(), std::optional<std::string>(" UnSet ")}) {
        contact_ = contact;
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"status"}, std::vector<std::string>{"get", "public", "/status/"}}) {
            auto r = run(words);
            EXPECT_EQ(r.status, 1) << words[0];
            EXPECT_EQ(r.out, "") << words[0];
            EXPECT_EQ(r.err, kContactSentence + "\n") << words[0];
        }
    }
    // Checked after all four runs: the contact has to be tested before a request leaves, for the
    // `status` command and for a public `get` alike.
    EXPECT_TRUE(esi_.requests().empty());
}

TEST_F(CharacterCommands, ErrorsOfStatusAreEsisOwnSentence) {
    // The expected text joins the program's sentence for a 404 with the status, the path without
    // its base address, and the `error` member of the reply.
    esi_.reply("GET", "/status", FakeReply::json(404, R"({"error":"no such route"})"));
    auto r = run({"status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "EVE has no such record [404 /status: no such route]\n");
}

TEST_F(CharacterCommands, CharsOnAnEmptyHomeAsksForALogin) {
    // SetUp makes the home folder but no characters file. Having no file is a normal start, not a
    // failure, hence status 0 and a hint on standard output.
    auto r = run({"chars"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No characters yet. Run `vantrel login`.\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CharacterCommands, CharsShowsAnUnreadableFileAsTheStoresError) {
    // An empty file is a different case from a missing one: it is not valid JSON, so it must be
    // reported and not taken for an empty list. The check below stops at the prefix because the
    // parser's own wording follows it.
    write_text(characters_file(), "");
    auto r = run({"chars"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("character file is not valid JSON: ")) << r.err;
}

TEST_F(CharacterCommands, AnOlderPlainFileIsReadWithAWarningAndSealedByTheNextSet) {
    // Minutes left are rounded down. 3630 s is 60.5 minutes, so "60m left" still holds up to 30 s
    // later, which covers the second listing further down. 59 s shows as 0m, and an expiry of 0
    // has passed, so that token would be refreshed on use.
    const double now = now_seconds();
    const std::string old = old_file({
        old_pilot(101, "Zed", "", false, now + 3630, "access-101"),
        old_pilot(102, "Mira", "alts", true, now + 59, "access-102"),
        old_pilot(103, "Alpha", "", false, 0, "access-103"),
    });
    write_text(characters_file(), old);

    auto listed = run({"chars"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    // Mira leads as the main pilot. The others follow by account and then name, and both have no
    // account, so Alpha comes before Zed although the file lists Zed first.
    EXPECT_EQ(listed.out,
              "  Character                   ID          Account       Token\n"
              "* Mira                        102         alts          ok (0m left)\n"
              "  Alpha                       103         -             ok (refreshes on use)\n"
              "  Zed                         101         -             ok (60m left)\n");
    EXPECT_EQ(file_text(characters_file()), old) << "reading must not write";
    // The warning goes to the log and not to standard error, which was empty above. More than none
    // is enough here, as the exact count is not what matters.
    auto log = run({"log"});
    EXPECT_GT(count_lines_ending(log.out, kPlainTokenWarning), 0u) << log.out;

    // A name that matches nobody changes nothing.
    auto missing = run({"set", "nobody", "--main"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "No character matching 'nobody'. Run `vantrel chars`.\n");
    EXPECT_EQ(file_text(characters_file()), old);

    // "zed" finds "Zed" regardless of case. Making Zed main must also take the flag from Mira,
    // which the loop over the unsealed pilots checks.
    auto set = run({"set", "zed", "--account", "Main", "--role", "hauler", "--main"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "Updated Zed.\n");
    EXPECT_EQ(set.err, "");
    EXPECT_TRUE(file_text(characters_file()).starts_with(core::kSealHeader));
    // Counted after `set`, which had to read the plain file itself and may have warned once more.
    // This is the baseline for the last check of the test.
    const size_t warned = count_lines_ending(run({"log"}).out, kPlainTokenWarning);

    // The plain copy shows every token sealed inside the sealed file.
    const fs::path copy = root_ / "characters.plain.json";
    // Written outside the home folder, so the copy can't be mistaken for the program's own file
    // and the sealed one stays as it was for the listing that follows.
    auto unsealed = run({"unseal", characters_file().string(), copy.string()});
    ASSERT_EQ(unsealed.status, 0) << unsealed.err;
    std::error_code ec;
    auto doc = json::parse(file_text(copy), ec);
    ASSERT_FALSE(ec) << file_text(copy);
    const auto& pilots = doc.at("characters").as_array();
    ASSERT_EQ(pilots.size(), 3u);
    for (const auto& p : pilots) {
        const auto& o = p.as_object();
        // old_pilot writes nine members, and saving adds role, goals and needs_relogin, which
        // makes twelve. A member added to the saved format changes this number.
        EXPECT_EQ(o.size(), 12u);
        EXPECT_TRUE(std::string_view(o.at("access_token").as_string()).starts_with("dpapi:")) << p;
        EXPECT_TRUE(std::string_view(o.at("refresh_token").as_string()).starts_with("dpapi:")) << p;
        const bool zed = o.at("character_id").as_int64() == 101;
        EXPECT_EQ(o.at("main").as_bool(), zed) << p;
        EXPECT_EQ(o.at("role").as_string(), zed ? "hauler" : "") << p;
    }

    auto again = run({"chars"});
    EXPECT_EQ(again.status, 0) << again.err;
    // Zed is now first as main pilot. Alpha has no account and an empty label sorts before "alts",
    // so Mira comes last.
    EXPECT_EQ(again.out,
              "  Character                   ID          Account       Token\n"
              "* Zed                         101         Main          ok (60m left)\n"
              "  Alpha                       103         -             ok (refreshes on use)\n"
              "  Mira                        102         alts          ok (0m left)\n");
    log = run({"log"});
    EXPECT_EQ(count_lines_ending(log.out, kPlainTokenWarning), warned) << "the sealed tokens open without a warning";
}

// With the usual umask of 022 the program still keeps what it makes to its
// user: the home and data folders, the characters file and its lock, the log
// and its folder, the seal key and its folder.
TEST_F(CharacterCommands, WhatTheCommandsMakeIsTheUsersAlone) {
    // SetUp made this folder with the test's own permissions, so it has to go for the program to
    // create it. `chars` runs before write_text for the same reason: otherwise the test's
    // create_directories would make `data`.
    fs::remove_all(home());
    // The umask is inherited by child processes and belongs to the whole test process, so it is
    // put back before the first assertion can end the test. Under 022 the file written by the test
    // gets mode 0644, and `set` must leave it at 0600.
    const mode_t old_mask = ::umask(022);
    auto listed = run({"chars"});
    write_text(characters_file(), old_file({old_pilot(7, "Solo Pilot", "", false, 0, "a")}));
    auto set = run({"set", "7", "--role", "hauler"});
    ::umask(old_mask);
    ASSERT_EQ(listed.status, 0) << listed.err;
    ASSERT_EQ(set.status, 0) << set.err;

    struct Case {
        fs::path path;
        unsigned mode;
    };
    const Case cases[] = {
        {home(), 0700},
        {home() / "data", 0700},
        {characters_file(), 0600},
        {home() / "data" / "characters.json.lock", 0600},
        {home() / "logs", 0700},
        {home() / "logs" / "app.log", 0600},
        {root_ / "config", 0700},
        {root_ / "config" / "vantrel", 0700},
        {root_ / "config" / "vantrel" / "seal.key", 0600},
    };
    for (const auto& c : cases) {
        struct stat st{};
        ASSERT_EQ(::stat(c.path.c_str(), &st), 0) << c.path;
        // The mask keeps the permission bits along with setuid, setgid and sticky, and drops the
        // file type that st_mode also holds.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path;
    }
}

// A hand-edited or hostile file must not reach the terminal as escape sequences.
TEST_F(CharacterCommands, StoredNamesAndLabelsReachTheConsoleWithoutControlCharacters) {
    // The doubled backslash leaves the escape for the JSON parser, so the name in memory really
    // contains ESC. Dropping just the control character turns ESC[2J into the harmless text "[2J".
    // U+009B is a control character beyond ASCII and has to go too.
    write_text(characters_file(), old_file({
                                      old_pilot(11, "Evil\\u001b[2JPilot\\u0007", "corp\\nline\\u009b", false, 0, "a"),
                                      old_pilot(12, "Evil\\r Twin", "", false, 0, "b"),
                                  }));
    auto listed = run({"chars"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Columns are padded after the cleaning, so removed characters leave no gap. The pilot without
    // an account sorts first.
    EXPECT_EQ(listed.out,
              "  Character                   ID          Account       Token\n"
              "  Evil Twin                   12          -             ok (refreshes on use)\n"
              "  Evil[2JPilot                11          corpline      ok (refreshes on use)\n");

    // Both names start with "evil", and the message lists them in id order, 11 before 12, unlike
    // the table above. It has to clean the names as well.
    auto ambiguous = run({"set", "evil"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_EQ(ambiguous.err, "'evil' is ambiguous: Evil[2JPilot, Evil Twin\n");

    auto updated = run({"set", "11"});
    EXPECT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.out, "Updated Evil[2JPilot.\n");
}

TEST_F(CharacterCommands, SetWithOnlyANameSavesTheFileUnchangedAndSealed) {
    write_text(characters_file(), old_file({old_pilot(7, "Solo Pilot", "", false, 0, "a")}));
    // No option is given, yet the file is still written. That is how a plain file becomes a sealed
    // one without changing a pilot.
    auto r = run({"set", "7"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Updated Solo Pilot.\n");
    EXPECT_TRUE(file_text(characters_file()).starts_with(core::kSealHeader));
    auto listed = run({"chars"});
    EXPECT_EQ(listed.out,
              "  Character                   ID          Account       Token\n"
              "  Solo Pilot                  7           -             ok (refreshes on use)\n");
}

TEST_F(CharacterCommands, GetAllReadsEveryPilotAndReportsTheOneThatCantRefresh) {
    const double now = now_seconds();
    // Mira's expiry of 0 forces a refresh, which SSO refuses, while the other two have an hour
    // left and never need SSO.
    write_text(characters_file(), old_file({
                                      old_pilot(101, "Zed", "", true, now + 3600, "access-101"),
                                      old_pilot(102, "Mira", "alts", false, 0, "expired-102"),
                                      old_pilot(103, "Alpha", "", false, now + 3600, "access-103"),
                                  }));
    wallet(101, "access-101", "99.5");
    // This route would accept the expired token and answer 1.0, so the zero count below shows that
    // the program did not try it.
    wallet(102, "expired-102", "1.0");
    wallet(103, "access-103", "1500.25");
    sso_.reply("POST", "/v2/oauth/token",
               FakeReply::json(400, R"({"error":"invalid_grant","error_description":"Invalid refresh token."})"));

    auto r = run({"get", "all", "/characters/{character_id}/wallet/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // One failure sends the whole result to standard error, good balances included, and sets
    // status 1. The keys are sorted by name here; list order would have put Zed, the main pilot,
    // first.
    EXPECT_EQ(r.err,
              "{\n"
              "  \"Alpha\": 1500.25,\n"
              "  \"Mira\": {\n"
              "    \"error\": \"Mira's login has expired or was revoked. Press Update on EVE for them on EVE access.\"\n"
              "  },\n"
              "  \"Zed\": 99.5\n"
              "}\n");
    EXPECT_EQ(sso_.count("POST", "/v2/oauth/token"), 1u) << "only the expired pilot is refreshed";
    EXPECT_EQ(esi_.count("GET", "/characters/102/wallet/"), 0u);
    EXPECT_EQ(esi_.count("GET", "/characters/101/wallet/"), 1u);
    EXPECT_EQ(esi_.count("GET", "/characters/103/wallet/"), 1u);

    // Mira's login is now marked dead: one pilot's entry alone, and SSO isn't asked again.
    auto dead = run({"get", "@ALTS", "characters/{character_id}/wallet/"});
    EXPECT_EQ(dead.status, 1);
    EXPECT_EQ(dead.out, "");
    EXPECT_EQ(dead.err,
              "{\n  \"error\": \"Mira's login has expired or was revoked. Press Update on EVE for them on EVE access.\"\n}\n");
    EXPECT_EQ(sso_.count("POST", "/v2/oauth/token"), 1u);

    // A single pilot that reads is its reply alone, on standard output.
    auto alone = run({"get", "main", "/characters/{character_id}/wallet/"});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, "99.5\n");
    EXPECT_EQ(alone.err, "");
}

// A token server that echoes the request in its error body: the refresh token
// must not reach the terminal or the log, in any spelling the request carried.
TEST_F(CharacterCommands, ASecretTheTokenServerEchoesReachesNeitherTheScreenNorTheLog) {
    // The expiry of 0 makes the program refresh before it reads, which brings the token server
    // into play.
    write_text(characters_file(), old_file({old_pilot(101, "Zed", "", true, 0, "expired-101")}));
    const std::string secret = "refresh-101";
    sso_.on("POST", "/v2/oauth/token", [secret](const FakeRequest& req) {
        // Sends the token back twice, once inside the form body as the request carried it and once
        // bare, so both places must be redacted.
        return FakeReply::text(503, "busy; you sent " + req.body + " with " + secret);
    });

    auto r = run({"get", "zed", "/characters/{character_id}/wallet/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Just the token is replaced; the rest of the server's text stays readable for whoever has to
    // find the cause.
    EXPECT_EQ(r.err, "{\n  \"error\": \"SSO token request failed (503): busy; you sent grant_type=refresh_token&"
                     "refresh_token=[redacted]&client_id=7d0a1b5e9c3f8a2d6b4e0c7f1a9d3b5e with [redacted]\"\n}\n");
    EXPECT_EQ(sso_.count("POST", "/v2/oauth/token"), 1u);

    auto log = run({"log"});
    EXPECT_EQ(log.status, 0) << log.err;
    // Checked first so that the next line means something: the error did reach the log, and the
    // secret is not missing merely because nothing was logged.
    EXPECT_NE(log.out.find("[redacted]"), std::string::npos) << log.out;
    EXPECT_EQ(log.out.find(secret), std::string::npos) << log.out;
    EXPECT_EQ(r.err.find(secret), std::string::npos);
}

TEST_F(CharacterCommands, GetJoinsAPagedRouteInPageOrderUnlessOnePageIsAsked) {
    write_text(characters_file(), old_file({old_pilot(101, "Zed", "", true, now_seconds() + 3600, "access-101")}));
    // Keyed by the exact query string. The first request carries no page number, and the later
    // ones add page=2 and page=3 after the user's own parameter. Any other query gets a 400 and
    // fails the run.
    const std::map<std::string, std::string> pages = {
        {"order_type=sell", R"([{"order_id": 1, "price": 5.5}, {"order_id": 2, "price": 6}])"},
        {"order_type=sell&page=2", R"([{"order_id": 3, "price": 7}])"},
        {"order_type=sell&page=3", R"([{"order_id": 4, "price": 8}, {"order_id": 5, "price": 9}])"},
    };
    esi_.on("GET", "/markets/10000002/orders/", [pages](const FakeRequest& req) {
        auto it = pages.find(req.query);
        if (it == pages.end()) return FakeReply::json(400, R"({"error":"unexpected query"})");
        // The page count comes with every good reply, so under --one the program sees that there
        // are three pages and must still stop after the first.
        return FakeReply::json(200, it->second).with_header("X-Pages", "3");
    });

    auto all = run({"get", "zed", "markets/10000002/orders/", "-p", "order_type=sell"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
              "[\n"
              "  {\n    \"order_id\": 1,\n    \"price\": 5.5\n  },\n"
              "  {\n    \"order_id\": 2,\n    \"price\": 6\n  },\n"
              "  {\n    \"order_id\": 3,\n    \"price\": 7\n  },\n"
              "  {\n    \"order_id\": 4,\n    \"price\": 8\n  },\n"
              "  {\n    \"order_id\": 5,\n    \"price\": 9\n  }\n"
              "]\n");
    std::vector<std::string> queries;
    for (const auto& req : esi_.requests()) queries.push_back(req.query);
    // Compares order as well as content: the pages are asked for one after another, starting with
    // the plain query.
    EXPECT_EQ(queries, (std::vector<std::string>{"order_type=sell", "order_type=sell&page=2", "order_type=sell&page=3"}));
    for (const auto& req : esi_.requests()) EXPECT_EQ(req.header("authorization"), "Bearer access-101");

    // Empties the record of requests so the count below covers the second command alone. The route
    // stays in place and answers again.
    esi_.clear_log();
    auto one = run({"get", "main", "/markets/10000002/orders/", "--param", "order_type=sell", "--one"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out,
              "[\n"
              "  {\n    \"order_id\": 1,\n    \"price\": 5.5\n  },\n"
              "  {\n    \"order_id\": 2,\n    \"price\": 6\n  }\n"
              "]\n");
    EXPECT_EQ(esi_.requests().size(), 1u);
}

TEST_F(CharacterCommands, GetPublicAddsTheLeadingSlashAndSendsNoToken) {
    // A pilot with a valid token is stored on purpose, so the missing header shows that `public`
    // leaves it out and not that there was none to send.
    write_text(characters_file(), old_file({old_pilot(101, "Zed", "", true, now_seconds() + 3600, "access-101")}));
    esi_.reply("GET", "/status/", FakeReply::json(200, R"({"server_version":"2891234","players":5})"));
    auto r = run({"get", "public", "status/"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\n  \"server_version\": \"2891234\",\n  \"players\": 5\n}\n") << "members stay as they came";
    ASSERT_EQ(esi_.requests().size(), 1u);
    EXPECT_FALSE(esi_.requests()[0].has_header("authorization"));
}

TEST_F(CharacterCommands, GetFailuresOfOnePilotGoToStandardError) {
    write_text(characters_file(), old_file({old_pilot(101, "Zed", "", true, now_seconds() + 3600, "access-101")}));
    esi_.reply("GET", "/characters/101/assets/", FakeReply::json(403, R"({"error":"token not valid for scope"})"));
    struct Case {
        std::vector<std::string> words;
        std::string err;
    };
    // A pilot who is found but can't be read gives a JSON object with `error`; a who-word that
    // finds no pilot gives a plain sentence. Corporation and alliance placeholders are refused
    // before a request is made, so of these five cases the assets read alone reaches the fake.
    const Case cases[] = {
        {{"get", "Zed", "/corporations/{corporation_id}/wallets/"},
         "{\n  \"error\": \"Put the corporation or alliance id in the path.\"\n}\n"},
        {{"get", "main", "/alliances/{alliance_id}/"},
         "{\n  \"error\": \"Put the corporation or alliance id in the path.\"\n}\n"},
        {{"get", "zed", "/characters/{character_id}/assets/"},
         "{\n  \"error\": \"EVE doesn't allow this pilot to see that [403 /characters/101/assets/: token not valid for "
         "scope]\"\n}\n"},
        {{"get", "nobody", "/status/"}, "No character matching 'nobody'. Run `vantrel chars`.\n"},
        {{"get", "@corp", "/status/"}, "No characters on account 'corp'.\n"},
    };
    for (const auto& c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, 1) << c.words[1];
        EXPECT_EQ(r.out, "") << c.words[1];
        EXPECT_EQ(r.err, c.err) << c.words[1];
    }
    EXPECT_EQ(esi_.requests().size(), 1u) << "only the assets read reaches ESI";
}

}  // namespace
}  // namespace vantrel::test
