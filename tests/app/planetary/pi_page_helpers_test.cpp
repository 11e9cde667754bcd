/*
 * Checks small helpers for the planetary pages: which names count as chain systems, which scanned
 * candidates belong to one pilot and planet, and how labels and count cells read. The inputs are
 * plain values and one report fixture that the second test fills with candidates.
 */
#include "app/planetary/pi_page_helpers.hpp"

#include "domain/planetary/pi_plan_rules.hpp"
#include "tests/support/pi_report_fixture.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

TEST(IsChainSystem, LowerCasesOverUnicodeWithoutTrimming) {
    PiSettings settings;
    settings.factory_systems = {"jita", "ödön"};
    struct Case { std::string name; bool want; };
    // The listed names are already lower case, so the looked-up name must be folded, Ö included.
    // The leading space in " Jita" is kept, so that name doesn't match.
    const Case cases[] = {{"Jita", false}, {"JITA", false}, {"Amarr", true}, {" Jita", true}, {"ÖDÖN", false}};
    for (const auto& c : cases) EXPECT_EQ(is_chain_system(settings, c.name), c.want) << c.name;
}

TEST(PlanCandidatesFor, ThePilotsKeyAndThePlanetsOptionsInOrder) {
    PiReport report = test::pi_fixture_report();
    ChainCandidate best;
    best.option.type_id = test::kWater;
    best.option.units_a_day = 1200;
    best.option.isk_a_day = 900'000;
    best.customs_tax = 100'000;
    best.option.figures.layout.factories = {{test::kWaterSchematic, 5}};
    best.option.figures.layout.extractors = {{test::kAqueous, 12}};
    ChainCandidate next = best;
    next.option.type_id = test::kBacteria;
    next.option.isk_a_day = 500'000;
    // Candidates are filed under a text key for the pilot plus the planet, while callers pass the
    // pilot's id, so the lookup has to get from one to the other.
    report.plan_candidates[{"5", test::kJitaII}] = {best, next};
    report.plan_candidates[{"4", test::kJitaI}] = {next};

    const auto got = plan_candidates_for(report, test::kAva, test::kJitaII);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (domain::PlanCandidate{{{{test::kWaterSchematic, 5}}, {{test::kAqueous, 12}}, test::kAva,
                                              test::kJitaII, test::kWater, 1200, false},
                                             800'000}));
    EXPECT_EQ(got[1].row.product, test::kBacteria);
    // The daily value is net of customs tax: 500,000 - 100,000 = 400,000.
    EXPECT_EQ(got[1].value_a_day, 400'000);
    EXPECT_TRUE(plan_candidates_for(report, 77, test::kJitaII).empty());             // not in the scan
    EXPECT_TRUE(plan_candidates_for(report, test::kAva, test::kJitaI).empty());      // another pilot's key
    EXPECT_EQ(plan_candidates_for(report, test::kBo, test::kJitaI).size(), 1u);
}

TEST(PageLabels, NamedLineLabelAndCountCell) {
    EXPECT_EQ(domain::named_line_label(true, "Ava", "Bacteria"), "Ava Bacteria");
    EXPECT_EQ(domain::named_line_label(false, "Ava", "Bacteria"), "Bacteria");
    EXPECT_EQ(domain::named_line_label(true, "Ava", ""), "");
    // A count of zero drops the whole cell, label included.
    EXPECT_EQ(count_cell("good", 0, "Water"), "");
    EXPECT_EQ(count_cell("good", 3, "Water <P1> & co"), "<b class=\"good\">3</b> Water &lt;P1&gt; &amp; co");
}

}  // namespace
}  // namespace vantrel::app
