// `vantrel serve` checks the star map at every start: the built program with a
// fresh home against the static-data site on a loopback fake, the outcome read
// from /ui/status as the page script reads it and from `vantrel log`.
#include "app/starmap/star_map.hpp"
#include "core/sde/sde_update.hpp"
#include "core/storage/config.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/sde_site.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Searched for anywhere in the log text. The duration may be any whole number, so the check does
// not depend on the speed of the machine.
const std::regex kWarmupLine(R"(Z INFO vantrel::timing: warm-up \d+ ms)");

struct Served {
    std::string note;
    // The output of `vantrel log` followed by a marker telling whether the database file exists.
    // The home is local to serve_until_note, so the caller could not look for the file itself.
    std::string log;
};

// Serves until the status note is `want` (or half a minute went by), then reads the log.
Served serve_until_note(HttpFake& site, const std::optional<std::string>& contact, const std::string& want,
                        bool wait_for_warmup_line) {
    // A new home for each call, so a star map installed by one call cannot satisfy the next.
    TempHome home(TempHome::Sealing::UserKey);
    const fs::path tmp = home.root() / "tmp";
    fs::create_directories(tmp);
    const ServedProgram::Env env = {
        {"EVE_CONTACT", contact}, {"VANTREL_SDE_BASE", site.base_url()}, {"TMPDIR", tmp.string()}};
    Served out;
    {
        ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(), env);
        EXPECT_TRUE(server.ready()) << server.failure();
        // Both fields are still empty here, so the caller's comparison with the wanted note fails
        // too.
        if (!server.ready()) return out;
        // One deadline for both loops. If the note appears after 4 s, the log loop has 26 s left;
        // if the note takes the full time, that loop does not run and the log holds only the
        // marker.
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            // A failed request or another status leaves the last note in place. On a timeout the
            // caller therefore compares, and prints, the last note that was seen.
            if (auto r = server.get("/ui/status"); r && r->status == 200)
                out.note = std::string(boost::json::parse(r->body).at("note").as_string());
            if (out.note == want) break;
            std::this_thread::sleep_for(50ms);
        }
        // The log is read by a second process with the same home, while the server is still
        // running.
        const std::vector<std::string> log_words = {VANTREL_BINARY, "log", "1000"};
        const std::map<std::string, std::optional<std::string>> log_env = {
            {"VANTREL_HOME", home.home().string()}, {"XDG_CONFIG_HOME", home.config_home().string()}};
        // The timing line follows the note by the lookups' time.
        while (std::chrono::steady_clock::now() < until) {
            ChildProcess log(log_words, log_env);
            log.wait(10s);
            // Replaced, not appended: each round reads the log anew. A caller that does not wait
            // for the warm-up line gets the first reading.
            out.log = log.out();
            if (!wait_for_warmup_line || std::regex_search(out.log, kWarmupLine)) break;
            std::this_thread::sleep_for(50ms);
        }
        // The opening bracket keeps the markers apart: "[no universe.db]" does not end with
        // "[universe.db]", so the ends_with checks cannot confuse them.
        out.log += fs::exists(home.home() / "data" / "universe.db") ? "[universe.db]" : "[no universe.db]";
    }
    return out;
}

TEST(ServeStarMap, WithoutAStarMapTheNoteEndsAsTheUpdatesError) {
    HttpFake site;
    // Answers whatever is asked with 503, as no route of the static-data site is set up.
    site.set_fallback([](const FakeRequest&) { return FakeReply::text(503, "busy"); });
    struct Case {
        std::string name;
        std::optional<std::string> contact;
        std::string want;
    };
    const Case cases[] = {
        {"no contact", std::nullopt, std::string(core::kContactProblemText)},
        {"a site answering 503", "pilot@example.com",
         core::sde_failed_text(fmt::format("HTTP status 503 for {}{}", site.base_url(), kSdePointerRoute))},
    };
    for (const Case& c : cases) {
        const Served served = serve_until_note(site, c.contact, c.want, false);
        EXPECT_EQ(served.note, c.want) << c.name;
        // Without a star map there is nothing to warm up, so the timing line must be absent from
        // the log read once the note was seen.
        EXPECT_FALSE(std::regex_search(served.log, kWarmupLine)) << c.name << ":\n" << served.log;
        EXPECT_TRUE(served.log.ends_with("[no universe.db]")) << c.name;
    }
    // The site and its log are shared by both cases, so this is a sum: 0 for the run without a
    // contact and 1 for the other.
    EXPECT_EQ(site.count("GET", kSdePointerRoute), 1u) << "only the run with a contact asks";
}

TEST(ServeStarMap, WithAGoodSiteTheStarMapIsInstalledAndTheWarmUpTimed) {
    HttpFake site;
    serve_sde_site(site, kSmallSdeBuild, small_sde_bytes());
    const std::string want = app::star_map_ready_text(kSmallSdeBuild);
    // The last argument is needed because the timing line is logged later than the note; a single
    // reading could come too early.
    const Served served = serve_until_note(site, "pilot@example.com", want, true);
    EXPECT_EQ(served.note, want);
    EXPECT_TRUE(std::regex_search(served.log, kWarmupLine)) << served.log;
    EXPECT_TRUE(served.log.ends_with("[universe.db]"));
}

}  // namespace
}  // namespace vantrel::test
