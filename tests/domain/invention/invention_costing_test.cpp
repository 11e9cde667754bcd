/*
 * Checks how invention candidates become costed rows, working up from the small steps to the whole
 * run. Skills are split into science and encryption by name, the split gives the levels that
 * decide which pilot can invent, and prices and terms then turn a candidate into a row or into one
 * of the counters. The builders candidate() and prices() describe one profitable product, and the
 * tests change a single thing in a copy of them. Inventors only point at skill maps, so the maps
 * have to stay alive until the costing call has returned.
 */
#include "domain/invention/invention_costing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {
namespace {

using Skills = std::unordered_map<int64_t, int64_t>;
constexpr int64_t kMech = 3392, kElec = 3393, kPhys = 3394, kEnc = 3395, kEnc2 = 3396;
constexpr int64_t kCore = 20171, kPlate = 34, kProduct = 2001, kRelic = 30000;

// The split goes by these names, so an id left out here, such as 9999 or 777 below, takes the path
// for unnamed types. Giving either of them a name would change what those tests exercise.
const TypeNameMap kNames = {{kMech, "Mechanical Engineering"}, {kElec, "Electronic Engineering"},
                            {kPhys, "Physics"},                {kEnc, "Amarr Encryption Methods"},
                            {kEnc2, "Sleeper Encryption Methods"}, {kProduct, "Thing II"}};

// A non-relic candidate that takes 2 cores and 100 plates. Its skill order matters: the
// missing-skill texts are expected in this order, with the encryption skill in the middle.
InventionCandidate candidate() {
    InventionCandidate c;
    c.inputs = {{kCore, 2}};
    c.skills = {{kMech, 1}, {kEnc, 1}, {kElec, 1}};
    c.materials = {{kPlate, 100}};
    c.bp_id = 1000;
    c.product_id = kProduct;
    c.product_qty = 1;
    c.base_runs = 10;
    c.probability = 0.3;
    return c;
}

// The sales pair holds units a day and the average price. An average of 0 means the ask sets the
// sell price, which lets a test make the product lose money by passing an ask of 1.
InventionPrices prices(double ask = 1'000'000) {
    InventionPrices p;
    p.sales = {{kProduct, {10, 0}}};
    p.inputs = {{kCore, 1000}, {kPlate, 10}, {kRelic, 50'000}};
    p.asks = {{kProduct, ask}};
    p.adjusted = {{kPlate, 10}};
    return p;
}

// Views into `pilots`, which must outlive them.
std::vector<Inventor> inventors(const std::vector<std::pair<std::string, Skills>>& pilots) {
    std::vector<Inventor> out;
    // The binding has to stay a reference. With a copy, &skills would point at a loop variable
    // that is gone after each turn.
    for (const auto& [name, skills] : pilots) out.push_back(Inventor{name, &skills});
    return out;
}

// The two encryption skills and three science skills are interleaved, which shows that the split
// keeps the given order within each kind. The science list becomes kMech, 9999, kPhys, so the
// first two are kMech and 9999.
TEST(InventionSkills, OnlyTheFirstTwoScienceSkillsAndTheFirstEncryptionSkillCount) {
    const std::vector<RequiredSkill> skills = {{kEnc, 1}, {kMech, 2}, {9999, 3}, {kEnc2, 4}, {kPhys, 5}};
    const auto split = split_invention_skills(skills, kNames);
    ASSERT_EQ(split.encryption.size(), 2u);
    EXPECT_EQ(split.encryption[0].skill_id, kEnc);
    EXPECT_EQ(split.encryption[1].skill_id, kEnc2);
    ASSERT_EQ(split.science.size(), 3u) << "an unnamed skill is a science skill";
    EXPECT_EQ(split.science[1].skill_id, 9999);

    // The skills that must not count, kEnc2 and kPhys, are both at 5. A wrong pick would therefore
    // show as a 5 among the expected 3, 2 and 4.
    const Skills trained = {{kEnc, 4}, {kMech, 3}, {9999, 2}, {kEnc2, 5}, {kPhys, 5}};
    const Inventor pilot{"Ann", &trained};
    const auto levels = pilot_chance_levels(pilot, split);
    EXPECT_EQ(levels.science_a, 3);
    EXPECT_EQ(levels.science_b, 2);
    EXPECT_EQ(levels.encryption, 4);
    // The same positions are used for the required levels: kMech asks for 2, 9999 for 3 and kEnc
    // for 1.
    const auto minimum = required_chance_levels(split);
    EXPECT_EQ(minimum.science_a, 2);
    EXPECT_EQ(minimum.science_b, 3);
    EXPECT_EQ(minimum.encryption, 1);
    // A split with nothing in it yields level 0, so a candidate without skills sets no bar.
    EXPECT_EQ(required_chance_levels(InventionSkills{}).science_a, 0);
}

// When no skills are required the pilots all have the same chance, so the tie rule alone picks the
// last one. An untrained skill counts as level 0, which meets a requirement of 0 but not of 1.
TEST(InventionInventor, TheBestChanceWinsAndTheLaterPilotTakesATie) {
    struct Case {
        std::string what;
        std::vector<RequiredSkill> skills;
        std::vector<std::pair<std::string, Skills>> pilots;
        std::string want;   // empty: nobody qualifies
    };
    const Case cases[] = {
        {"tie to the later pilot", {{kMech, 1}}, {{"Ann", {{kMech, 3}}}, {"Bo", {{kMech, 3}}}, {"Cy", {}}}, "Bo"},
        {"a higher chance earlier in the list", {{kMech, 1}}, {{"Ann", {{kMech, 5}}}, {"Bo", {{kMech, 3}}}}, "Ann"},
        {"no skills needed: the last pilot", {}, {{"Ann", {{kMech, 5}}}, {"Bo", {}}}, "Bo"},
        {"a pilot without skills qualifies only for level 0", {{kMech, 0}}, {{"Ann", {}}}, "Ann"},
        {"nobody trained enough", {{kMech, 4}}, {{"Ann", {{kMech, 3}}}, {"Bo", {}}}, ""},
        {"no pilots", {{kMech, 1}}, {}, ""},
    };
    for (const auto& c : cases) {
        auto cand = candidate();
        cand.skills = c.skills;
        const auto pilots = inventors(c.pilots);
        const auto got = find_inventor(pilots, cand, split_invention_skills(cand.skills, kNames));
        if (c.want.empty()) {
            EXPECT_FALSE(got.has_value()) << c.what;
        } else {
            // An assertion and not an expectation, because the next line dereferences the result.
            ASSERT_TRUE(got.has_value()) << c.what;
            EXPECT_EQ(got->pilot->name, c.want) << c.what;
        }
    }
}

// The result is one of the two inputs unchanged, so exact comparison of doubles is fine. Averages
// of 0, -5, NaN and 120 all fall back to the ask of 100, while 80 is taken as it is.
TEST(InventionSellPrice, TheAverageOnlyWhenAboveZeroAndNotAboveTheAsk) {
    struct Case {
        double ask, average, want;
    };
    const Case cases[] = {{100, 0, 100}, {100, 120, 100}, {100, 80, 80}, {100, 100, 100},
                          {100, std::numeric_limits<double>::quiet_NaN(), 100}, {100, -5, 100}};
    for (const auto& c : cases) EXPECT_EQ(invention_sell_price(c.ask, c.average), c.want) << c.average;
}

// One unit a day is enough to count as traded: 1 stays and 0.99 goes. The surviving candidates
// keep their order.
TEST(InventionCandidates, TradedOnesAndTheIdsToPrice) {
    auto a = candidate(), b = candidate(), relic = candidate();
    b.product_id = 2002;
    relic.product_id = 2003;
    relic.relic = true;
    relic.bp_id = kRelic;
    relic.inputs = {{kCore, 3}, {20172, 1}};
    const HubSalesMap sales = {{kProduct, {1, 5}}, {2002, {0.99, 5}}, {2003, {4, 5}}};
    const auto traded = traded_candidates({a, b, relic}, sales);
    ASSERT_EQ(traded.size(), 2u);
    EXPECT_EQ(traded[0].product_id, kProduct);
    EXPECT_EQ(traded[1].product_id, 2003);
    // kCore is repeated here on purpose. It is also an input of both traded candidates, yet is
    // expected once. The relic's own bp_id is in the list, as it has to be bought, while the 1000
    // of the ordinary candidate is not.
    const int64_t decryptors[] = {34202, kCore};
    EXPECT_EQ(collect_material_ids(traded, decryptors), (std::vector<int64_t>{kPlate, kCore, 20172, kRelic, 34202}));
}

// Reading the expected counts from left to right: candidates looked at, those no pilot can invent,
// those lacking a price, and those that lose money although a pilot could invent them.
TEST(InventionCosting, CountersRowsAndMissingSkills) {
    const Skills trained = {{kMech, 5}, {kElec, 5}, {kEnc, 5}};
    const Skills weak = {{kMech, 1}, {kElec, 1}};
    struct Case {
        std::string what;
        InventionCandidate c;
        InventionPrices p;
        std::vector<std::pair<std::string, Skills>> pilots;
        InventionCounts want;
        size_t rows = 0;
        std::vector<std::string> missing = {};
    };
    // Each variant takes away exactly one price, so a count in the third place can be traced to
    // that price.
    auto no_ask = prices();
    no_ask.asks.clear();
    auto no_core = prices();
    no_core.inputs.erase(kCore);
    auto no_plate = prices();
    no_plate.inputs.erase(kPlate);
    auto relic = candidate();
    relic.relic = true;
    relic.bp_id = kRelic;
    auto no_relic_price = prices();
    no_relic_price.inputs.erase(kRelic);
    // With a probability of 0 there is no option to cost. Only the first counter moves and no row
    // appears.
    auto no_option = candidate();
    no_option.probability = 0;
    // The weak pilot has kMech 1 and kElec 1, so kMech 4 and kEnc 2 are missing while kElec 1 is
    // met. Without pilots all three are listed.
    auto hard = candidate();
    hard.skills = {{kMech, 4}, {kEnc, 2}, {kElec, 1}};
    const Case cases[] = {
        {"a pilot can invent it and it pays", candidate(), prices(), {{"Ann", trained}}, {1, 0, 0, 0}, 1},
        {"no ask for the product", candidate(), no_ask, {{"Ann", trained}}, {1, 0, 1, 0}},
        {"an input without a price", candidate(), no_core, {{"Ann", trained}}, {1, 0, 1, 0}},
        {"a material without a price", candidate(), no_plate, {{"Ann", trained}}, {1, 0, 1, 0}},
        {"a relic pays for itself", relic, prices(), {{"Ann", trained}}, {1, 0, 0, 0}, 1},
        {"an unpriced relic has no seller", relic, no_relic_price, {{"Ann", trained}}, {1, 0, 1, 0}},
        {"losing money with an inventor", candidate(), prices(1), {{"Ann", trained}}, {1, 0, 0, 1}},
        {"losing money without one needs skills only", hard, prices(1), {{"Ann", weak}}, {1, 1, 0, 0}},
        {"no option counts as nothing more", no_option, prices(), {{"Ann", trained}}, {1, 0, 0, 0}},
        {"nobody can invent it but it pays", hard, prices(), {{"Ann", weak}}, {1, 1, 0, 0}, 1,
         {"Mechanical Engineering 4", "Amarr Encryption Methods 2"}},
        {"no pilots at all", hard, prices(), {}, {1, 1, 0, 0}, 1,
         {"Mechanical Engineering 4", "Amarr Encryption Methods 2", "Electronic Engineering 1"}},
    };
    for (const auto& c : cases) {
        const auto pilots = inventors(c.pilots);
        // A span over one candidate keeps the counters of the cases apart.
        const auto got = cost_invention_candidates(std::span(&c.c, 1), pilots, kNames, c.p, InventionTerms{});
        EXPECT_EQ(got.counts, c.want) << c.what;
        // The row count must hold before rows[0] is read. A failure here also ends the test, so
        // later cases do not run.
        ASSERT_EQ(got.rows.size(), c.rows) << c.what;
        if (c.rows) {
            EXPECT_EQ(got.rows[0].missing, c.missing) << c.what;
            EXPECT_EQ(got.rows[0].inventor, c.missing.empty() && !c.pilots.empty() ? "Ann" : "") << c.what;
        }
    }
}

// The row is compared with a model filled in by hand, which shows how candidate, prices and terms
// feed it.
TEST(InventionCosting, TheRowCarriesTheOptionTheSalesAndTheShare) {
    const Skills trained = {{kMech, 4}, {kElec, 4}, {kEnc, 4}};
    auto p = prices(2'000'000);
    p.sales = {{kProduct, {10, 1'500'000}}};
    InventionTerms terms;
    terms.sell_fee = 0.1;
    terms.share = 0.5;
    terms.invention_cost_index = 0.05;
    auto c = candidate();
    c.product_id = 777;   // no name: its id in decimal
    p.sales = {{777, {10, 1'500'000}}};
    p.asks = {{777, 2'000'000}};
    const std::vector<std::pair<std::string, Skills>> ann = {{"Ann", trained}};
    const auto pilots = inventors(ann);
    const auto got = cost_invention_candidates(std::span(&c, 1), pilots, kNames, p, terms);
    ASSERT_EQ(got.rows.size(), 1u);
    const auto& row = got.rows[0];
    EXPECT_EQ(row.product, "777");
    EXPECT_EQ(row.tech, "T2");
    EXPECT_EQ(row.sell_price, 1'500'000) << "the average, being below the ask";

    // The item value is 100 plates at the adjusted price of 10, so 1000. The unit price is what
    // remains after the fee: 1,500,000 * 0.9 = 1,350,000.
    InventionModel model;
    model.datacores = {{2, 1000}};
    model.materials = {{100, 10}};
    model.base_chance = 0.3;
    model.base_runs = 10;
    model.item_value = 1000;
    model.invention_cost_index = 0.05;
    model.unit_price = 1'500'000 * 0.9;
    model.science_a = model.science_b = model.encryption = 4;
    EXPECT_EQ(row.option, *best_invention_option(model, {}));
    // Ten units a day are sold and the share is 0.5, so the row earns five times the profit per
    // unit.
    EXPECT_DOUBLE_EQ(row.isk_per_day, row.option.profit_per_unit * 10 * 0.5);
}

// The margin is roughly 900 a unit, 1000 less 100 plates at 1. Nineteen units then bring about
// 17,100 a copy against 9,000 for ten, so ranking by copy would choose the decryptor.
TEST(InventionCosting, TheDecryptorWithMoreProfitPerCopyButLessPerUnitLoses) {
    const Skills trained = {{kMech, 5}, {kElec, 5}, {kEnc, 5}};
    const std::vector<std::pair<std::string, Skills>> ann = {{"Ann", trained}};
    const auto pilots = inventors(ann);
    auto c = candidate();
    c.probability = 1.0;   // every attempt succeeds: extra runs only add units at the same margin
    auto p = prices(1000);
    p.inputs = {{kCore, 1}, {kPlate, 1}};
    // Adjusted prices may be absent without costing the candidate its row, unlike the price of an
    // input.
    p.adjusted.clear();
    // Augmentation: nine more runs per copy (more profit per copy) but ME 0 (less per unit).
    p.decryptors = {{"Augmentation Decryptor", 1}};
    const auto got = cost_invention_candidates(std::span(&c, 1), pilots, kNames, p, InventionTerms{});
    ASSERT_EQ(got.rows.size(), 1u);

    InventionModel model;
    model.datacores = {{2, 1}};
    model.materials = {{100, 1}};
    model.base_chance = 1.0;
    model.base_runs = 10;
    model.unit_price = 1000;
    model.science_a = model.science_b = model.encryption = 5;
    // The index has to point at the decryptor named in the prices above; reordering kDecryptors
    // would break this line.
    const auto augmented = invention_option(model, &kDecryptors[2], 1);
    ASSERT_TRUE(augmented);
    EXPECT_GT(augmented->profit, got.rows[0].option.profit);
    EXPECT_LT(augmented->profit_per_unit, got.rows[0].option.profit_per_unit);
    EXPECT_FALSE(got.rows[0].option.decryptor.has_value());
}

// NaN sorts before the numbers, then values fall, with 0.0 ahead of -0.0. Equal values keep their
// input order: c before g, a before d. A plain comparison with > would give std::sort no valid
// ordering once a NaN is present.
TEST(InventionRows, SortedByIskADayStablyInTotalOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<InventionRow> rows;
    for (auto [name, isk] : std::vector<std::pair<std::string, double>>{
             {"a", 5}, {"b", nan}, {"c", 7}, {"d", 5}, {"e", -0.0}, {"f", 0.0}, {"g", 7}})
        rows.push_back(InventionRow{.product = name, .isk_per_day = isk});
    sort_invention_rows(rows);
    std::string order;
    for (const auto& r : rows) order += r.product;
    EXPECT_EQ(order, "bcgadfe");
}

}  // namespace
}  // namespace vantrel::domain
