/*
 * Checks the cost and profit of inventing an item with or without a decryptor, and the choice of
 * the best such option. Each fixture returns a fresh InventionModel by value; a test may alter its
 * copy, then hands it to invention_option with one table entry or null, or to
 * best_invention_option with a price list. Expected numbers are worked out by hand from the
 * fixtures' inputs, so changing a fixture value means recalculating the tests that use it. The
 * tests share no mutable state and can run in any order.
 */
#include "domain/industry/invention_options.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace vantrel::domain {
namespace {

using PriceList = std::vector<std::pair<std::string, double>>;

// Returns a reference into kDecryptors itself, because callers take its address to pass to
// invention_option. The loop variable must stay a reference too: a copy would leave that pointer
// dangling. An unknown name throws, so a typo fails the test.
const Decryptor& row(std::string_view name) {
    for (const Decryptor& d : kDecryptors)
        if (d.name == name) return d;
    throw std::runtime_error("no such decryptor");
}

InventionModel model() {
    InventionModel m;
    m.datacores = {{2, 100}};
    m.materials = {{10, 50}};
    m.base_chance = 0.34;
    m.base_runs = 10;
    m.units_per_run = 1;
    m.item_value = 1'000'000;
    m.invention_cost_index = 0.02;
    m.manufacturing_cost_index = 0.03;
    m.facility_tax = 0.01;
    m.unit_price = 200'000;
    m.science_a = m.science_b = m.encryption = 4;
    return m;
}

TEST(InventionOptions, TheTableAsTheGameHasIt) {
    ASSERT_EQ(kDecryptors.size(), 8u);
    EXPECT_EQ(kDecryptors.front().name, "Accelerant Decryptor");
    EXPECT_EQ(kDecryptors.back().name, "Symmetry Decryptor");
    const Decryptor& process = row("Process Decryptor");
    EXPECT_EQ((std::tuple{process.chance_factor, process.runs, process.me, process.te}), (std::tuple{1.1, 0L, 3, 6}));
    const Decryptor& augmentation = row("Augmentation Decryptor");
    EXPECT_EQ((std::tuple{augmentation.chance_factor, augmentation.runs, augmentation.me, augmentation.te}),
              (std::tuple{0.6, 9L, -2, 2}));
}

TEST(InventionOptions, AnOptionWithoutADecryptorCostsEveryPart) {
    const auto o = invention_option(model(), nullptr, 5'000'000);   // the price is ignored without a decryptor
    ASSERT_TRUE(o);
    // Two skills of 4 add 8/30 and the third adds 4/40, so the chance is 0.34 × 1.3667 = 0.4647.
    const double chance = 0.34 * (1 + 8 / 30.0 + 4 / 40.0);
    EXPECT_NEAR(o->chance, 0.4647, 1e-4);
    EXPECT_DOUBLE_EQ(o->chance, chance);
    EXPECT_FALSE(o->decryptor);
    EXPECT_EQ((std::tuple{o->runs, o->me, o->te, o->units}), (std::tuple{10L, 2, 4, 10L}));
    // One attempt costs a fee of 0.02 × 1,000,000 × 0.07 = 1,400 plus 2 datacores at 100, so
    // 1,600. Dividing by the chance spreads failed attempts over each success, giving about 3,443.
    EXPECT_NEAR(o->invention_cost, (0.02 * 1e6 * (0.02 + 0.01 + 0.04) + 200) / chance, 1e-6);
    EXPECT_DOUBLE_EQ(o->material_cost, 98 * 50);   // 10 × 10 runs at ME 2
    EXPECT_NEAR(o->job_fee, 10 * 1e6 * (0.03 + 0.01 + 0.04), 1e-6);
    const double cost = o->invention_cost + o->material_cost + o->job_fee;
    EXPECT_NEAR(o->profit, 2e6 - cost, 1e-6);
    EXPECT_NEAR(o->profit_per_unit, (2e6 - cost) / 10, 1e-6);
    EXPECT_NEAR(o->cost_per_unit, cost / 10, 1e-6);
}

TEST(InventionOptions, DecryptorsChangeChanceRunsAndEfficiency) {
    InventionModel m = model();
    const auto attainment = invention_option(m, &row("Attainment Decryptor"), 1000);
    ASSERT_TRUE(attainment);
    EXPECT_NEAR(attainment->chance, 0.8364, 1e-4);
    EXPECT_EQ(attainment->decryptor, "Attainment Decryptor");
    // The decryptor's price sits inside the division, as it is spent on failed attempts too: 2,600
    // / 0.8364 is about 3,109.
    EXPECT_NEAR(attainment->invention_cost, (0.02 * 1e6 * 0.07 + 200 + 1000) / attainment->chance, 1e-6);

    const auto process = invention_option(m, &row("Process Decryptor"), 1000);
    ASSERT_TRUE(process);
    EXPECT_EQ((std::tuple{process->me, process->te, process->runs}), (std::tuple{5, 10, 10L}));

    // With one base run the nine extra runs show clearly: 1 + 9 = 10, while ME falls from 2 to 0
    // and TE rises from 4 to 6.
    m.base_runs = 1;
    const auto augmentation = invention_option(m, &row("Augmentation Decryptor"), 1000);
    ASSERT_TRUE(augmentation);
    EXPECT_EQ((std::tuple{augmentation->runs, augmentation->me, augmentation->te}), (std::tuple{10L, 0, 6}));
}

// A chance that is zero, negative or NaN gives an empty result, as does a run that yields no
// units. A priced decryptor in the list must not bring such an option back.
TEST(InventionOptions, NoOptionWithoutAChanceOrAUnit) {
    struct Case { double base_chance; int64_t units_per_run; };
    const Case cases[] = {{0, 1}, {-0.3, 1}, {std::numeric_limits<double>::quiet_NaN(), 1}, {0.34, 0}, {0.34, -2}};
    for (const Case& c : cases) {
        InventionModel m = model();
        m.base_chance = c.base_chance;
        m.units_per_run = c.units_per_run;
        EXPECT_FALSE(invention_option(m, nullptr, 0)) << c.base_chance << " " << c.units_per_run;
        EXPECT_FALSE(best_invention_option(m, PriceList{{"Parity Decryptor", 1e6}})) << c.base_chance;
    }
}

TEST(InventionOptions, ExtremeRunsSaturate) {
    InventionModel m = model();
    // Adding nine runs, and then multiplying runs by units, would both overflow int64_t here; each
    // result has to stop at the maximum instead of wrapping.
    m.base_runs = std::numeric_limits<int64_t>::max();
    m.units_per_run = std::numeric_limits<int64_t>::max();
    const auto o = invention_option(m, &row("Augmentation Decryptor"), 1);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->runs, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(o->units, std::numeric_limits<int64_t>::max());
    // At the other end, a run count below one is raised to one.
    m.base_runs = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(invention_option(m, nullptr, 0)->runs, 1);
}

// Made so that inventing with an Augmentation Decryptor earns more per copy
// (nine more runs) but less per unit (ME 0 instead of 2) than inventing without one.
InventionModel material_heavy() {
    InventionModel m;
    m.datacores = {{1, 1}};
    // A run needs 98,000 of materials at ME 2 but 100,000 at ME 0. That gap of 2,000 swamps
    // datacore and decryptor costs of a few units of money.
    m.materials = {{100, 1000}};
    m.base_chance = 0.34;
    m.base_runs = 1;
    m.unit_price = 150'000;
    m.science_a = m.science_b = m.encryption = 5;
    return m;
}

TEST(InventionOptions, TheBestEarnsMostPerUnitNotPerCopy) {
    const InventionModel m = material_heavy();
    const auto none = invention_option(m, nullptr, 0);
    const auto augmentation = invention_option(m, &row("Augmentation Decryptor"), 1);
    ASSERT_TRUE(none && augmentation);
    // These two assertions hold the fixture to its purpose: if both measures favoured the same
    // option, the final check could not tell which one ranks them.
    ASSERT_GT(augmentation->profit, none->profit);
    ASSERT_LT(augmentation->profit_per_unit, none->profit_per_unit);
    EXPECT_EQ(best_invention_option(m, PriceList{{"Augmentation Decryptor", 1}}), none);
}

TEST(InventionOptions, CandidatesArePricedDecryptorsInTableOrder) {
    InventionModel m = material_heavy();
    m.unit_price = std::numeric_limits<double>::infinity();   // every candidate earns the same per unit
    struct Case { PriceList prices; std::optional<std::string> want; };
    // Since all profits per unit tie at infinity, want shows which candidate a tie leaves
    // standing: the last usable one in table order, or nullopt when only the option without a
    // decryptor remains.
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"Parity Decryptor", 10}, {"Attainment Decryptor", 10}}, "Parity Decryptor"},   // later in the table
        {{{"Symmetry Decryptor", 0}, {"Attainment Decryptor", 10}}, "Attainment Decryptor"},
        {{{"Symmetry Decryptor", -5}}, std::nullopt},
        {{{"symmetry decryptor", 10}}, std::nullopt},          // names match exactly
        {{{"Symmetry Decryptor", 0}, {"Symmetry Decryptor", 10}}, std::nullopt},   // its first entry counts
        {{{"Made-up Decryptor", 10}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto best = best_invention_option(m, c.prices);
        ASSERT_TRUE(best) << c.prices.size();
        EXPECT_EQ(best->decryptor, c.want) << (c.prices.empty() ? "" : c.prices[0].first);
    }
    // The first entry's price is the one paid.
    const auto priced = best_invention_option(
        material_heavy(), PriceList{{"Process Decryptor", 1e15}, {"Process Decryptor", 1}});
    ASSERT_TRUE(priced);
    // At a price of 1 the Process Decryptor would win, its ME 5 cutting materials to 95,000 a run;
    // at 1e15 it loses to using none.
    EXPECT_FALSE(priced->decryptor);
}

}  // namespace
}  // namespace vantrel::domain
