// The problem report over a test home: its header lines, the pilots' summary,
// the log with every private thing taken out (a removed pilot's name included),
// the removed-pilots list, and the EVE application line.
#include "app/support/problem_report.hpp"

#include "app/records/settings_values.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/sealed_log.hpp"
#include "domain/support/removed_pilots.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

constexpr int64_t kAnn = 91000001, kCyr = 91000002, kDov = 91000003, kGone = 91000009;
// Holds plus signs, slashes and equals signs on purpose: the whole token has to become a single
// [redacted], and a match that stopped at one of these characters would leave a piece of it in the
// report.
constexpr std::string_view kRefresh = "ab+CDe/fgh+IJ9k+lmn/op+QR==";

class ProblemReport : public ::testing::Test {
protected:
    test::EsiTempHome env{"http://127.0.0.1:9"};

    void SetUp() override {
        // Fixed values that the log line below repeats: the home path must come out as ~ and the
        // user name as [private]. LOGNAME is removed so that the value of the machine running the
        // test plays no part.
        env.home().set_env("HOME", "/home/annbee");
        env.home().set_env("USER", "tester7");
        env.home().set_env("LOGNAME", std::nullopt);
        core::CharacterMap pilots;
        pilots[kAnn] = test::pilot_record(kAnn, "Ann Bee", "Home Alts");
        pilots[kAnn].refresh_token = std::string(kRefresh);
        pilots[kAnn].main = true;   // listed first: pilot1
        pilots[kCyr] = test::pilot_record(kCyr, "Cyr Vex", "Home Alts");
        // Ann and Cyr share an account name and Dov has none, which gives the header's 3
        // characters on 2 accounts; the flag below makes Dov the 1 who needs a new login.
        pilots[kDov] = test::pilot_record(kDov, "Dov Quill", "");
        pilots[kDov].needs_relogin = true;
        std::filesystem::create_directories(core::config()->characters_file.parent_path());
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
    }
};

TEST_F(ProblemReport, HeaderLinesThenTheLogWithNothingPrivateLeft) {
    // The saved pilots take the labels pilot1 to pilot3, so the removed one becomes pilot4, for
    // the name and the id alike.
    note_removed_pilot(kGone, "Gone Pilot");
    core::append_log_line(fmt::format("Ann Bee ({}) of Home Alts mailed ann@example.com from /home/annbee/eve "
                                      "with {} and Gone Pilot ({}) left; tester7 ran it",
                                      kAnn, kRefresh, kGone));
    const std::string report = problem_report_text();
    // The header is matched in pieces because the text after "System: " depends on the machine.
    EXPECT_TRUE(report.starts_with("Vantrel problem report\nVersion: 0.7.23\nESI compatibility date: 2026-08-18\n"
                                   "System: "))
        << report;
    EXPECT_NE(report.find("\nContact saved: yes\nStar map build: not loaded\n"
                          "Characters: 3 on 2 accounts, 1 need a new login\nStatus: "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\n\n--- last 200 log lines (names, ids, emails, and tokens removed) ---\n"), std::string::npos);
    EXPECT_TRUE(report.ends_with("pilot1 (pilot1) of [private] mailed [email] from ~/eve with [redacted] and pilot4 "
                                 "(pilot4) left; [private] ran it\n"))
        << report;
}

TEST_F(ProblemReport, WithoutALogOrAReadableCharactersFile) {
    // Overwrites the file from SetUp. Records that can't be read count as zero pilots, and the
    // report is still made.
    test::write_file(core::config()->characters_file, "not json");
    const std::string report = problem_report_text();
    EXPECT_NE(report.find("Characters: 0 on 0 accounts, 0 need a new login\n"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("---\n(no log yet)\n")) << report;
}

TEST_F(ProblemReport, RemovedPilotsAreNotedFrontFirstOncePerId) {
    note_removed_pilot(1, "One");
    note_removed_pilot(2, "Two");
    // The list goes from 2, 1 to 1, 2: a known id moves to the front with its new name instead of
    // being listed twice.
    note_removed_pilot(1, "One Again");
    EXPECT_EQ(domain::read_removed_pilots(settings_get(kRemovedPilotsSetting)),
              (std::vector<domain::RemovedPilot>{{1, "One Again"}, {2, "Two"}}));
    // A stored value of the wrong shape is read as an empty list, so the next note replaces it.
    ASSERT_TRUE(settings_set(kRemovedPilotsSetting, boost::json::value("not a list")));
    note_removed_pilot(3, "Three");
    EXPECT_EQ(domain::read_removed_pilots(settings_get(kRemovedPilotsSetting)),
              (std::vector<domain::RemovedPilot>{{3, "Three"}}));
}

TEST(EveApplicationText, OwnBuiltInOrNotSet) {
    struct Case {
        std::string_view configured, built_in, want;
    };
    // Both values are compared without their end blanks: " abc\t" equals "abc" and is "built in".
    // A blank configured value falls back to the built-in one, or to "not set" when that is empty
    // too.
    const Case cases[] = {
        {"", "abc", "built in"},   {" abc\t", "abc", "built in"}, {"abc", " abc ", "built in"},
        {"xyz", "abc", "own"},     {"xyz", "", "own"},            {"", "", "not set"},
        {"   ", "", "not set"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eve_application_text(c.configured, c.built_in), c.want) << c.configured << "|" << c.built_in;
}

}  // namespace
}  // namespace vantrel::app
