/*
 * Checks the planetary part of the home page: how many colonies need a restart, how many have
 * already stopped, the notice built from the two, and the age of the last scan. Colonies reach
 * pi_summary() through the saved restart state and the lead time through the settings, both
 * measured against a fake clock. Reports travel through the shared views map instead, which
 * outlives a single test, so the fixture resets it before and after.
 */
#include "app/planetary/pi_summary.hpp"

#include "app/pagekit/home_summaries.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_read.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

constexpr double kNow = 1'700'000'000;

class PiSummaryCard : public ::testing::Test {
protected:
    void SetUp() override { reset_pi_views_for_tests(); }
    void TearDown() override {
        // An empty reader replaces the one a test may have installed, so it can't answer for a
        // later test.
        set_scan_finished_reader(ScanAge::Planets, {});
        reset_pi_views_for_tests();
    }
    static void colonies(std::vector<Colony> list) {
        RestartState state;
        state.colonies = std::move(list);
        pi_restart_state_save(state);
    }
    test::TempHome home;
    test::FakePageClock clock{kNow};
};

// Times are seconds from kNow. Under the default lead a colony ending in 2 h is due and one ending
// in 7 h is not; a lead of 8 h takes in both. Stopped colonies are counted apart from due ones,
// and the notice adds them: 1 + 1 gives "Restart 2 colonies".
TEST_F(PiSummaryCard, CountsAndTheNotice) {
    const Colony ava_stopped{1, "Ava", 101, "Jita I", 2, kNow - 3600, std::nullopt};
    const Colony ava_due{1, "Ava", 102, "Jita II", 2, kNow + 7200, std::nullopt};
    const Colony bo_soon{2, "Bo", 201, "Amarr III", 2, kNow + 1800, std::nullopt};
    const Colony bo_later{2, "Bo", 202, "Amarr IV", 2, kNow + 7 * 3600, std::nullopt};
    // With no end time a colony adds to the total alone, not to due or stopped.
    const Colony no_stop{2, "Bo", 203, "Amarr V", 0, std::nullopt, std::nullopt};
    struct Case {
        std::string name;
        std::vector<Colony> list;
        std::string pi;
        uint64_t due, stopped;
        std::optional<PiNotice> notice;
    };
    const std::vector<Case> cases = {
        {"no restart state", {}, "{}", 0, 0, std::nullopt},
        {"one stopped, one due", {ava_due, ava_stopped, no_stop}, "{}", 1, 1,
         PiNotice{"Restart 2 colonies", "1 stopped · Ava"}},
        {"one in 30 min", {bo_soon, no_stop}, "{}", 1, 0, PiNotice{"Restart 1 colony", "first ends in 30 min · Bo"}},
        {"7 h ahead, default lead", {bo_later}, "{}", 0, 0, std::nullopt},
        {"7 h ahead, 8 h lead", {bo_later, ava_due}, R"({"restart_lead_hours":8})", 2, 0,
         PiNotice{"Restart 2 colonies", "first ends in 2 h · Ava, Bo"}},
    };
    for (const auto& c : cases) {
        colonies(c.list);
        ASSERT_TRUE(settings_set(kPiSettingsKey, *parse_json(c.pi)));
        const PiSummary got = pi_summary();
        PiSummary want;
        want.colonies = c.list.size();
        want.due = c.due;
        want.stopped = c.stopped;
        want.notice = c.notice;
        EXPECT_EQ(got, want) << c.name;
    }
}

// The lead is capped at 72 h: the colony ending exactly then still counts, the one 60 seconds
// later does not.
TEST_F(PiSummaryCard, LeadOfTwoHundredHoursWarnsSeventyTwoAhead) {
    colonies({{1, "Ava", 101, "Jita I", 2, kNow + 72 * 3600, std::nullopt},
              {1, "Ava", 102, "Jita II", 2, kNow + 72 * 3600 + 60, std::nullopt}});
    ASSERT_TRUE(settings_set(kPiSettingsKey, *parse_json(R"({"restart_lead_hours":200})")));
    EXPECT_EQ(pi_summary().due, 1u);
}

TEST_F(PiSummaryCard, TheAllSystemsReportFillsThePlanetsScanAge) {
    install_pi_summary();
    EXPECT_EQ(render_home_summaries(), "");
    PiReport report;
    report.scanned_at = kNow - 300;
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().views["jita"] = std::make_shared<const PiReport>(report);
    }
    EXPECT_FALSE(pi_summary().has_report);   // one system's report is not the card's
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().views[""] = std::make_shared<const PiReport>(report);
    }
    const PiSummary got = pi_summary();
    EXPECT_TRUE(got.has_report);
    EXPECT_EQ(got.scanned_at, kNow - 300);
    EXPECT_EQ(render_home_summaries(), "Planets 5 min ago");
}

}  // namespace
}  // namespace vantrel::app
