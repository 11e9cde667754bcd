// `vantrel sde` as a user runs it: the built program with a fresh home and its
// own temporary folder, against the static-data site served by a loopback fake.
#include "core/storage/config.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/sde_site.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fixture's default contact. It reaches the program through EVE_CONTACT and comes back in the
// User-Agent check, so both sides read this one constant.
constexpr std::string_view kContact = "pilot@example.com";

struct Ran {
    // Empty when the program has not ended within the wait. An empty optional compares unequal to
    // 0 and to 1, so a hung run fails the status checks by itself.
    std::optional<int> status;
    std::string out, err;
};

class SdeCommandTest : public ::testing::Test {
protected:
    HttpFake site;
    TempHome home;
    // Built from home, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path tmp = home.root() / "tmp";
    // Read by run() at each call, so a test can change it between runs on the same home.
    std::optional<std::string> contact = std::string(kContact);

    void SetUp() override { fs::create_directories(tmp); }

    // Puts the program's path and "sde" ahead of the given words, so run({"--force"}) starts
    // `vantrel sde --force`. Home and temporary folder belong to the fixture, so what one run
    // installs is there for the next run of the same test.
    Ran run(std::vector<std::string> words) {
        words.insert(words.begin(), {VANTREL_BINARY, "sde"});
        ChildProcess child(words, {
                                      {"VANTREL_HOME", home.home().string()},
                                      {"XDG_CONFIG_HOME", home.config_home().string()},
                                      {"EVE_CONTACT", contact},
                                      {"VANTREL_SDE_BASE", site.base_url()},
                                      {"TMPDIR", tmp.string()},
                                      {"VANTREL_ESI_BASE", std::nullopt},
                                  });
        EXPECT_TRUE(child.started());
        Ran r;
        // Wait first, then read: the tests compare out and err as whole texts, so the program must
        // have finished writing.
        r.status = child.wait(60s);
        r.out = child.out();
        r.err = child.err();
        return r;
    }

    fs::path db() const { return home.home() / "data" / "universe.db"; }
    std::string pointer_url() const { return site.base_url() + std::string(kSdePointerRoute); }
    // Counts only the zip of kSmallSdeBuild. A request for another build, such as the
    // kSmallSdeBuild + 1 used further down, is not in this number.
    size_t zip_requests() const { return site.count("GET", sde_zip_route(kSmallSdeBuild)); }
    size_t pointer_requests() const { return site.count("GET", kSdePointerRoute); }

    // The exact stderr of a run that downloads and installs. The retry line, when wanted, falls
    // between "Downloading" and "Reading"; otherwise {1} is filled with nothing and the other four
    // lines stay as they are.
    static std::string full_run(bool retried = false) {
        return fmt::format("Checking the star map\u2026\n"
                           "Downloading the star map (build {0})\u2026\n"
                           "{1}"
                           "Reading the star map (build {0})\u2026\n"
                           "Saving the star map\u2026\n",
                           kSmallSdeBuild, retried ? "Download interrupted, trying once more\u2026\n" : "");
    }

    // Gives a test an installed build to start from. The request log is cleared at the end so that
    // later counts do not include the install's own requests. ASSERT_EQ requires the void return
    // type.
    void install() {
        serve_sde_site(site, kSmallSdeBuild, small_sde_bytes());
        Ran r = run({});
        ASSERT_EQ(r.status, 0) << r.err;
        site.clear_log();
    }
};

TEST_F(SdeCommandTest, InstallsTheBuildThenRestsForADay) {
    const std::string& zip = small_sde_bytes();
    FakeReply short_body = zip_reply(zip);
    // Only a third of the zip's bytes, by integer division. The case that uses it expects the
    // program to notice and ask a second time.
    short_body.send_only = zip.size() / 3;
    FakeReply no_length = zip_reply(zip);
    no_length.omit_content_length = true;
    struct Case {
        std::string name;
        // Replies in the order of the requests. The length is also the expected number of zip
        // requests: 1 for the plain cases, 2 for those with a retry.
        std::vector<FakeReply> zip_replies;
        bool retried;
    };
    const Case cases[] = {
        {"plain", {zip_reply(zip)}, false},
        {"no Content-Length", {no_length}, false},
        {"a failure once", {FakeReply::text(500, "busy"), zip_reply(zip)}, true},
        {"a short body once", {short_body, zip_reply(zip)}, true},
    };
    for (const Case& c : cases) {
        // Each case needs an empty start. With the previous case's database still there, an
        // unforced run would rest and request nothing.
        fs::remove(db());
        // Without this the counts would add up over the cases: the third would see 1 + 1 + 2 = 4
        // zip requests where it expects 2.
        site.clear_log();
        site.reply("GET", std::string(kSdePointerRoute), FakeReply::text(200, sde_pointer_text(kSmallSdeBuild)));
        site.reply_sequence("GET", sde_zip_route(kSmallSdeBuild), c.zip_replies);

        Ran first = run({});
        EXPECT_EQ(first.status, 0) << c.name << ": " << first.err;
        EXPECT_EQ(first.out, fmt::format("SDE build {}\n", kSmallSdeBuild)) << c.name;
        EXPECT_EQ(first.err, full_run(c.retried)) << c.name;
        EXPECT_TRUE(fs::exists(db())) << c.name;
        EXPECT_EQ(zip_requests(), c.zip_replies.size()) << c.name;
        // The program's TMPDIR points here, so a download left behind after success or after a
        // retry would show up as a name.
        EXPECT_EQ(folder_names(tmp), std::vector<std::string>{}) << c.name << ": no temporary zip is left";
        // Covers the pointer request as well as the zip requests, the repeated one included.
        for (const FakeRequest& r : site.requests())
            EXPECT_EQ(r.header("User-Agent"), fmt::format("vantrel/0.7.23 ({})", kContact)) << c.name;
    }

    // Within a day nothing is asked; a stray word does not force.
    site.clear_log();
    // Relies on the database that the last case of the loop left in place.
    Ran again = run({"now"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, fmt::format("SDE build {}\n", kSmallSdeBuild));
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(site.requests().size(), 0u);

    // --force asks again and installs the same build anew.
    site.reply("GET", sde_zip_route(kSmallSdeBuild), zip_reply(zip));
    Ran forced = run({"now", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, fmt::format("SDE build {}\n", kSmallSdeBuild));
    // The site still offers the build that is already installed, yet the full set of lines is
    // expected: a forced run does not stop because the build numbers are equal.
    EXPECT_EQ(forced.err, full_run());
    // The log was last cleared before the unforced run, which asked nothing, so both counts belong
    // to the forced run alone.
    EXPECT_EQ(pointer_requests(), 1u);
    EXPECT_EQ(zip_requests(), 1u);
}

TEST_F(SdeCommandTest, AFailingSiteLeavesTheInstalledBuildAlone) {
    install();
    // The whole file is kept and compared byte for byte, so even a small metadata write during a
    // failed update would fail the test.
    const std::string installed = read_file(db());
    // One build above the installed one, so the pointer announces something new and the failure
    // comes from the zip.
    const std::string zip_url = site.base_url() + sde_zip_route(kSmallSdeBuild + 1);
    struct Case {
        std::string name;
        FakeReply pointer;
        // Empty when the run must already stop at the pointer file, so no zip reply is set up for
        // it.
        std::optional<FakeReply> zip;
        std::string err;
    };
    // The two failures differ in their retries: a failing pointer file ends the run at once, while
    // a failing zip is announced as interrupted once before the error names its address.
    const Case cases[] = {
        {"pointer file fails", FakeReply::text(500, "down"), std::nullopt,
         fmt::format("Checking the star map\u2026\n"
                     "Star map download failed: HTTP status 500 for {}. Try again on EVE access.\n",
                     pointer_url())},
        {"zip fails twice", FakeReply::text(200, sde_pointer_text(kSmallSdeBuild + 1)), FakeReply::text(404, "gone"),
         fmt::format("Checking the star map\u2026\n"
                     "Downloading the star map (build {})\u2026\n"
                     "Download interrupted, trying once more\u2026\n"
                     "Star map download failed: HTTP status 404 for {}. Try again on EVE access.\n",
                     kSmallSdeBuild + 1, zip_url)},
    };
    for (const Case& c : cases) {
        site.reply("GET", std::string(kSdePointerRoute), c.pointer);
        if (c.zip) site.reply("GET", sde_zip_route(kSmallSdeBuild + 1), *c.zip);
        // The build was installed a moment ago, so without --force the run would rest and not meet
        // the failing site.
        Ran forced = run({"--force"});
        EXPECT_EQ(forced.status, 1) << c.name;
        EXPECT_EQ(forced.out, "") << c.name;
        EXPECT_EQ(forced.err, c.err) << c.name;
        EXPECT_EQ(read_file(db()), installed) << c.name;
        EXPECT_EQ(folder_names(tmp), std::vector<std::string>{}) << c.name;
    }

    // Not forced, with a check due: the failure is only logged and the build stays in use.
    ASSERT_TRUE(core::meta_set(db(), "checked_at", "0"));
    // Taken after meta_set, which itself changes the file; a comparison with the earlier copy
    // would fail for that reason alone.
    const std::string stale = read_file(db());
    site.reply("GET", std::string(kSdePointerRoute), FakeReply::text(500, "down"));
    Ran due = run({});
    // The same pointer failure gave status 1 when forced. Here the installed build is still
    // printed and stderr holds only the checking line.
    EXPECT_EQ(due.status, 0) << due.err;
    EXPECT_EQ(due.out, fmt::format("SDE build {}\n", kSmallSdeBuild));
    EXPECT_EQ(due.err, "Checking the star map\u2026\n");
    EXPECT_EQ(read_file(db()), stale) << "a failed check is not recorded";
}

TEST_F(SdeCommandTest, WithNothingInstalledAFailureEndsWithStatusOne) {
    // The reply is a 200 and does carry a buildNumber, but under the key "types". The program must
    // not take the number from just any entry.
    site.reply("GET", std::string(kSdePointerRoute), FakeReply::text(200, "{\"_key\":\"types\",\"buildNumber\":1}\n"));
    Ran r = run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Checking the star map\u2026\n"
                     "Star map download failed: SDE pointer file has no build number. Try again on EVE access.\n");
    EXPECT_FALSE(fs::exists(db()));
}

TEST_F(SdeCommandTest, WithoutAContactNothingIsFetched) {
    // The site is fully able to serve, so only the contact can make these runs fail.
    serve_sde_site(site, kSmallSdeBuild, small_sde_bytes());
    // Two ways of having no contact: no value at all, and the word "unset" with spaces around it,
    // which must be refused with the same text.
    for (std::optional<std::string> c : {std::optional<std::string>{}, std::optional<std::string>{"  unset "}}) {
        contact = c;
        for (const char* force : {"", "--force"}) {
            Ran r = run({force});
            EXPECT_EQ(r.status, 1) << c.value_or("(none)");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string(core::kContactProblemText) + "\n");
        }
    }
    // Checked once after all four runs, two contacts with two arguments each, since the log is not
    // cleared in between.
    EXPECT_EQ(site.requests().size(), 0u);
    EXPECT_FALSE(fs::exists(db()));
}

}  // namespace
}  // namespace vantrel::test
