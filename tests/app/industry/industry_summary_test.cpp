/*
 * Checks how a finished scan is reduced to the industry summary: the best idea to build, and the
 * manufacturing slots the pilots have and use. The first tests pass handmade scans straight to
 * summarize_industry_scan, with no worker or state involved. The last one runs a scan through the
 * industry worker and reads it back through industry_summary(), the home summaries and the
 * rendered page.
 */
#include "app/industry/industry_summary.hpp"

#include "app/industry/industry_page.hpp"
#include "app/industry/industry_routes.hpp"
#include "app/industry/make_tab.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/server/workers.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kIndustry = 3380, kMass = 3387, kAdvanced = 24625;
constexpr int64_t kStation = 60003760;
constexpr double kNow = 1'767'225'600;

MakeIdea idea(int64_t id, std::string name, double isk_per_day) {
    MakeIdea i;
    i.product_type_id = id;
    i.name = std::move(name);
    i.units_per_run = 100;
    i.batch_units = 100;
    // At 100 units a run, 250 a day takes three whole runs, which is the 300 in the expected
    // title.
    i.units_per_day = 250;
    // Gives the 40% margin in the expected detail: (1000 - 600) / 1000.
    i.revenue = 1000;
    i.material_cost = 600;
    i.hub_daily_units = 1234;
    i.isk_per_day = isk_per_day;
    i.builders = {"Al", "Bo"};
    i.owned_blueprints = {{.owner = "Al", .runs = 2}};   // the copy does not cap the summary's quantity
    i.copy_units = 200;
    return i;
}

ScanPilot pilot(std::string name, int64_t industry, int64_t mass, int64_t advanced, int32_t running) {
    ScanPilot p;
    p.name = std::move(name);
    // A negative industry level leaves the skill list empty, which differs from having the skill
    // at level 0.
    if (industry >= 0) p.skills = {{kIndustry, industry}, {kMass, mass}, {kAdvanced, advanced}};
    p.running_mfg_jobs = running;
    return p;
}

IndustryScan scan_of(std::vector<MakeIdea> ideas, std::vector<ScanPilot> pilots) {
    IndustryScan scan;
    scan.ideas = std::move(ideas);
    scan.pilots = std::move(pilots);
    scan.sell_hub.name = "Jita";
    scan.build_station = kStation;
    scan.names = {{kStation, "Home"}};
    // Ties the skill names to the ids that pilot() fills in, so the two must use the same
    // constants.
    scan.skill_index = {{"Industry", kIndustry}, {"Mass Production", kMass}, {"Advanced Mass Production", kAdvanced}};
    scan.scanned_at = kNow - 60;
    return scan;
}

TEST(IndustrySummary, BestMoveIsTheLaterOfEqualScores) {
    // The first two differ only in id and name, so their scores tie at 5e6 and the order in the
    // list decides.
    const IndustryScan scan = scan_of({idea(1, "First", 5e6), idea(2, "Second", 5e6), idea(3, "Less", 1e6)}, {});
    const IndustrySummary s = summarize_industry_scan(scan, {}, {}, {});
    ASSERT_TRUE(s.best);
    // Al is the first of the two builders, 1,234 is the hub's daily units, and Home is the name
    // the scan holds for its build station.
    EXPECT_EQ(*s.best, (SummaryLine{.value = 5e6,
                                    .title = "Build 300 × Second",
                                    .detail = "Al · margin 40% · Jita 1,234/day",
                                    .place = "Home",
                                    .link = "/industry?tab=ideas&type_id=2",
                                    .group = "Industry",
                                    .flag = true}));
    EXPECT_EQ(s.scanned_at, kNow - 60);
}

TEST(IndustrySummary, NoPassingIdeaStillCountsSlots) {
    MakeIdea poor = idea(1, "Poor", 5e6);
    // Differs from a passing idea only in its hub sales, 1 a day against 1234, so that alone rules
    // it out.
    poor.hub_daily_units = 1;
    const IndustryScan scan = scan_of({poor}, {pilot("Al", 1, 5, 0, 7), pilot("Bo", 1, 1, 1, 1)});
    const IndustrySummary s = summarize_industry_scan(scan, {}, {}, {});
    EXPECT_FALSE(s.best);
    // Slots are the sum of the three skill levels: Al has 1 + 5 + 0 = 6 and Bo has 1 + 1 + 1 = 3.
    // Al's 7 jobs count as 6, and Bo's 1 makes 7 busy.
    EXPECT_EQ(s.slots, 9);
    EXPECT_EQ(s.busy, 7) << "7 running in 6 slots count 6";
    EXPECT_TRUE(s.has_slots);
}

TEST(IndustrySummary, CountsOnlyPilotsWithIndustryOutsideTheSkipList) {
    // Zero gets no slots although its other two skills are at 5. Only Neg counts, with 1 slot, and
    // its -2 running jobs are taken as 0.
    const IndustryScan scan =
        scan_of({}, {pilot("NoSkills", -1, 0, 0, 3), pilot("Zero", 0, 5, 5, 3), pilot("Skip", 5, 5, 5, 3),
                     pilot("Neg", 1, 0, 0, -2)});
    SlotSettings slots;
    slots.skip = {"Skip"};
    const IndustrySummary s = summarize_industry_scan(scan, {}, slots, {});
    EXPECT_EQ(s.slots, 1);
    EXPECT_EQ(s.busy, 0);
    EXPECT_TRUE(s.has_slots);
    EXPECT_FALSE(summarize_industry_scan(scan_of({}, {}), {}, {}, {}).has_slots);
}

class IndustryScanned : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakePageClock clock{kNow};
    IndustryScanned() { reset_industry_state_for_tests(); }
    ~IndustryScanned() override {
        // Parts, scan work and the reader are held for the whole process, so they are emptied here
        // to leave nothing behind for later tests. The loop relies on Count being the last value,
        // with the others running up from 0.
        for (size_t i = 0; i < static_cast<size_t>(IndustryPart::Count); ++i)
            set_industry_part(static_cast<IndustryPart>(i), {});
        set_industry_scan_work({});
        set_scan_finished_reader(ScanAge::Industry, {});
        // Comes before the reset, since a scan still running could otherwise publish into the
        // fresh state.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_industry_state_for_tests();
    }
    static void scan(IndustryScan s) {
        // Replaces the scan work in place and keeps its own copy of the scan, so the worker's
        // thread does not depend on the caller's argument.
        set_industry_scan_work([s] { return std::expected<IndustryScan, std::string>(s); });
        ASSERT_TRUE(ensure_industry_worker().has_value());
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    }
};

TEST_F(IndustryScanned, SummaryAndIdeasTabReadTheLastScan) {
    Router router;
    ScreenTable screens;
    add_industry_routes(router, screens);
    const auto* entry = screens.find("industry");
    ASSERT_NE(entry, nullptr);
    // Before a scan has finished there is no summary, and the home page leaves the section out
    // instead of showing an empty one.
    EXPECT_FALSE(industry_summary());
    EXPECT_EQ(render_home_summaries().find("Industry"), std::string::npos);

    scan(scan_of({idea(1, "Hammer", 5e6)}, {pilot("Al", 1, 1, 0, 1)}));
    const auto summary = industry_summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->slots, 2);
    EXPECT_EQ(summary->busy, 1);
    EXPECT_NE(render_home_summaries().find("Industry"), std::string::npos) << render_home_summaries();

    const std::string page = entry->render(ScreenRequest{"industry", {}, {}, {{"tab", "make"}}});
    EXPECT_NE(page.find(R"(<section class="hero">)"), std::string::npos);
    EXPECT_NE(page.find(R"(<div class="kpis">)"), std::string::npos);
    size_t cards = 0;
    // Each search starts one past the last match, so no card is counted twice. The closing quote
    // in the pattern keeps the surrounding "kpis" element out of the count.
    for (size_t at = page.find(R"(<div class="kpi">)"); at != std::string::npos; at = page.find(R"(<div class="kpi">)", at + 1))
        ++cards;
    EXPECT_EQ(cards, 4u);
    EXPECT_NE(page.find(R"(id="make-list")"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
