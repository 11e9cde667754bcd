/*
 * Checks four calculations: effective hit points from resists and a damage profile, damage totals
 * summed over weapons, the limits put on aim inputs, and the time to lock a target. Apart from the
 * totals, each test runs a table of cases, and its failure message names the case or its inputs. A
 * new edge case therefore needs one more row, with the expected value written out as the formula
 * that yields it.
 */
#include "domain/fitting/damage_profiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DamageProfiles, WeighsALayersResistsByTheProfile) {
    // Resists are percentages matched by position with the profile's weights. The factor is the
    // share of damage that gets through, and ehp is hp divided by it as long as it is above 0.
    struct Case {
        std::string name;
        double hp;
        std::array<double, 4> resists;
        DamageProfile profile;
        double factor;
        double ehp;
    };
    // The default profile weighs all four types alike: (1 + 0.8 + 0.6 + 0.4) / 4 = 0.7.
    const DamageProfile even{};
    // Weights are divided by their sum, so 1.5, 18, 79, 1.5 (sum 100) must give the same 0.639 as
    // the looked-up profile. A resist of 150 gives (1 - 1.5) / 4 = -0.125: the factor is reported
    // unclamped, while ehp falls back to the raw hit points.
    const Case cases[] = {
        {"even damage", 10000, {0, 20, 40, 60}, even, 0.7, 10000 / 0.7},
        // 1 × 0.015 + 0.8 × 0.18 + 0.6 × 0.79 + 0.4 × 0.015
        {"Guristas", 10000, {0, 20, 40, 60}, faction_profile_lookup("guristas"), 0.639, 10000 / 0.639},
        {"weights that don't add up to 1", 10000, {0, 20, 40, 60}, {1.5, 18, 79, 1.5}, 0.639, 10000 / 0.639},
        {"takes nothing: raw hit points", 5000, {100, 100, 100, 100}, even, 0, 5000},
        {"resists above 100 %: raw hit points", 5000, {150, 100, 100, 100}, even, -0.125, 5000},
        {"no resists", 300, {0, 0, 0, 0}, faction_profile_lookup("sansha"), 1, 300},
    };
    for (const Case& c : cases) {
        const EffectiveHp got = effective_hp_factor(c.hp, c.resists, c.profile);
        EXPECT_NEAR(got.factor, c.factor, 1e-12) << c.name;
        EXPECT_NEAR(got.ehp, c.ehp, 1e-8) << c.name;
    }
    // Plain literals, so these two hold even if the expressions in the table were changed along
    // with the code.
    EXPECT_NEAR(effective_hp_factor(10000, {0, 20, 40, 60}, even).ehp, 14285.7, 0.05);
    EXPECT_NEAR(effective_hp_factor(10000, {0, 20, 40, 60}, faction_profile_lookup("guristas")).ehp, 15649.5, 0.05);
}

TEST(DamageProfiles, SumsWeaponProfilesIntoTotals) {
    EXPECT_EQ(fit_damage_totals({}), DamageTotals{});

    // Thermal and explosive damage stay unset, which the two zero totals below rely on. A reload
    // factor of 1 makes sustained damage equal to plain damage per second.
    auto profile = [](uint8_t group, double em, double kinetic, double cycle, double reload = 1) {
        return WeaponProfile{.damage_em = em, .damage_kinetic = kinetic, .cycle_s = cycle, .reload_factor = reload,
                             .group = group};
    };
    const std::vector<WeaponProfile> profiles = {
        profile(kTurretGroup, 40, 60, 5, 0.5),   // 20/s, half of it sustained
        profile(kAreaGroup, 100, 0, 10),         // 10/s
        profile(kLauncherGroup, 0, 90, 3),       // 30/s
        profile(kDroneGroup, 8, 0, 2),           // 4/s
        profile(kFighterGroup, 0, 12, 4),        // 3/s
    };
    // Area weapons count as turrets (20 + 10 = 30) and fighters as drones (4 + 3 = 7). Volley sums
    // damage per cycle without dividing by the cycle time.
    const DamageTotals t = fit_damage_totals(profiles);
    EXPECT_DOUBLE_EQ(t.em_dps, 8 + 10 + 4);
    EXPECT_DOUBLE_EQ(t.thermal_dps, 0);
    EXPECT_DOUBLE_EQ(t.kinetic_dps, 12 + 30 + 3);
    EXPECT_DOUBLE_EQ(t.explosive_dps, 0);
    EXPECT_DOUBLE_EQ(t.turret_dps, 30);
    EXPECT_DOUBLE_EQ(t.missile_dps, 30);
    EXPECT_DOUBLE_EQ(t.drone_dps, 7);
    EXPECT_DOUBLE_EQ(t.volley, 100 + 100 + 90) << "drones and fighters have no volley";
    EXPECT_DOUBLE_EQ(t.sustained_dps, 10 + 10 + 30 + 4 + 3);
}

TEST(DamageProfiles, HoldsTheAimWithinItsLimits) {
    struct Case {
        std::string name;
        Aim aim;
        TargetProfile want;
    };
    const Aim plain{.signature = 400, .speed = 100, .distance = 20000, .radius = 50, .across = 50,
                    .through = {1, 0.5, 0.25, 0}};
    // Across goes in as a percentage and comes out as a fraction, 50 as 0.5; the other plain
    // values pass through unchanged.
    const TargetProfile plain_target{{1, 0.5, 0.25, 0}, 400, 100, 20000, 50, 0.5};
    // Both helpers copy the plain value and change one field, so a limit that spilled over into
    // another field would break the equality.
    auto aim = [&](auto change) {
        Aim a = plain;
        change(a);
        return a;
    };
    auto target = [&](auto change) {
        TargetProfile t = plain_target;
        change(t);
        return t;
    };
    // Finite values stop at the nearest limit, but infinity and NaN become 0: a signature of 3e6
    // ends at 1e6, an infinite one at 0.
    const Case cases[] = {
        {"within the limits", plain, plain_target},
        {"too far", aim([](Aim& a) { a.distance = 25'000'000; }), target([](TargetProfile& t) { t.distance = 1e7; })},
        {"speed below 0", aim([](Aim& a) { a.speed = -5; }), target([](TargetProfile& t) { t.speed = 0; })},
        {"too fast", aim([](Aim& a) { a.speed = 2e5; }), target([](TargetProfile& t) { t.speed = 1e5; })},
        {"across 150 %", aim([](Aim& a) { a.across = 150; }), target([](TargetProfile& t) { t.across = 1; })},
        {"infinite signature", aim([](Aim& a) { a.signature = kInf; }),
         target([](TargetProfile& t) { t.signature = 0; })},
        {"huge signature", aim([](Aim& a) { a.signature = 3e6; }), target([](TargetProfile& t) { t.signature = 1e6; })},
        {"radius not a number", aim([](Aim& a) { a.radius = kNaN; }), target([](TargetProfile& t) { t.radius = 0; })},
        {"huge radius", aim([](Aim& a) { a.radius = 2e6; }), target([](TargetProfile& t) { t.radius = 1e6; })},
        {"through out of bounds", aim([](Aim& a) { a.through = {-1, 12, kNaN, -kInf}; }),
         target([](TargetProfile& t) { t.through = {0, 10, 0, 0}; })},
    };
    for (const Case& c : cases) EXPECT_EQ(clamp_fit_inputs(c.aim), c.want) << c.name;
}

TEST(DamageProfiles, TimesALock) {
    struct Case {
        double scan_resolution, signature;
        std::optional<double> want;
    };
    // A zero, negative or NaN input has no lock time, whereas an infinite scan resolution has one:
    // 40000 divided by infinity is 0. Times above 1800 are cut to 1800.
    const Case cases[] = {
        {250, 400, 40000 / (250 * std::pow(std::asinh(400), 2))},   // about 3.58 s
        {10, 1, 1800},   // about 5,149 s, capped
        {0, 400, std::nullopt},
        {-250, 400, std::nullopt},
        {250, 0, std::nullopt},
        {kNaN, 400, std::nullopt},
        {250, kNaN, std::nullopt},
        {kInf, 400, 0},
    };
    for (const Case& c : cases) {
        const auto got = lock_time(c.scan_resolution, c.signature);
        // Has to be an ASSERT: it leaves the test before the next line could read an empty
        // expected value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.scan_resolution << " / " << c.signature;
        if (got) EXPECT_DOUBLE_EQ(*got, *c.want) << c.scan_resolution << " / " << c.signature;
    }
    EXPECT_NEAR(*lock_time(250, 400), 3.58, 0.005);
}

}  // namespace
}  // namespace vantrel::domain
