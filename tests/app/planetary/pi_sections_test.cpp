/*
 * Feeds hand-built state to the page sections for extractor restarts and plan checks, then
 * compares the returned HTML with exact strings. tbody_of and sub_of cut the table body and the
 * headline out of a section, so a test can check either part alone. Expected times and ages are
 * worked out from kNow, the moment the fixtures give their fake clock. The last tests leave the
 * HTML aside: one checks the sentence for each finding, the other the records that
 * pi_check_colonies builds from a report and the saved colonies.
 */
#include "app/planetary/pi_sections.hpp"

#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_read.hpp"
#include "domain/planetary/colony_rules.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/pi_report_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

constexpr double kNow = 1'700'000'000;   // Tue 2023-11-14 22:13:20 UTC

// Returns what stands between the first opening and the first closing tbody tag. A section without
// a table gives a marker text that matches no expected rows, so the comparison fails readably and
// substr is never handed npos.
std::string tbody_of(const std::string& section) {
    const size_t a = section.find("<tbody>");
    const size_t b = section.find("</tbody>");
    if (a == std::string::npos || b == std::string::npos) return "(no table)";
    // 7 is the length of the opening tag, so the result starts at the first row.
    return section.substr(a + 7, b - a - 7);
}

// Same method for the headline. The end is found by the span's closing tag directly followed by
// the summary's, because the headline may hold spans of its own that close earlier.
std::string sub_of(const std::string& section) {
    const size_t a = section.find("<span class=\"sub\">");
    const size_t b = section.find("</span></summary>");
    if (a == std::string::npos || b == std::string::npos) return "(no headline)";
    return section.substr(a + 18, b - a - 18);
}

// The six-day window is closed at both ends and applies to past and future alike: 518,400 s is 6 *
// 86,400 and still gives a weekday, while one second more gives the date.
TEST(FormatEveTime, WeekdayWithinSixDaysElseTheDate) {
    struct Case { double t, now; std::string want; };
    // In the cases before 1970, -259,260 is three days and one minute before the epoch, a Thursday
    // midnight. Rounding down lands on Sunday at 23:59; rounding toward zero would give Monday and
    // a negative time of day.
    const Case cases[] = {
        {kNow, kNow, "Tue 22:13"},
        {kNow + 518'400, kNow, "Mon 22:13"},
        {kNow + 518'401, kNow, "2023-11-20 22:13"},
        {kNow - 518'400, kNow, "Wed 22:13"},
        {kNow - 518'401, kNow, "2023-11-08 22:13"},
        {kNow + 5 * 86'400, kNow, "Sun 22:13"},
        // Before 1970 the days round down and the time of day stays positive.
        {-1, 0, "Wed 23:59"},
        {-259'260, 0, "Sun 23:59"},
        {-1, kNow, "1969-12-31 23:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_eve_time(c.t, c.now), c.want) << c.t << " at " << c.now;
}

// Each test gets a new home and a clock set to kNow. The sections take no time argument, so the
// ages in the expected texts hold only while this clock is in place.
class RestartSection : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakePageClock clock{kNow};
};

// Both limits are inclusive: a stop exactly at now is past due, and a stop exactly one lead away
// is due. A minute beyond the lead the colony counts as running.
TEST_F(RestartSection, RowsByStopTimeAgainstNowAndTheLead) {
    // In seconds, to match the 6 hours handed to restart_section below. From kNow it reaches Wed
    // 04:13:20.
    constexpr double kLead = 6 * 3600;
    struct Case { std::optional<double> first, last; uint64_t extractors; std::string want; };
    // The last stop is printed only if it comes more than 60 s after the first. With the first at
    // 04:14:20, a last stop at 04:15:20 is left out although its minute differs, and one at
    // 04:15:21 is shown. With no stop times, the extractor count decides between a missing program
    // and a factory planet.
    const Case cases[] = {
        {kNow, std::nullopt, 2,
         "<tr class=\"pi-stop\"><td>Ava</td><td>Jita I</td><td class=\"num\">2</td><td class=\"nowrap\">Tue 22:13</td>"
         "<td><b class=\"bad\">Past due</b> <span class=\"small\">all extractors stopped 0 min ago</span></td></tr>"},
        {kNow - 3600, kNow + 600, 2,
         "<tr class=\"pi-stop\"><td>Ava</td><td>Jita I</td><td class=\"num\">2</td><td class=\"nowrap\">Tue 21:13 "
         "<span class=\"muted small\">(last Tue 22:23)</span></td><td><b class=\"bad\">Past due</b> <span "
         "class=\"small\">an extractor stopped 1 h ago</span></td></tr>"},
        {kNow + kLead, std::nullopt, 1,
         "<tr class=\"pi-due\"><td>Ava</td><td>Jita I</td><td class=\"num\">1</td><td class=\"nowrap\">Wed 04:13</td>"
         "<td><b class=\"warnc\">Due</b> <span class=\"small\">stops in 6 h</span></td></tr>"},
        {kNow + kLead + 60, kNow + kLead + 120, 1,
         "<tr class=\"\"><td>Ava</td><td>Jita I</td><td class=\"num\">1</td><td class=\"nowrap\">Wed 04:14</td><td><span "
         "class=\"good\">Running</span> <span class=\"muted small\">6 h 1 min left</span></td></tr>"},
        {kNow + kLead + 60, kNow + kLead + 121, 1,
         "<tr class=\"\"><td>Ava</td><td>Jita I</td><td class=\"num\">1</td><td class=\"nowrap\">Wed 04:14 <span "
         "class=\"muted small\">(last Wed 04:15)</span></td><td><span class=\"good\">Running</span> <span class=\"muted "
         "small\">6 h 1 min left</span></td></tr>"},
        {std::nullopt, std::nullopt, 3,
         "<tr class=\"\"><td>Ava</td><td>Jita I</td><td class=\"num\">3</td><td class=\"nowrap\">-</td><td><span "
         "class=\"muted\">No extractor program</span></td></tr>"},
        {std::nullopt, std::nullopt, 0,
         "<tr class=\"\"><td>Ava</td><td>Jita I</td><td class=\"num\">0</td><td class=\"nowrap\">-</td><td><span "
         "class=\"muted\">Factory planet: no extractors</span></td></tr>"},
    };
    // A new state for each case keeps the table at one row, so the whole body can be compared. The
    // label is the first stop, or -1 for the two cases that have none.
    for (const auto& c : cases) {
        RestartState state;
        state.colonies.push_back({1, "Ava", 101, "Jita I", c.extractors, c.first, c.last});
        EXPECT_EQ(tbody_of(restart_section(state, 6, std::nullopt)), c.want) << c.first.value_or(-1);
    }
}

// With a lead of 6 hours the three colonies fall into three classes: stopped a minute ago is past
// due, stopping in 1 hour is due, and stopping in 24 hours is neither and adds nothing to the
// headline.
TEST_F(RestartSection, HeadlineCountsTheViewsSystemOnly) {
    RestartState state;
    state.read_at = kNow - 1800;
    state.colonies = {{1, "Ava", 101, "Jita I", 2, kNow - 60, std::nullopt},
                      {1, "Ava", 102, "Jita II", 2, kNow + 3600, std::nullopt},
                      {2, "Bo", 201, "Amarr III", 2, kNow + 86'400, std::nullopt}};
    EXPECT_EQ(sub_of(restart_section(state, 6, std::nullopt)),
              "<b class=\"bad\">1 past due</b> · <b class=\"warnc\">1 due</b> · read 30 min ago, every hour");
    // Another system's entries make "all running", though none of them is listed.
    const std::string amarr = restart_section(state, 6, std::string("amarr"));
    // Both flagged colonies are on Jita planets, so neither count may show up in this view.
    EXPECT_EQ(sub_of(amarr), "<span class=\"good\">all running</span> · read 30 min ago, every hour");
    const std::string dodixie = restart_section(state, 6, std::string("Dodixie"));
    EXPECT_EQ(sub_of(dodixie), "<span class=\"good\">all running</span> · read 30 min ago, every hour");
    // The headline speaks of running colonies while the table has only its placeholder row. The
    // two are decided separately.
    EXPECT_EQ(tbody_of(dodixie), kNoColoniesReadRow);
    // A state that was never read must not claim that all is running. The part before the
    // separator stays empty.
    EXPECT_EQ(sub_of(restart_section(RestartState{}, 6, std::nullopt)), " · not read yet");
}

// Follows the lead from the stored JSON through its limits to the value attribute of the form
// field.
TEST_F(RestartSection, LeadHoursFromTheSettingInShortestForm) {
    struct Case { std::string stored; std::string want; };
    // Zero, negative, non-numeric and absent values become 6, and 100 is cut to 72. There is no
    // such lower limit: 0.25 is shown as stored although the field's own min is 0.5. Whole numbers
    // print without a decimal point.
    const Case cases[] = {
        {R"({"restart_lead_hours":100})", "72"}, {R"({"restart_lead_hours":0})", "6"},
        {R"({"restart_lead_hours":-2})", "6"},   {R"({"restart_lead_hours":0.25})", "0.25"},
        {R"({"restart_lead_hours":1.5})", "1.5"}, {R"({"restart_lead_hours":"8"})", "6"},
        {R"({})", "6"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(settings_set(kPiSettingsKey, *parse_json(c.stored)));
        // restart_lead_seconds returns seconds and the section wants hours, hence the division.
        // The limits are checked on the result of both calls together.
        const double hours = domain::restart_lead_seconds(stored_restart_lead_hours()) / 3600;
        const std::string section = restart_section(RestartState{}, hours, std::nullopt);
        // Searching for the name, value and min attributes as one run ties the value to this
        // field, and the closing quote keeps "6" from matching a longer number.
        EXPECT_NE(section.find("name=\"lead_hours\" value=\"" + c.want + "\" min=\"0.5\""), std::string::npos)
            << c.stored;
    }
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

class PlanCheckSection : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakePageClock clock{kNow};
};

// Covers a colony that falls short, a colony with the wrong product and a pilot who has built
// nothing. The last gets one summary row in place of a row per planned colony.
TEST_F(PlanCheckSection, RowsGroupsAndNotStartedPilots) {
    const PiReport report = test::pi_fixture_report();
    const std::string all = plan_check_section(report, test::pi_fixture_colonies(kNow - 1800), std::nullopt);
    // Only Ava's two rows count as wrong. Bo's row for a pilot not yet started is in the table but
    // not in the headline.
    EXPECT_EQ(sub_of(all), "<b class=\"bad\">2 set up wrong</b> · read 30 min ago, every hour");
    // The schematic's name comes from the static data and is escaped with its sentence.
    EXPECT_EQ(tbody_of(all),
              "<tr><td>Ava</td><td>Jita I</td><td>Bacteria 1,000/day</td><td>Bacteria 800/day</td><td class=\"bad\">3 "
              "of 4 Bacteria &lt;R&amp;D&gt; factories<br>making 80% of the plan</td></tr>"
              "<tr><td>Ava</td><td>Jita II</td><td>Water 1,000/day</td><td>Bacteria 900/day</td><td class=\"bad\">set "
              "up for Bacteria, plan is Water</td></tr>"
              "<tr><td>Bo</td><td colspan=\"3\" class=\"muted\">2 planned colonies, none built yet</td><td "
              "class=\"muted\">not started</td></tr>");

    // The system name matches in any letter case. Of Bo's two planned colonies one is on an Amarr
    // planet, so the count drops to 1 and the wording turns singular.
    const std::string amarr = plan_check_section(report, test::pi_fixture_colonies(kNow - 1800), std::string("AMARR"));
    // A pilot yet to start adds no part of its own.
    EXPECT_EQ(sub_of(amarr), "<span class=\"good\">every colony is set up right</span> · read 30 min ago, every hour");
    EXPECT_EQ(tbody_of(amarr),
              "<tr><td>Bo</td><td colspan=\"3\" class=\"muted\">1 planned colony, none built yet</td><td "
              "class=\"muted\">not started</td></tr>");
}

// The same saved state is checked twice. While Bo has no colony on the report's planets he gets a
// summary row; after one is added, his planned colonies become rows of their own.
TEST_F(PlanCheckSection, FreeSlotsOfABuildingPilotAreRowsOfTheirOwnGroup) {
    PiReport report = test::pi_fixture_report();
    CheckState saved = test::pi_fixture_colonies(kNow - 60);
    // Ava's two colonies as planned; Bo now has one on Jita I, which the plan gives Ava.
    saved.colonies[0].factories = {{test::kBacteriaSchematic, 4}};
    // Equal to the planned 1,000 a day. With the four factories set above, Ava's first colony has
    // nothing left to report.
    saved.colonies[0].per_day = 1000;
    // The initializer runs pilot, planet, product, units per day, factories by schematic,
    // extractor heads by material, running. It swaps the Bacteria colony for the planned Water
    // one.
    saved.colonies[1] = {test::kAva, test::kJitaII, test::kWater, 1000, {{test::kWaterSchematic, 4}},
                         {{test::kAqueous, 10}}, true};
    saved.colonies.push_back({test::kBo, 999, test::kBacteria, 10, {}, {}, true});   // not on the report's planets
    // Ava's rows are gone because both her colonies now match the plan, and Bo still counts as
    // having built none.
    EXPECT_EQ(tbody_of(plan_check_section(report, saved, std::nullopt)),
              "<tr><td>Bo</td><td colspan=\"3\" class=\"muted\">2 planned colonies, none built yet</td><td "
              "class=\"muted\">not started</td></tr>");
    saved.colonies.push_back({test::kBo, test::kJitaI, test::kBacteria, 1000, {{test::kBacteriaSchematic, 4}},
                              {{test::kMicroorganisms, 10}}, true});
    // A limit of 3 with one colony counted leaves two free slots, enough for both of Bo's planned
    // colonies.
    report.pilots[1].colony_limit = 3;
    const std::string section = plan_check_section(report, saved, std::nullopt);
    // The built colony comes first with no plan beside it, then the free slots with no current
    // product. All three rows are muted.
    EXPECT_EQ(tbody_of(section),
              "<tr><td>Bo</td><td>Jita I</td><td>-</td><td>Bacteria 1,000/day</td><td class=\"muted\">nothing here "
              "makes a profit on its own</td></tr>"
              "<tr><td>Bo</td><td>Jita II</td><td>Water 900/day</td><td>-</td><td class=\"muted\">free colony slot: the "
              "plan puts it here</td></tr>"
              "<tr><td>Bo</td><td>Amarr III</td><td>Bacteria 800/day</td><td>-</td><td class=\"muted\">free colony "
              "slot: the plan puts it here</td></tr>");
    // One unplanned colony and two free slots make 3. Such rows are not counted as wrong, yet they
    // also keep the headline from saying that every colony is right.
    EXPECT_EQ(sub_of(section), "3 other · read 1 min ago, every hour");
}

// Neither state holds a colony, so read_at alone separates "not read yet" from "every colony is
// set up right".
TEST_F(PlanCheckSection, NothingToFlagAndNotReadYet) {
    PiReport report = test::pi_fixture_report();
    // Without this the fixture's planned colonies would put Bo's summary row into the table.
    report.planned_colonies.clear();
    const std::string section = plan_check_section(report, CheckState{}, std::nullopt);
    EXPECT_EQ(tbody_of(section), kNothingToFlagRow);
    EXPECT_EQ(sub_of(section), "not read yet");
    CheckState read;
    read.read_at = kNow - 7200;
    EXPECT_EQ(sub_of(plan_check_section(report, read, std::nullopt)),
              "<span class=\"good\">every colony is set up right</span> · read 2 h ago, every hour");
}

// Covers the wording apart from the tables. The report supplies the names; an id it has no name
// for, such as 77 or 555, is printed as a number.
TEST_F(PlanCheckSection, FindingSentences) {
    using domain::FindingKind;
    const PiReport report = test::pi_fixture_report();
    struct Case { domain::CheckFinding f; std::string want; };
    // After the kind come two ids, the planned count, the present count, the share of the plan and
    // the gain per day. {4, 2} therefore reads "2 of 4", 0.899 rounds to 90%, and 1,234,567
    // shortens to 1.23M.
    const Case cases[] = {
        {{FindingKind::NothingMade, 0, test::kWater}, "makes nothing, plan is Water"},
        {{FindingKind::OtherProduct, test::kBacteria, 77}, "set up for Bacteria, plan is 77"},
        {{FindingKind::FewerFactories, 555, 0, 4, 2}, "2 of 4 555 factories"},
        {{FindingKind::FewerHeads, test::kAqueous, 0, 10, 6}, "6 of 10 heads on Aqueous Liquids"},
        {{FindingKind::SurplusExtraction, test::kAqueous}, "extracts Aqueous Liquids that no factory uses"},
        {{FindingKind::MissingExtraction, test::kMicroorganisms}, "factories need Microorganisms that nothing extracts"},
        {{FindingKind::BelowPlan, 0, 0, 0, 0, 0.899}, "making 90% of the plan"},
        {{FindingKind::BetterProduct, test::kWater, 0, 0, 0, 1'234'567}, "this planet could make Water instead: about 1.23M a day more"},
        {{FindingKind::NothingHere}, "nothing here makes a profit on its own"},
        {{FindingKind::FreeSlot}, "free colony slot: the plan puts it here"},
    };
    for (const auto& c : cases) EXPECT_EQ(pi_finding_text(c.f, report), c.want) << static_cast<int>(c.f.kind);
}

// One chain spreads over several planets: a record for the factory planet comes first, then one
// for each feeder that has both a layout and an extraction planet.
TEST(PiCheckColonies, FeedersTakeTheShorterListAndReadingsOnlyTheReportsPlanets) {
    PiReport report = test::pi_fixture_report();
    // Leaves the chain as the only source of planned records.
    report.planned_colonies.clear();
    PlannedChain chain;
    // Pilot and planets are given as positions in the report's lists, not as ids: here 1 is Bo,
    // planet 2 is Amarr III and planet 0 is Jita I.
    chain.pilot_index = 1;
    chain.factory_planet = 2;
    chain.extraction_planets = {0, 1};
    chain.value.plan.product = 9000;
    chain.value.plan.factory.factories = {{300, 6}};
    chain.value.units_per_day = 48;
    FeederRow feeder;
    feeder.product = test::kBacteria;
    // The layout's rate is per hour while records count per day, so the feeder's record below
    // expects 10 * 24 = 240. The chain's own 48 is already a daily figure and is taken unchanged.
    feeder.layout.rate = 10;
    feeder.layout.factories = {{test::kBacteriaSchematic, 4}};
    feeder.layout.extractors = {{test::kMicroorganisms, 10}};
    chain.feeders = {feeder};   // one feeder for two planets: one row
    report.planned_chains = {chain};
    CheckState saved;
    saved.colonies = {{test::kBo, 999, 9000, 48, {{300, 6}}, {}, true}};   // elsewhere: not a reading
    const auto records = pi_check_colonies(report, saved);
    // Two extraction planets and one feeder give one feeder record, so Jita II gets none. The
    // check is fatal because the lines below index both records.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].reference,
              (domain::PlanRow{{{300, 6}}, {}, test::kBo, test::kAmarrIII, 9000, 48, true}));
    EXPECT_EQ(records[1].reference,
              (domain::PlanRow{{{test::kBacteriaSchematic, 4}}, {{test::kMicroorganisms, 10}}, test::kBo, test::kJitaI,
                               test::kBacteria, 240, true}));
}

}  // namespace
}  // namespace vantrel::app
