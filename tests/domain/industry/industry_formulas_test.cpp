/*
 * Pins the numeric rules of the industry formulas, from job slots, job times and material use to
 * install cost, structure factors, reprocessing, ore skills and invention chance. Most tests are
 * tables of inputs and expected results run through a single formula. Many rows feed in levels out
 * of range, NaN, infinity or integer limits, because the formulas clamp such input instead of
 * rejecting it. Expected values are often written as a product of factors, which shows how the
 * result is put together.
 */
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(IndustryFormulas, JobSlotsClampEachSkill) {
    struct Case { int32_t a, b, want; };
    // The result is 1 plus both levels, with each level held to 0..5 first: -1 and 9 give 1 + 0 +
    // 5 = 6. Clamping has to come before the sum, or the integer limits in the fourth row would
    // not give 6.
    const Case cases[] = {{-1, 9, 6}, {5, 5, 11}, {0, 0, 1}, {kIntMin, kIntMax, 6}, {3, 2, 6}};
    for (const Case& c : cases) EXPECT_EQ(job_slots_from_skills(c.a, c.b), c.want) << c.a << ", " << c.b;
}

TEST(IndustryFormulas, ManufacturingTimeClampsLevels) {
    struct Case { int64_t base; int32_t te, industry, advanced; double want; };
    // TE is a percentage held to 0..20, and both skill levels are held to 0..5. At level 5 the
    // first skill takes off 20% and the second 15%; levels below zero take off nothing.
    const Case cases[] = {
        {3600, 25, 5, 5, 3600 * 0.8 * 0.8 * 0.85},   // 1958.4: TE counts as 20
        {3600, -3, -1, kIntMin, 3600},
        {3600, 10, 0, 0, 3240},
        {0, 20, 5, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(manufacturing_time(c.base, c.te, c.industry, c.advanced), c.want) << c.base << " TE " << c.te;
    // The first row's expected value is itself a product, so this compares the result with the
    // plain number as well.
    EXPECT_NEAR(manufacturing_time(3600, 25, 5, 5), 1958.4, 1e-9);
    EXPECT_TRUE(std::isfinite(manufacturing_time(kMax, 0, 0, 0)));
}

TEST(IndustryFormulas, MaterialAmountRoundsToCentsThenUpAndTakesOnePerRun) {
    struct Case { int64_t quantity, runs; int32_t me; double factor; int64_t want; };
    // Quantity times runs is scaled by ME and factor, rounded to cents, rounded up, and then
    // raised to the run count if it is lower. Rounding to cents first matters: 2.004 would
    // otherwise go up to 3. The run count also decides the third row, where 10 units at factor 0.5
    // give 5 and end at 10, and the row of 1 unit for kMax runs, where it cancels the ME saving.
    // An infinite factor counts as 1.
    const Case cases[] = {
        {1, 1, 10, 1, 1},            // 0.9 rounds up
        {1, 10, 10, 1, 10},          // 9 units, but every run takes one
        {1, 10, 0, 0.5, 10},
        {100, 1, 10, 0.9702, 88},    // 87.318 -> 87.32 -> 88
        {167, 1, 0, 0.012, 2},       // 2.004 -> 2.00 -> 2
        {1003, 1, 0, 0.002, 3},      // 2.006 -> 2.01 -> 3
        {100, 1, 99, 1, 90},         // ME counts as 10
        {100, 1, -5, 1, 100},        // and as 0
        {100, 2, 0, 7.5, 200},       // factor counts as 1
        {100, 2, 0, -1, 2},          // and as 0: still one unit a run
        {100, 3, 0, kNaN, 3},        // NaN scales to nothing
        {-5, 2, 0, 1, 2},
        {kMax, kMax, 0, 1, kMax},    // saturates instead of wrapping
        {1, kMax, 10, 1, kMax},
        {kMax, 1, 0, kInf, kMax},
        {kMax, -1, 0, 1, -1},        // negative runs: callers clamp them first
        {1, kMin, 0, 1, kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(material_amount(c.quantity, c.runs, c.me, c.factor), c.want)
            << c.quantity << " x " << c.runs << " ME " << c.me << " factor " << c.factor;
}

TEST(IndustryFormulas, JobMaterialCostNeedsEveryPriceAboveZero) {
    const std::vector<MaterialLine> two = {{34, 100}, {35, 10}};
    const PriceMap prices = {{34, 5.0}, {35, 20.0}};
    struct Case { std::vector<MaterialLine> materials; PriceMap prices; std::optional<double> want; };
    // One material without a usable price voids the whole cost, since a partial sum would look
    // like a cheap job. An empty material list is different: it costs 0.0, not nothing. The first
    // row is 450 + 180 = 630.
    const Case cases[] = {
        {two, prices, 90 * 5.0 + 9 * 20.0},   // ME 10: 90 and 9 units
        {{}, {}, 0.0},
        {two, {}, std::nullopt},
        {two, {{34, 5.0}}, std::nullopt},
        {two, {{34, 5.0}, {35, 0.0}}, std::nullopt},
        {two, {{34, 5.0}, {35, -1.0}}, std::nullopt},
        {two, {{34, 5.0}, {35, kNaN}}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(job_material_cost(cases[i].materials, 1, 10, 1.0, cases[i].prices), cases[i].want) << "case " << i;
    // Ten runs scale the amounts to 900 and 90 units. The sums are whole numbers a double holds
    // exactly, so plain equality works.
    EXPECT_EQ(job_material_cost(two, 10, 10, 1.0, prices), 900 * 5.0 + 90 * 20.0);
}

TEST(IndustryFormulas, ValueAndFeeAndStructureReduction) {
    // Unlike job_material_cost, this sum skips a line without a price: 100 * 4 + 10 * 6 = 460.
    const std::vector<MaterialLine> lines = {{34, 100}, {35, 10}, {36, 7}};
    EXPECT_DOUBLE_EQ(materials_value(lines, {{34, 4.0}, {35, 6.0}}), 460);   // 36 has no price
    EXPECT_DOUBLE_EQ(materials_value({}, {{34, 4.0}}), 0);

    // The reduction, held to 0..1, applies only to the 0.05 rate; a flat 4% and the last argument
    // are added untouched. Here that is 0.05 * 0.96 + 0.04 + 0.0025 = 0.0905 of the value. With
    // the reduction at 1, only the flat 4% remains, which is 40,000.
    EXPECT_NEAR(job_install_cost(1'000'000, 0.05, 0.04, 0.0025), 90'500, 1e-6);
    EXPECT_NEAR(job_install_cost(1'000'000, 0.05, 3.0, 0.0), 40'000, 1e-6);     // reduction counts as 1
    EXPECT_NEAR(job_install_cost(1'000'000, 0.05, -1.0, 0.0), 90'000, 1e-6);    // and as 0

    struct Case { double cost, want; };
    // The reduction is 1 minus the cost factor, held to 0..1, so a factor of 1.5 gives 0 and -2
    // gives 1.
    const Case cases[] = {{1.0, 0}, {0.97, 0.03}, {1.5, 0}, {-2.0, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(structure_cost_reduction({1, 1, c.cost}), c.want, 1e-12) << c.cost;
}

TEST(IndustryFormulas, StructureAndRigsFollowTheNameAndSecurityAsShown) {
    const StructureFactors neutral{1, 1, 1};
    struct Case { std::string_view structure, material_rig, time_rig; double security; StructureFactors want; };
    // Structure names must match exactly; with any other spelling the rigs are ignored too and the
    // factors stay neutral. A rig's saving is multiplied by 1 in high-sec, 1.9 in low-sec and 2.1
    // at 0.0 or below, with NaN in the last band. For an azbel with t2 rigs at 0.3 the time is (1
    // - 0.24 * 1.9) * 0.80 = 0.4352. Security of 0.04 falls in the low-sec band, not the 0.0 one.
    const Case cases[] = {
        {"raitaru", "", "", 0.9, {0.99, 0.85, 0.97}},
        {"azbel", "t2", "t2", 0.3, {0.99 * (1 - 0.024 * 1.9), (1 - 0.24 * 1.9) * 0.80, 0.96}},
        {"sotiyo", "t1", "t1", 1.0, {0.99 * (1 - 0.02), (1 - 0.20) * 0.70, 0.95}},
        {"Raitaru", "t2", "t2", 0.9, neutral},
        {"raitaru ", "", "", 0.9, neutral},
        {"", "t1", "t1", 0.9, neutral},
        {"raitaru", "T1", "T2", 0.9, {0.99, 0.85, 0.97}},                 // rig words are lower case
        {"raitaru", "t1", "", 0.04, {0.99 * (1 - 0.02 * 1.9), 0.85, 0.97}},   // shown as 0.1
        {"raitaru", "t1", "", 0.0, {0.99 * (1 - 0.02 * 2.1), 0.85, 0.97}},
        {"raitaru", "t1", "", -0.3, {0.99 * (1 - 0.02 * 2.1), 0.85, 0.97}},
        {"raitaru", "t1", "", 0.45, {0.99 * (1 - 0.02), 0.85, 0.97}},       // rounds to 0.5
        {"raitaru", "t1", "", 0.44, {0.99 * (1 - 0.02 * 1.9), 0.85, 0.97}},
        {"raitaru", "t1", "", kNaN, {0.99 * (1 - 0.02 * 2.1), 0.85, 0.97}},
    };
    for (const Case& c : cases) {
        const StructureFactors got = industry_structure_parse(c.structure, c.material_rig, c.time_rig, c.security);
        const std::string what =
            fmt::format("'{}' '{}' '{}' at {}", c.structure, c.material_rig, c.time_rig, c.security);
        EXPECT_NEAR(got.material, c.want.material, 1e-12) << what;
        EXPECT_NEAR(got.time, c.want.time, 1e-12) << what;
        EXPECT_NEAR(got.cost, c.want.cost, 1e-12) << what;
    }
}

TEST(IndustryFormulas, ResearchTimeSumsLevelFactorsAndCapsTheReduction) {
    // One weight for each of the levels 1 to 10, 441,679 in total. Time per level is base * weight
    // / 105, so the first level takes exactly the base time.
    const double all_levels = 105 + 250 + 595 + 1414 + 3360 + 8000 + 19000 + 45255 + 107700 + 256000;
    struct Case { int64_t base; int32_t current, target, step; double reduction, want; };
    // Current and target are divided by the step and held to 0..10, and the weights of the levels
    // above current up to target are summed. With step 2, 7 is level 3 and 20 is level 10, so the
    // sum starts at level 4 with 1414. A target at or below the current level takes no time. The
    // reduction is held to 0..0.9, so 1.5 still leaves a tenth, and NaN counts as 0.
    const Case cases[] = {
        {100, 10, 10, 1, 0, 0},
        {100, 0, 10, 1, 0, 100 * all_levels / 105},   // about 420,646.7 s
        {100, 0, 10, 1, 1.5, 100 * all_levels / 105 * (1 - 0.9)},
        {100, 0, 10, 1, -0.2, 100 * all_levels / 105},
        {100, 0, 10, 1, kNaN, 100 * all_levels / 105},
        {105, 7, 20, 2, 0, 1414 + 3360 + 8000 + 19000 + 45255 + 107700 + 256000},   // TE 7 is level 3
        {105, 0, 99, 1, 0, all_levels},
        {105, 5, 2, 1, 0, 0},
        {105, -4, 1, 1, 0, 105},
        {105, 0, 2, 0, 0, 105 + 250},                   // a step below 1 counts as 1
        {105, kIntMin, kIntMax, -1, 0, all_levels},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(research_time(c.base, c.current, c.target, c.step, c.reduction), c.want, 1e-6)
            << c.current << " -> " << c.target << " step " << c.step << " reduction " << c.reduction;
    EXPECT_NEAR(research_time(100, 0, 10, 1, 0), 420'646.7, 0.05);
}

TEST(IndustryFormulas, ReprocessingYieldMultipliesClampedSkills) {
    // The three skills at level 5 multiply the base yield by 1.15, 1.1 and 1.1, and the last
    // argument is a percentage, 4 giving 1.04. The next check shows each skill held to 0..5 on its
    // own.
    EXPECT_DOUBLE_EQ(reprocess_efficiency(0.5, 5, 5, 5, 4), 0.5 * 1.15 * 1.1 * 1.1 * 1.04);
    EXPECT_DOUBLE_EQ(reprocess_efficiency(0.5, 9, -1, kIntMax, 0), 0.5 * 1.15 * 1.0 * 1.1);
    EXPECT_DOUBLE_EQ(reprocess_efficiency(0.5, 0, 0, 0, 0), 0.5);
}

TEST(IndustryFormulas, OreGroupsNameTheirProcessingSkill) {
    struct Case { std::string_view group; std::optional<std::string_view> want; };
    // Group names match as a whole and without regard to case. A search for part of a name would
    // go wrong: "Uncommon Moon Asteroids" contains "common moon asteroids", and "Ice Field"
    // contains "Ice".
    const Case cases[] = {
        {"Dark Ochre", "Variegated Ore Processing"},
        {"Uncommon Moon Asteroids", "Uncommon Moon Ore Processing"},
        {"COMMON MOON ASTEROIDS", "Common Moon Ore Processing"},
        {"Ice", "Ice Processing"},
        {"iCE", "Ice Processing"},
        {"Ice Field", std::nullopt},
        {"Veldspar", "Simple Ore Processing"},
        {"Hemorphite", "Coherent Ore Processing"},
        {"Arkonor", "Complex Ore Processing"},
        {"Mercoxit", "Mercoxit Ore Processing"},
        {"Talassonite", "Abyssal Ore Processing"},
        {"Exceptional Moon Asteroids", "Exceptional Moon Ore Processing"},
        {"Rare Moon Asteroids", "Rare Moon Ore Processing"},
        {"Ubiquitous Moon Asteroids", "Ubiquitous Moon Ore Processing"},
        {"Mineral", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ore_processing_skill(c.group), c.want) << c.group;
}

TEST(IndustryFormulas, InventionChanceClampsLevelsAndResult) {
    struct Case { double base; int32_t a, b, enc; double factor, want; };
    // The bonus is 1 + (a + b) / 30 + enc / 40 with levels held to 0..5, and the product is then
    // held to 0..1. In the fifth row 0.9 * 1.458 * 1.9 is about 2.49 and becomes 1.
    const Case cases[] = {
        {0.34, 5, 5, 5, 1.0, 0.34 * (1 + 10 / 30.0 + 5 / 40.0)},   // about 0.4958
        {0.34, 4, 4, 4, 1.0, 0.34 * (1 + 8 / 30.0 + 4 / 40.0)},
        {0.34, 9, 9, 9, 1.0, 0.34 * (1 + 10 / 30.0 + 5 / 40.0)},
        {0.34, -2, 0, kIntMin, 1.0, 0.34},
        {0.9, 5, 5, 5, 1.9, 1.0},
        {-0.1, 5, 5, 5, 1.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(invention_chance(c.base, c.a, c.b, c.enc, c.factor), c.want) << c.base << " " << c.a;
    EXPECT_NEAR(invention_chance(0.34, 5, 5, 5, 1.0), 0.4958, 1e-4);
}

}  // namespace
}  // namespace vantrel::domain
