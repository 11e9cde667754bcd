/*
 * Checks the arithmetic behind a planetary colony's layout: diagram geometry, tier labels, fill
 * percentages, launchpad days, export tax and the inputs that limit a factory. The tests share no
 * state, so they can run in any order. Inside the first one, the computed sizes are passed on to
 * place the items of a column.
 */
#include "domain/planetary/pi_layout_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vantrel::domain {
namespace {

TEST(PiDiagramSizes, FollowTheColumnsAndRows) {
    // Two extractors and one P1 column: the colony of the layout example.
    const DiagramSizes s = diagram_sizes(1, 2, 1);
    EXPECT_EQ(s.width, 490);
    EXPECT_EQ(s.height, 254);
    EXPECT_EQ(s.middle, 122);
    // Two items sit 62 apart, at 86 and 148; a single one lands halfway between them, at 117.
    EXPECT_EQ(diagram_item_y(s, 2, 0), 86);
    EXPECT_EQ(diagram_item_y(s, 2, 1), 148);
    EXPECT_EQ(diagram_item_y(s, 1, 0), 117);
    // No column and no extractor still leaves one row.
    const DiagramSizes empty = diagram_sizes(0, 0, 0);
    EXPECT_EQ(empty.width, 340);
    EXPECT_EQ(empty.height, 192);
    EXPECT_EQ(empty.middle, 91);
}

TEST(PiDiagramSizes, TierLabels) {
    // Tiers outside 1 to 4, such as 0 and 7, fall back to the P3 label.
    const std::pair<unsigned, std::string_view> cases[] = {
        {1, "Basic (P1)"}, {2, "Advanced (P2)"}, {3, "Advanced (P3)"}, {4, "High-tech (P4)"}, {0, "Advanced (P3)"}, {7, "Advanced (P3)"}};
    for (const auto& [tier, want] : cases) EXPECT_EQ(diagram_tier_label(tier), want) << tier;
}

TEST(PiFitBars, StayWithinTheBar) {
    struct Case { double used, available, want; };
    // Overfull clamps to 100, negative use to 0, and zero capacity gives 0 even with 500 used.
    const Case cases[] = {
        {5000, 10000, 50}, {11000, 10000, 100}, {0, 0, 0}, {500, 0, 0}, {-5, 100, 0}, {NAN, 100, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(fit_percent(c.used, c.available), c.want) << c.used << " of " << c.available;
}

TEST(PiLaunchpad, DaysOfStockWithAFloorOnTheVolume) {
    // The results fit 10000 divided by the product of the arguments, with that product held at
    // 0.001 or more: 10000 / 0.001 = 10000000, and 10000 / (50 * 2) = 100.
    EXPECT_EQ(launchpad_days(0, 1.5), 10000000);
    EXPECT_EQ(launchpad_days(100, 0), 10000000);
    EXPECT_EQ(launchpad_days(50, 2), 100);
}

TEST(PiFeederTax, OfficeRateAndTheHighSecPart) {
    // From security 0.45 up, a part that shrinks with the level is added to the office rate: 0.1
    // at level 0, 0.05 at level 5. Level 7 counts as 5. At 0.44 the office rate stands alone.
    struct Case { double security; int64_t level; double want; };
    // 10 P2 a day at a 10% office.
    const Case cases[] = {
        {0.45, 5, 10 * 7200 * 0.15}, {0.45, 7, 10 * 7200 * 0.15}, {0.45, 0, 10 * 7200 * 0.2},
        {0.44, 5, 10 * 7200 * 0.1},  {0.04, 5, 10 * 7200 * 0.1},  {0.04, 0, 10 * 7200 * 0.1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(feeder_export_tax(10, 0.1, c.security, c.level), c.want, 1e-6) << c.security << " L" << c.level;
    // A negative office rate counts as none.
    EXPECT_NEAR(feeder_export_tax(10, -0.2, 0.9, 5), 10 * 7200 * 0.05, 1e-6);
}

TEST(PiFeederTax, LevelOfPilotsWhoCanPlant) {
    EXPECT_EQ(best_customs_level(std::vector<PilotSkills>{}), 0);
    // The pilot whose first number is 0 is passed over, so the result is 2 and not 5.
    EXPECT_EQ(best_customs_level(std::vector<PilotSkills>{{0, 1, 5}, {3, 4, 2}}), 2);
    EXPECT_EQ(best_customs_level(std::vector<PilotSkills>{{0, 1, 5}}), 0);
    EXPECT_EQ(best_customs_level(std::vector<PilotSkills>{{1, 2, 4}, {5, 6, 3}}), 4);
}

TEST(PiFactoryLimits, WhichInputsHoldItBack) {
    // Input 10 has 0.001 to spare and still counts as limiting; input 11, with 0.5 to spare, does
    // not, even when it is the sole input.
    const std::vector<InputFlow> flows = {{10, 2.0, 2.001}, {11, 2.0, 2.5}, {12, 1.0, 1.0}};
    EXPECT_EQ(limiting_inputs(flows), (std::vector<int64_t>{10, 12}));
    EXPECT_EQ(limiting_inputs(std::span(flows).subspan(1, 1)), std::vector<int64_t>{});
    // An excess of 0.00001 counts as held back, while 0.0000005 is within the tolerance.
    EXPECT_TRUE(factory_held_back(10.00001, 10));
    EXPECT_FALSE(factory_held_back(10.0000005, 10));
    EXPECT_TRUE(input_covered({1, 2.0, 2.0 - 1e-10}));
    EXPECT_FALSE(input_covered({1, 2.0, 1.99}));
}

}  // namespace
}  // namespace vantrel::domain
