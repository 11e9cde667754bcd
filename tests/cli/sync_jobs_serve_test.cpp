// The syncs' background work as a user meets it: `vantrel serve` with the jobs on,
// ESI on a loopback fake in this process, and what `vantrel log` shows afterwards.
// Runs in real time: the finance sync's first run comes 25 s after the start.
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kAdded = "INFO vantrel::sync: a character was added: starting the scans";
constexpr std::string_view kFinanceWarn =
    "WARN vantrel::sync: finance-sync: Ana Pilot: not read, press Update on EVE for them on EVE access.";

size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class SyncJobsServe : public ::testing::Test {
protected:
    TempHome home_{TempHome::Sealing::UserKey};
    HttpFake esi_;
    core::CharacterMap pilots_;

    void save() { ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots_)); }

    std::string log_text() const {
        ChildProcess log({VANTREL_BINARY, "log", "2000"},
                         {{"VANTREL_HOME", home_.home().string()}, {"XDG_CONFIG_HOME", home_.config_home().string()}});
        log.wait(20s);
        return log.out();
    }

    // Reads the log until it holds `line` or the time is up.
    std::string wait_for(std::string_view line, std::chrono::steady_clock::time_point until) const {
        std::string log = log_text();
        while (log.find(line) == std::string::npos && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(250ms);
            log = log_text();
        }
        return log;
    }
};

TEST_F(SyncJobsServe, AnAddedPilotStartsTheScansAndAFinanceFailureIsWarnedOnce) {
    core::Character ana = pilot_record(90000001, "Ana Pilot");
    ana.needs_relogin = true;
    pilots_[ana.character_id] = ana;
    save();
    const std::string ben = "/characters/90000002";
    for (const char* tail : {"/wallet/journal", "/wallet/transactions", "/orders", "/assets"})
        esi_.reply("GET", ben + tail, FakeReply::json(200, "[]"));
    esi_.reply("GET", ben + "/wallet", FakeReply::json(200, "10"));
    esi_.reply("GET", "/markets/19000001/history", FakeReply::json(200, "[]"));

    const auto start = std::chrono::steady_clock::now();
    ServedProgram server(VANTREL_BINARY, home_.home(), home_.config_home(),
                         {{"VANTREL_NO_JOBS", std::nullopt},
                          {"VANTREL_ESI_BASE", esi_.base_url()},
                          {"VANTREL_FUZZWORK_BASE", "http://127.0.0.1:9"},
                          {"EVE_CONTACT", "pilot@example.com"}});
    ASSERT_TRUE(server.ready()) << server.failure();

    // The tracker's first look, 5 s in, only takes note of the pilot already there.
    std::this_thread::sleep_until(start + 7s);
    EXPECT_EQ(count_of(log_text(), kAdded), 0u);

    pilots_[90000002] = pilot_record(90000002, "Ben Pilot");
    save();
    const auto added = std::chrono::steady_clock::now();
    std::string log = wait_for(kAdded, added + 8s);
    EXPECT_EQ(count_of(log, kAdded), 1u) << log;
    EXPECT_LE(std::chrono::steady_clock::now() - added, 7s) << "within about one tracker interval";

    log = wait_for(kFinanceWarn, start + 45s);
    EXPECT_EQ(count_of(log, kFinanceWarn), 1u) << log;
    EXPECT_EQ(esi_.count("GET", ben + "/wallet/journal"), 1u);
    size_t naming_ana = 0;
    for (const auto& r : esi_.requests()) naming_ana += r.path.find("90000001") != std::string::npos;
    EXPECT_EQ(naming_ana, 0u);
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace vantrel::test
