// The update check against the loopback update server: which addresses count,
// what each kind of feed leaves in the stored state, the on/off switch, and
// the one-time clean-up of old update folders.
#include "app/update/update_check.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/records/settings_values.hpp"
#include "app/shell/update_status.hpp"
#include "base/json_read.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/release_site.hpp"
#include "tests/support/sde_site.hpp"

#include <boost/json/parse.hpp>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;

// Each test gets its own fixture, and so its own ReleaseSite, with the page clock held at one
// fixed moment. The fraction .75 is exact in binary, which lets checked_at be compared with plain
// equality.
class UpdateCheck : public ::testing::Test {
protected:
    test::ReleaseSite site;
    PageClock previous_clock;

    // set_page_clock hands back the clock it replaces. TearDown must put that one back, or the
    // fixed time would leak into later tests in the same process.
    void SetUp() override { previous_clock = set_page_clock({.unix_now = [] { return 1'700'000'000.75; }}); }
    void TearDown() override { set_page_clock(previous_clock); }

    // Builds a feed with one zip and its checksum file. The text in extra lands straight after the
    // tag, so it has to begin with a comma: ,"draft":true gives
    // {"tag_name":"v0.8","draft":true,"assets":[...]}. Doubled braces are fmt's escape for single
    // ones. The asset names say 0.8.0 whatever the tag is.
    std::string release_feed(std::string_view tag, std::string_view extra = "") {
        return fmt::format(R"({{"tag_name":"{}"{},"assets":[)"
                           R"({{"name":"Vantrel-0.8.0.zip","browser_download_url":"{}/Vantrel-0.8.0.zip"}},)"
                           R"({{"name":"Vantrel-0.8.0.zip.sha256","browser_download_url":"{}/Vantrel-0.8.0.zip.sha256"}}]}})",
                           tag, extra, site.server.base_url(), site.server.base_url());
    }
};

TEST_F(UpdateCheck, TheAddressComesFromTheVariableAndMustPassTheRule) {
    struct Case {
        std::optional<std::string> env;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"  https://releases.example/latest.json \n", "https://releases.example/latest.json"},
        {"http://127.0.0.1:8080/latest.json", "http://127.0.0.1:8080/latest.json"},
        {"http://localhost:8080", "http://localhost:8080"},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"http://127.0.0.1/latest.json", std::nullopt},
        {"http://releases.example/latest.json", std::nullopt},
        {"https://me@releases.example/latest.json", std::nullopt},
        {"releases.example/latest.json", std::nullopt},
        {std::nullopt, std::nullopt},   // this build has no address of its own
    };
    ASSERT_EQ(built_in_update_address(), "");
    for (const auto& c : cases) {
        site.home.set_env(std::string(kUpdateUrlVar), c.env);
        EXPECT_EQ(update_address(), c.want) << c.env.value_or("(unset)");
    }
}

TEST_F(UpdateCheck, WithoutAnAddressNothingIsAskedAndNothingStored) {
    site.home.set_env(std::string(kUpdateUrlVar), "  ");
    // A good reply is ready, so a request sent by mistake would show both in the server's list and
    // as a stored release.
    site.server.reply("GET", "/latest.json", FakeReply::json(200, release_feed("v0.8")));
    // True stands for a check asked for now, which runs whatever the on/off setting says. False
    // stands for the scheduled job, which obeys it.
    update_check_run(true);
    update_check_run(false);
    EXPECT_TRUE(site.server.requests().empty());
    EXPECT_FALSE(last_update_check());
    EXPECT_EQ(update_available_text(), "");
}

TEST_F(UpdateCheck, EachKindOfFeedLeavesItsState) {
    const std::string good = release_feed("v0.8");
    // Blanks after the closing brace are still valid JSON, so padding brings the feed to exactly
    // kFeedLimit bytes without changing its meaning. That size is accepted, and one more blank is
    // refused.
    std::string exact = good;
    exact.resize(kFeedLimit, ' ');
    const std::string too_big = exact + " ";
    const std::string not_json = "<html>maintenance</html>";
    struct Case {
        std::string name;
        FakeReply reply;
        std::optional<std::string> version;
        std::optional<std::string> error;
    };
    // The tag v0.8 is stored as 0.8.0. Versions compare number by number: v0.7.9 is older than
    // 0.7.23 because 9 is less than 23, though as text it would sort later. Drafts, prereleases
    // and tags that aren't newer leave neither a release nor an error. The expected text for bad
    // JSON comes from the parser itself, so a change in its wording doesn't break the row.
    const Case cases[] = {
        {"a newer tag", FakeReply::json(200, good), "0.8.0", std::nullopt},
        {"a draft", FakeReply::json(200, release_feed("v0.8", R"(,"draft":true)")), std::nullopt, std::nullopt},
        {"a prerelease", FakeReply::json(200, release_feed("v0.8", R"(,"prerelease":true)")), std::nullopt, std::nullopt},
        {"this build's tag", FakeReply::json(200, release_feed("0.7.23")), std::nullopt, std::nullopt},
        {"an older tag", FakeReply::json(200, release_feed("v0.7.9")), std::nullopt, std::nullopt},
        {"65,536 bytes", FakeReply::json(200, exact), "0.8.0", std::nullopt},
        {"65,537 bytes", FakeReply::json(200, too_big), std::nullopt, std::string(kFeedTooBigText)},
        {"not JSON", FakeReply::text(200, not_json), std::nullopt,
         std::string(kFeedNotJsonPrefix) + parse_json(not_json).error().text},
        {"404", FakeReply::text(404, good), std::nullopt, "HTTP status 404"},
        {"500", FakeReply::text(500, good), std::nullopt, "HTTP status 500"},
        {"a redirect is the answer itself",
         FakeReply::json(302, good).with_header("Location", site.server.base_url() + "/elsewhere.json"), "0.8.0",
         std::nullopt},
    };
    // The rows run in order against one stored state, so each check has to replace what the last
    // one left. The draft row, for example, expects no release straight after a row that found
    // 0.8.0.
    for (const auto& c : cases) {
        site.server.reply("GET", "/latest.json", c.reply);
        update_check_run(true);
        auto state = last_update_check();
        ASSERT_TRUE(state) << c.name;
        EXPECT_EQ(state->release ? std::optional(state->release->version) : std::nullopt, c.version) << c.name;
        EXPECT_EQ(state->error, c.error) << c.name;
        EXPECT_EQ(state->checked_at, 1'700'000'000.75) << c.name;
        EXPECT_EQ(update_available_text(), c.version ? "Update " + *c.version + " available" : "") << c.name;
    }
    // The 302 row took its version from the redirect's own body, and this shows that its Location
    // was not requested.
    EXPECT_EQ(site.server.count("GET", "/elsewhere.json"), 0u);
    for (const auto& req : site.server.requests_to("GET", "/latest.json")) {
        EXPECT_EQ(req.header("Accept"), "application/vnd.github+json");
        EXPECT_EQ(req.header("User-Agent"), "vantrel/0.7.23");
    }
}

TEST_F(UpdateCheck, AFoundReleaseIsLoggedAndKeptWhole) {
    // The capture has to exist before the check runs, or the line looked for below would be
    // missed.
    test::LogCapture log;
    site.server.reply("GET", "/latest.json", FakeReply::json(200, release_feed("v0.8", R"(,"body":"notes","signature":"ab")")));
    EXPECT_FALSE(pending_release());
    update_check_run(true);
    auto r = pending_release();
    ASSERT_TRUE(r);
    // The signature "ab" is far short of 128 digits and is still kept as it came. A check only
    // records the signature; judging it is left to the install.
    EXPECT_EQ(*r, (Release{"0.8.0", "notes", site.server.base_url() + "/Vantrel-0.8.0.zip",
                           site.server.base_url() + "/Vantrel-0.8.0.zip.sha256", "ab"}));
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "INFO vantrel::update: update available: 0.8.0"), lines.end());
}

TEST_F(UpdateCheck, TheJobHonoursTheSwitchAndCheckNowDoesNot) {
    site.server.reply("GET", "/latest.json", FakeReply::json(200, release_feed("v0.8")));
    // The switch is stored as a setting, so it has to hold for the job's next run without any
    // other call. The request count then goes from 0 to 1 with the forced check, and to 2 once the
    // job is allowed again.
    ASSERT_EQ(set_update_checks(false), std::string(kChecksOffText));
    EXPECT_EQ(settings_get(kUpdatesSetting), boost::json::parse(R"({"check":false})"));
    update_check_run(false);
    EXPECT_EQ(site.server.count("GET", "/latest.json"), 0u);
    EXPECT_FALSE(last_update_check());

    update_check_run(true);
    EXPECT_EQ(site.server.count("GET", "/latest.json"), 1u);
    ASSERT_TRUE(pending_release());

    ASSERT_EQ(set_update_checks(true), std::string(kChecksOnText));
    update_check_run(false);
    EXPECT_EQ(site.server.count("GET", "/latest.json"), 2u);
}

TEST_F(UpdateCheck, ChecksAreOnUnlessTheSettingSaysFalse) {
    struct Case {
        std::string stored;
        bool on;
    };
    // Only an object whose "check" is the JSON value false turns checks off. The string "false",
    // the number 0, a missing member and values that aren't objects all leave them on, so a
    // damaged setting doesn't silently stop updates.
    const Case cases[] = {
        {R"({"check":false})", false}, {R"({"check":true})", true}, {R"({"check":"false"})", true},
        {R"({"check":0})", true},      {R"({})", true},             {R"([false])", true},
        {R"(false)", true},
    };
    EXPECT_TRUE(update_checks_on()) << "nothing stored";
    for (const auto& c : cases) {
        ASSERT_TRUE(settings_set(kUpdatesSetting, boost::json::parse(c.stored)));
        EXPECT_EQ(update_checks_on(), c.on) << c.stored;
    }
}

TEST_F(UpdateCheck, TheFirstCheckOfTheRunClearsOldVersionsOnly) {
    site.home.set_env(std::string(kUpdateUrlVar), std::nullopt);   // the clean-up runs without an address too
    const fs::path root = site.updates();
    const fs::path outside = site.home.root() / "outside";
    // Of these, 0.7.20, 0.7.23 and v0.7.1 are expected to go: the running version counts as old, a
    // leading v is accepted, and a folder with content is removed whole. 0.8.0 stays because it is
    // newer, and notes because it isn't a version.
    for (const char* dir : {"0.7.20/files", "0.7.23", "0.8.0", "notes", "v0.7.1"}) fs::create_directories(root / dir);
    fs::create_directories(outside / "0.1.0");
    test::write_file(root / "0.7.20" / "files" / "vantrel", "old");
    test::write_file(root / "0.7.5", "a plain file");
    // The link carries an old version's name and leads to a folder outside the update root. The
    // link itself stays, and so must 0.1.0 behind it.
    fs::create_directory_symlink(outside, root / "0.6.0");

    update_check_run(false);
    EXPECT_EQ(test::folder_names(root), (std::vector<std::string>{"0.6.0", "0.7.5", "0.8.0", "notes"}));
    EXPECT_TRUE(fs::exists(outside / "0.1.0")) << "a link is never followed";

    // This folder is old enough to be removed, so its survival shows that the second check skipped
    // the clean-up.
    fs::create_directories(root / "0.7.21");
    update_check_run(false);
    EXPECT_TRUE(fs::exists(root / "0.7.21")) << "the clean-up runs once per process";
}

TEST_F(UpdateCheck, TheCleanUpNeverEntersALinkedUpdateFolder) {
    const fs::path elsewhere = site.home.root() / "elsewhere";
    fs::create_directories(elsewhere / "0.7.1");
    // The cache folder has to be there first, because create_directory_symlink doesn't create
    // missing parents.
    fs::create_directories(site.cache());
    fs::create_directory_symlink(elsewhere, site.updates());
    clean_old_update_folders();
    EXPECT_TRUE(fs::exists(elsewhere / "0.7.1"));
}

}  // namespace
}  // namespace vantrel::app
