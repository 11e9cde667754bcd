/*
 * Checks how a blueprint, a material efficiency, a sale price and a CostingContext become the
 * costs, fees and revenue of a batch, and how much of the material value a set of types covers.
 * cost_item prices one run and cost_item_runs several, both returning an ItemCosting whose
 * material lines keep the blueprint's order. material_value_share works on such lines alone. The
 * blueprint() and context() helpers build new values for each call, so a test can change its
 * context freely.
 */
#include "domain/industry/item_costing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

constexpr int64_t kTritanium = 34, kPyerite = 35, kProduct = 500;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

BlueprintCosting blueprint(int64_t per_run) { return {{{kTritanium, 100}, {kPyerite, 10}}, kProduct, per_run}; }

CostingContext context() {
    CostingContext c;
    // The gap is deliberate input: Pyerite still has an adjusted price, so it counts towards the
    // job fee while adding nothing to the material cost.
    c.material_prices = {{kTritanium, 5.0}};   // Pyerite has no price
    c.adjusted_prices = {{kTritanium, 4.0}, {kPyerite, 6.0}};
    c.volumes = {{kTritanium, 0.01}, {kProduct, 2.0}};
    c.cost_index = 0.05;
    c.facility_tax = 0.01;
    c.fee_rate = 0.05;
    c.own_per_m3 = 100;
    return c;
}

TEST(ItemCosting, OneRunOfABatchBlueprint) {
    const ItemCosting got = cost_item(blueprint(10), 0, 1000, context());
    // A material without a price stays in the list at price 0 and is also reported in
    // unpriced_materials, so a caller can tell a missing price from a free item.
    EXPECT_EQ(got.materials, (std::vector<CostedMaterial>{{kTritanium, 100, 5.0}, {kPyerite, 10, 0}}));
    EXPECT_EQ(got.unpriced_materials, std::vector<int64_t>{kPyerite});
    EXPECT_EQ(got.batch_units, 10);
    EXPECT_DOUBLE_EQ(got.material_cost, 500);
    EXPECT_DOUBLE_EQ(got.haul_cost, 100 * 0.01 * 100);   // Pyerite's volume is unknown
    // 460 is 100 × 4 + 10 × 6, the blueprint's base quantities at adjusted prices, which makes the
    // fee 46.
    EXPECT_DOUBLE_EQ(got.job_fee, (0.05 + 0.01 + 0.04) * 460);   // one run at adjusted prices
    EXPECT_DOUBLE_EQ(got.courier_cost, 100 * 2.0 * 10);          // own hauling of 10 units, no jumps
    EXPECT_DOUBLE_EQ(got.revenue, 10'000);
    EXPECT_DOUBLE_EQ(got.sales_fees, 500);
}

TEST(ItemCosting, RunsScaleMaterialsFeeAndBatch) {
    CostingContext c = context();
    c.factors = {0.99, 0.85, 0.97};   // a Raitaru: 3 % off the cost index
    const ItemCosting got = cost_item_runs(blueprint(1), 10, 1000, c, 4);
    // Rounding up happens once, after multiplying by the runs. Rounding each run first would turn
    // 89.1 into 90 and give 360.
    EXPECT_EQ(got.materials[0].units, 357);   // 100 × 4 × 0.9 × 0.99 = 356.4
    EXPECT_EQ(got.materials[1].units, 36);
    EXPECT_EQ(got.batch_units, 4);
    // The third factor lowers only the cost index, not the two flat rates: 0.0485 + 0.05 = 0.0985
    // of 460 × 4. The fee ignores the material savings.
    EXPECT_NEAR(got.job_fee, (0.05 * (1 - 0.03) + 0.01 + 0.04) * 460 * 4, 1e-9);
    // Run counts of zero or less are treated as one run.
    for (int64_t runs : {0L, -5L, std::numeric_limits<int64_t>::min()})
        EXPECT_EQ(cost_item_runs(blueprint(1), 0, 1000, c, runs).batch_units, 1) << runs;
}

TEST(ItemCosting, CourierPaysForVolumeOrCollateralWhicheverFillsMore) {
    struct Case { double load_m3, cap, price; int32_t jumps; double want_per_unit; };
    const Case cases[] = {
        {50'000, 1e9, 3e8, 10, 3'000'000},   // max(0.002, 0.3) loads × 10 jumps × 1,000,000
        {50'000, 0, 3e8, 10, 20'000},        // no cap: volume only
        {0, 1e9, 3e8, 10, 3'000'000},        // no load volume: value only
        {50'000, 1e9, 3e8, -4, 0},           // negative jumps count 0
        {50'000, 1e9, kNaN, 10, 20'000},     // a NaN price has no say in the share
        {0, 0, 3e8, 10, 0},
    };
    for (const Case& c : cases) {
        // Starts from a default context, so the own_per_m3 rate set in context() plays no part and
        // the courier price stands alone.
        CostingContext ctx;
        ctx.volumes = {{kProduct, 100}};
        ctx.load_m3 = c.load_m3;
        ctx.collateral_cap = c.cap;
        ctx.jumps = c.jumps;
        ctx.per_jump = 1'000'000;
        const ItemCosting got = cost_item(blueprint(3), 0, c.price, ctx);
        // The table holds prices per unit, and the blueprint makes 3 units a run, so the first
        // case expects 9,000,000 for the batch.
        EXPECT_NEAR(got.courier_cost, c.want_per_unit * 3, 1e-3)
            << "load " << c.load_m3 << " cap " << c.cap << " price " << c.price << " jumps " << c.jumps;
    }
}

TEST(ItemCosting, ExtremeInputsStayNumbers) {
    CostingContext c = context();
    const BlueprintCosting huge = {{{kTritanium, std::numeric_limits<int64_t>::max()}}, kProduct,
                                   std::numeric_limits<int64_t>::max()};
    // Units and runs are both at the int64_t maximum, so their products must saturate; the
    // infinite price passes through to revenue.
    const ItemCosting got = cost_item_runs(huge, -3, kInf, c, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(got.batch_units, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(got.materials[0].units, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(got.revenue, kInf);

    c.material_prices.clear();
    const ItemCosting empty_prices = cost_item(blueprint(1), 0, 1000, c);
    EXPECT_EQ(empty_prices.unpriced_materials, (std::vector<int64_t>{kTritanium, kPyerite}));
    EXPECT_EQ(empty_prices.material_cost, 0);

    // NaN and negative prices count as no price at all, just like the missing entries above.
    c.material_prices = {{kTritanium, kNaN}, {kPyerite, -2.0}};
    EXPECT_EQ(cost_item(blueprint(1), 0, 1000, c).unpriced_materials, (std::vector<int64_t>{kTritanium, kPyerite}));

    // A blueprint with no materials and zero units per run still yields a batch of one unit.
    const ItemCosting nothing = cost_item({{}, kProduct, 0}, 0, 1000, CostingContext{});
    EXPECT_TRUE(nothing.materials.empty());
    EXPECT_EQ(nothing.batch_units, 1);
    EXPECT_EQ(nothing.job_fee, 0);
}

TEST(ItemCosting, MaterialValueShareOfTheCoveredTypes) {
    // The lines are worth 600 and 400, so covering type 1 alone gives a share of 0.6.
    const std::vector<CostedMaterial> two = {{1, 6, 100}, {2, 4, 100}};
    std::vector<CostedMaterial> with_unpriced = two;
    with_unpriced.push_back({3, 5, 0});
    struct Case { std::vector<CostedMaterial> lines; std::unordered_set<int64_t> set; ValueShare want; };
    // An unpriced line outside the set forces the share to 0, because the total is then unknown.
    // Full coverage needs no prices, but an empty material list does not count as fully covered. A
    // total value of zero gives 0 instead of a division by zero.
    const Case cases[] = {
        {two, {1}, {false, 0.6}},
        {with_unpriced, {1}, {false, 0}},       // an unpriced line outside the set
        {with_unpriced, {1, 2, 3}, {true, 1}},  // every type covered, priced or not
        {with_unpriced, {3}, {false, 0}},
        {two, {}, {false, 0}},
        {{}, {1}, {false, 0}},
        {{{1, 5, 0}, {2, 5, 0}}, {1}, {false, 0}},   // no value at all
        {{{1, 5, 0}, {2, 5, 10}}, {1}, {false, 0}},  // the covered line is worth nothing
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ValueShare got = material_value_share(cases[i].lines, cases[i].set);
        EXPECT_EQ(got.all_covered, cases[i].want.all_covered) << "case " << i;
        EXPECT_DOUBLE_EQ(got.share, cases[i].want.share) << "case " << i;
    }
}

}  // namespace
}  // namespace vantrel::domain
