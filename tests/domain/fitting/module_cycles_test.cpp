/*
 * Checks how a module's working rhythm is read from its attributes: the length of a cycle, the
 * cycles one load of charges lasts, and the share of time left for cycling once reloads are
 * counted. The first two read a dogma model built from a one-off fit, and the last is plain
 * arithmetic on their kind of results. Attributes hold milliseconds and results are in seconds.
 */
#include "domain/fitting/module_cycles.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

constexpr int64_t kHull = 587;

// Attribute 73 is used when above 0, otherwise 51. Attribute 669 is added only to a cycle that
// exists: 5000 and 1000 give 6 seconds, while 1000 alone gives nothing.
TEST(ModuleCycles, TakesDurationElseRateOfFirePlusAPositiveDelay) {
    struct Case {
        std::string name;
        std::vector<std::pair<int64_t, double>> attrs;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"duration", {{73, 5000}, {51, 3000}}, 5},
        {"rate of fire when the duration is 0", {{73, 0}, {51, 3000}}, 3},
        {"rate of fire when the duration is below 0", {{73, -1}, {51, 2500}}, 2.5},
        {"no cycle", {{73, 0}, {51, 0}}, std::nullopt},
        {"nothing at all", {}, std::nullopt},
        {"reactivation delay", {{73, 5000}, {669, 1000}}, 6},
        {"a delay of 0 or below adds nothing", {{73, 5000}, {669, -2000}}, 5},
        {"a delay does not make a cycle", {{669, 1000}}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto data = FittingDataBuilder().type(100, {.category = kModuleCategory, .attrs = c.attrs}).build();
        DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{100, 2}}});
        EXPECT_EQ(module_cycle_time(model, kFirstModuleItem), c.want) << c.name;
    }
}

TEST(ModuleCycles, CountsCyclesPerLoadOfACharge) {
    struct Case {
        std::string name;
        std::vector<std::pair<int64_t, double>> module, charge;
        std::optional<ChargeCapacity> want;
    };
    // Attribute 38 is the capacity, 56 the charges used per cycle and 1795 the reload time; 161 on
    // the charge is its volume.
    const std::vector<std::pair<int64_t, double>> launcher = {{38, 1.2}, {56, 1}, {1795, 10000}};
    const std::vector<std::pair<int64_t, double>> missile = {{161, 0.4}};
    // Both divisions round down: three charges at two a cycle give 1 cycle, and at four a cycle
    // give 0, which is reported as no capacity. A charge that has attribute 786 at 0 gives nothing
    // either. In the last case 1e15 charges are held to the largest uint32_t instead of wrapping
    // round.
    const Case cases[] = {
        // 1.2 / 0.4 is 2.9999999999999996: the slack before the floor makes it 3.
        {"three charges a load", launcher, missile, ChargeCapacity{3, 10}},
        {"0 charges a cycle count as 1", {{38, 1.2}, {56, 0}, {1795, 10000}}, missile, ChargeCapacity{3, 10}},
        {"two charges a cycle", {{38, 1.2}, {56, 2}, {1795, 10000}}, missile, ChargeCapacity{1, 10}},
        {"too small for one cycle", {{38, 1.2}, {56, 4}, {1795, 10000}}, missile, std::nullopt},
        {"never used up, even at 0", launcher, {{161, 0.4}, {786, 0}}, std::nullopt},
        {"no reload time", {{38, 1.2}, {56, 1}, {1795, 0}}, missile, std::nullopt},
        {"no capacity", {{56, 1}, {1795, 10000}}, missile, std::nullopt},
        {"no volume", launcher, {}, std::nullopt},
        {"more cycles than a count holds", {{38, 1e12}, {1795, 1000}}, {{161, 1e-3}},
         ChargeCapacity{std::numeric_limits<uint32_t>::max(), 1}},
    };
    for (const Case& c : cases) {
        auto data = FittingDataBuilder()
                        .type(100, {.category = kModuleCategory, .attrs = c.module})
                        .type(200, {.category = kChargeCategory, .attrs = c.charge})
                        .build();
        // The same module is fitted twice, the first with charge 200 and the second empty, so the
        // second shows that capacity and reload time alone are not enough.
        DogmaModel model = build_dogma_fit(data, EngineFit{.ship = kHull, .modules = {{100, 2, 200}, {100, 2}}});
        EXPECT_EQ(charge_capacity(*data, model, kFirstModuleItem), c.want) << c.name;
        EXPECT_EQ(charge_capacity(*data, model, kFirstModuleItem + 1), std::nullopt) << c.name << ": unloaded";
    }
}

TEST(ModuleCycles, SharesTimeBetweenCyclingAndReloading) {
    // Three cycles of 5 seconds make 15 seconds of work, followed by 10 of reloading, so the
    // factor is 15 / 25 = 0.6.
    EXPECT_DOUBLE_EQ(reload_factor(ChargeCapacity{3, 10}, 5), 15.0 / 25);
    EXPECT_EQ(reload_factor(std::nullopt, 5), 1);
    // A cycle time of 0 or NaN gives 1, as if there were no reload, so it can't turn a later
    // product into 0 or NaN.
    EXPECT_EQ(reload_factor(ChargeCapacity{3, 10}, 0), 1);
    EXPECT_EQ(reload_factor(ChargeCapacity{3, 10}, std::numeric_limits<double>::quiet_NaN()), 1);
}

}  // namespace
}  // namespace vantrel::domain
