#include "domain/fitting/capacitor.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

CapEvent cost(double need, double cycle_s) { return CapEvent{.need = need, .cycle_s = cycle_s}; }
CapEvent gain(double amount, double cycle_s) { return CapEvent{.need = -amount, .cycle_s = cycle_s}; }
CapEvent booster(double amount, double cycle_s) {
    return CapEvent{.need = -amount, .cycle_s = cycle_s, .on_demand = true};
}
CapEvent neut(double need, double cycle_s) { return CapEvent{.need = need, .cycle_s = cycle_s, .forced = true}; }
CapEvent charged(CapEvent e, uint32_t cycles, double reload_s) {
    e.has_charges = true;
    e.cycles = cycles;
    e.reload_s = reload_s;
    return e;
}

CapRun dry(double s) { return {true, s}; }
CapRun stable(double pct) { return {false, pct}; }

TEST(CapacitorSimulation, RunsTheTimeLine) {
    struct Case {
        std::string name;
        double capacity;
        double recharge_ms;
        std::vector<CapEvent> events;
        CapRun want;
    };
    // Capacity 100 GJ and no recharge unless a case says otherwise, so the
    // levels can be followed by hand.
    const Case cases[] = {
        {"no events", 100, 0, {}, stable(100)},
        {"users that cost nothing", 100, 0, {cost(0, 5), cost(10, 0)}, stable(100)},
        {"only gains", 100, 0, {gain(5, 1), booster(20, 1)}, stable(100)},
        {"one activation above the capacity", 100, 0, {cost(150, 10)}, dry(0)},
        // 90, 80, ..., 0 at 90 s; the eleventh can't be paid.
        {"no recharge at all", 100, 0, {cost(10, 10)}, dry(100)},
        {"a recharge time below 0 is none", 100, -5000, {cost(10, 10)}, dry(100)},
        // Cost 40 first, then gain 20: 60, 80; 40; 0; then 40 can't be paid at
        // 30 s. Gain first, the first 20 would be lost at the top and it would
        // end at 20 s.
        {"a cost is paid before a gain at the same microsecond", 100, 0, {gain(20, 30), cost(40, 10)}, dry(30)},
        // Paid a hundred times, every 0.05 s.
        {"cycles shorter than 0.05 s", 100, 0, {cost(1, 0.01)}, dry(5)},
        // The booster waits until its 50 fit: levels after each payment 70, 40,
        // 60, 30, 50, then again; used at once, it would hold 70.
        {"a booster waits until its gain fits", 100, 0, {cost(30, 10), booster(50, 1)}, stable(30)},
        // 80 can't be paid from 70: the booster goes in at once, capped at 100,
        // and 20 is left.
        {"a booster forced in is capped at the capacity", 100, 0, {cost(80, 10), booster(50, 1)}, stable(20)},
        // Three uses a load: at 0, 1 and 2 s; the next only at 13 s, so the 40
        // at 5 s finds 20.
        {"a booster reloads after its charges", 100, 0, {cost(40, 1), charged(booster(40, 1), 3, 10)}, dry(5)},
        // Drained to 0 every 20 s, recharged (10 s) almost to full in between:
        // the fit's own 1 GJ is always paid.
        {"neutralisers drain to 0 without ending the run", 100, 10000, {cost(1, 100), neut(150, 20)}, stable(0)},
        // After the drain at 0 s only 15.5 GJ come back in 10 s (100 s recharge).
        {"the fit's own activation after a drain runs it dry", 100, 100000, {cost(50, 10), neut(150, 20)}, dry(10)},
        {"capacity 0", 0, 10000, {cost(1, 1)}, dry(0)},
        {"capacity below 0", -100, 10000, {cost(1, 1)}, dry(0)},
        {"capacity not a number", kNaN, 10000, {cost(1, 1)}, dry(0)},
        {"infinite capacity", kInf, 10000, {cost(1, 1)}, dry(0)},
        {"recharge not a number", 100, kNaN, {cost(1, 1)}, dry(0)},
        {"infinite recharge", 100, kInf, {cost(1, 1)}, dry(0)},
        {"no users and no capacity", kNaN, kNaN, {gain(1, 1)}, stable(100)},
        // 90, 80, then the reload pushes the next activation to the end of the
        // clock: the six hours are over, stable at 80.
        {"a reload of 1e300 s saturates", 100, 0, {charged(cost(10, 1), 2, 1e300)}, stable(80)},
        {"a cycle of 1e300 s saturates", 100, 0, {cost(10, 1e300)}, stable(90)},
        // 400 GJ/s from 1e9 GJ: each window 240,000 GJ lower, never within the
        // 100,000 GJ tolerance; ends after the millionth payment.
        {"a million activations", 1e9, 0, std::vector<CapEvent>(20, cost(1, 0.05)), stable(999000000.0 / 1e9 * 100)},
        // 200 GJ/s: 120,000 GJ a window. The window ending at 21,600 s is not
        // past six hours; the next one is, after 22,200 payments.
        {"six hours", 1e9, 0, {cost(200, 1)}, stable(995560000.0 / 1e9 * 100)},
    };
    for (const Case& c : cases) {
        const CapRun got = simulate_capacitor(c.capacity, c.recharge_ms, c.events);
        EXPECT_EQ(got.runs_dry, c.want.runs_dry) << c.name;
        EXPECT_DOUBLE_EQ(got.value, c.want.value) << c.name;
    }
}

TEST(CapacitorSimulation, BalancesAgainstThePublishedRechargeCurve) {
    // 1000 GJ recharging in 100 s peaks at 2.5 × 1000 / 100 = 25 GJ/s.
    // At 24 GJ/s the continuous curve balances at 36 %; the time line's low
    // point comes right after each 24 GJ payment.
    const CapRun holds = simulate_capacitor(1000, 100000, std::vector<CapEvent>{cost(24, 1)});
    EXPECT_FALSE(holds.runs_dry);
    EXPECT_NEAR(holds.value, 34.78, 0.005);
    // At 26 GJ/s the curve falls below one 26 GJ payment at 273.1 s.
    EXPECT_EQ(simulate_capacitor(1000, 100000, std::vector<CapEvent>{cost(26, 1)}), dry(273));
    // The same drain split over two modules of half the cost.
    EXPECT_EQ(simulate_capacitor(1000, 100000, std::vector<CapEvent>{cost(13, 1), cost(13, 1)}), dry(273));
}

TEST(CapacitorSimulation, BuildsTheFitsEventsAndRates) {
    constexpr int64_t kHull = 587, kCharge = 900, kBoosterCharge = 901;
    constexpr int64_t kPlain = 100, kTurret = 101, kBooster = 102, kSiphon = 103, kEmptyBooster = 104;
    auto data = FittingDataBuilder()
                    .type(kHull, {.category = kShipCategory, .attrs = {{482, 1000}, {55, 100000}}})
                    // 10 GJ every 5 s.
                    .type(kPlain, {.category = kModuleCategory, .attrs = {{6, 10}, {73, 5000}}})
                    // 5 GJ every 2 s, four shots a load and a 10 s reload.
                    .type(kTurret, {.category = kModuleCategory, .attrs = {{6, 5}, {51, 2000}, {38, 1}, {1795, 10000}}})
                    .type(kCharge, {.category = kChargeCategory, .attrs = {{161, 0.25}}})
                    // 300 GJ a charge, every 10 s, two charges and a 5 s reload.
                    .type(kBooster, {.category = kModuleCategory, .attrs = {{73, 10000}, {38, 1}, {1795, 5000}},
                                     .effects = {48, 6197}})
                    .type(kBoosterCharge, {.category = kChargeCategory, .attrs = {{161, 0.5}, {67, 300}}})
                    // Draws 8 GJ every 4 s.
                    .type(kSiphon, {.category = kModuleCategory, .attrs = {{73, 4000}, {90, 8}}, .effects = {6197}})
                    // A booster without a charge gives nothing, siphon effect or not.
                    .type(kEmptyBooster, {.category = kModuleCategory, .attrs = {{73, 4000}, {90, 50}},
                                          .effects = {48, 6197}})
                    .build();
    const EngineFit fit{.ship = kHull,
                        .modules = {{kPlain, 2}, {kPlain, 1}, {kTurret, 3, kCharge}, {kBooster, 2, kBoosterCharge},
                                    {kSiphon, 2}, {kEmptyBooster, 2}}};
    const std::vector<CapEvent> scene = {neut(300, 10)};
    const CapSummary got = cap_stability_compute(*data, build_dogma_fit(data, fit), scene);

    const std::vector<CapEvent> expected = {
        cost(10, 5), charged(cost(5, 2), 4, 10), charged(booster(300, 10), 2, 5), gain(8, 4), neut(300, 10),
    };
    const CapRun run = simulate_capacitor(1000, 100000, expected);
    // The booster and the siphon each change the outcome, so the comparison
    // sees both.
    std::vector<CapEvent> no_booster = expected, no_siphon = expected;
    no_booster.erase(no_booster.begin() + 2);
    no_siphon.erase(no_siphon.begin() + 3);
    ASSERT_NE(simulate_capacitor(1000, 100000, no_booster), run);
    ASSERT_NE(simulate_capacitor(1000, 100000, no_siphon), run);
    EXPECT_EQ(got.stable_pct, run.value);
    EXPECT_EQ(got.lasts_s, std::nullopt);
    EXPECT_EQ(got.capacity, 1000);
    EXPECT_EQ(got.recharge_s, 100);
    // 2 + 2.5 × 8 / 18 (reloads) + 30 from the scene; gains count nothing.
    EXPECT_DOUBLE_EQ(got.use_rate, 2 + 2.5 * (4 * 2.0) / (10 + 4 * 2.0) + 30);
    EXPECT_DOUBLE_EQ(got.peak_recharge, 25);

    // Without recharge time there is no peak; dry, the other value is present.
    auto no_recharge = FittingDataBuilder().type(kHull, {.category = kShipCategory, .attrs = {{482, 100}}})
                           .type(kPlain, {.category = kModuleCategory, .attrs = {{6, 10}, {73, 5000}}})
                           .build();
    const CapSummary flat = cap_stability_compute(
        *no_recharge, build_dogma_fit(no_recharge, {.ship = kHull, .modules = {{kPlain, 2}}}), {});
    EXPECT_EQ(flat.lasts_s, 50);
    EXPECT_EQ(flat.stable_pct, std::nullopt);
    EXPECT_EQ(flat.peak_recharge, 0);
}

}  // namespace
}  // namespace vantrel::domain
