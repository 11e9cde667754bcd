/*
 * Checks how a fit becomes a list of weapon profiles, each holding damage by type, a cycle time
 * and the way the weapon applies its damage. Most tests register a hull, a pilot and weapons under
 * raw attribute ids, run build_dogma_fit on a small fit and compare the profiles with values
 * worked out by hand. Others call the parts directly: the classification by effects, the missile
 * flight, the choice of drones and the damage rate. Modules, drones and fighters take separate
 * routes to the same profile type, and the cases also cover input that must give no profile, such
 * as a zero cycle or no damage.
 */
#include "domain/fitting/weapon_profiles.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using Attrs = std::vector<std::pair<int64_t, double>>;

constexpr int64_t kHull = 587;
constexpr int64_t kWeapon = 100;
constexpr int64_t kCharge = 200;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A hull of radius 400 m with 10 bandwidth, a pilot with missile multiplier 1.5
// who may fly 2 drones.
FittingDataBuilder base_data() {
    // Returns the builder and not finished data, so a test can add its own types or register the
    // hull and the pilot again with other values before building.
    FittingDataBuilder b;
    b.type(kHull, {.category = kShipCategory, .attrs = {{162, 400}, {1271, 10}}});
    b.type(kCharacterType, {.attrs = {{212, 1.5}, {352, 2}}});
    return b;
}

// 10 thermal and 20 kinetic a shot; for a launcher also its flight and explosion.
const Attrs kAmmo = {{118, 10}, {117, 20}, {37, 1000}, {281, 4000}, {654, 40}, {653, 100}, {1353, 0.5}};

// Only the effect ids decide the class. With several known effects the result doesn't depend on
// their order in the type: {10, 6995} is a spooling weapon although 10 comes first.
TEST(WeaponProfiles, ClassifiesByTheFirstMatchingTableRow) {
    struct Case {
        std::vector<int64_t> effects;
        uint8_t want;
    };
    const Case cases[] = {
        {{}, kNotAWeapon},          {{12, 11}, kNotAWeapon},    {{10}, kTrackingWeapon},
        {{34}, kTrackingWeapon},    {{6995}, kSpoolingWeapon},  {{8037}, kExplosionWeapon},
        {{101}, kLauncherWeapon},   {{38}, kAreaWeapon},
        // The table's order decides, not the type's.
        {{101, 38}, kAreaWeapon},   {{10, 6995}, kSpoolingWeapon}, {{101, 8037}, kExplosionWeapon},
    };
    for (const Case& c : cases) EXPECT_EQ(weapon_class(c.effects), c.want) << ::testing::PrintToString(c.effects);
}

TEST(WeaponProfiles, BuildsOneProfilePerActiveWeaponModule) {
    using P = WeaponProfile;
    // A turret: multiplier 2.5, a 4 s rate of fire, 10 km optimal and 5 km falloff.
    const Attrs turret = {{64, 2.5}, {51, 4000}, {54, 10000}, {158, 5000}, {160, 0.5}, {620, 20000}};
    // Appends to a copy, so an overridden attribute is in the list twice. The cases rely on the
    // later pair winning, as with {51, 0} after {51, 4000}.
    auto with = [](Attrs a, Attrs more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // Fills in what the module cases share. Thermal and kinetic damage are given after all
    // multipliers, so a plain turret expects 10 × 2.5 = 25 and 20 × 2.5 = 50.
    auto profile = [](P::Tracking t, double thermal, double kinetic, double cycle, uint8_t group = kTurretGroup) {
        P p{.application = t, .item = kFirstModuleItem, .type_id = kWeapon, .damage_thermal = thermal,
            .damage_kinetic = kinetic, .cycle_s = cycle, .group = group};
        return p;
    };
    struct Case {
        std::string name;
        std::vector<int64_t> effects;
        Attrs module;
        bool loaded = true;
        // States 2 and 3 give the same profile and state 1 gives none.
        uint8_t state = 2;
        Attrs charge = kAmmo;
        // Empty when the fit must give no profile at all.
        std::optional<P> want;
    };
    // At full spool the bonus of 0.5 raises the multiplier by half, from 2.5 to 3.75, which gives
    // 37.5 thermal and 75 kinetic.
    P spool = profile({10000, 5000, 1}, 10 * 2.5 * 1.5, 20 * 2.5 * 1.5, 4);
    P bomb = profile({}, 25, 50, 4);
    // Range 10000 and the explosion values 30, 200 and 0.8 come from the module, although the
    // loaded charge has explosion values of its own; only the damage is the charge's, times the
    // module's 2.5.
    bomb.application = P::Explosion{10000, 0, 0, 30, 200, 0.8};
    // Damage is 10 × 1.5 and 20 × 1.5 from the pilot's multiplier, without the module's 2.5. The
    // cycle is the launcher's, while flight and explosion are the charge's.
    P missile = profile({}, 15, 30, 4, kLauncherGroup);
    // 4 s of flight from 400 m out at 1000 m/s: T = 4.4 s.
    missile.application = P::Explosion{3600, 4600, 0.4, 40, 100, 0.5};
    // An area weapon needs no charge: its damage is read from the module and its cycle from
    // attribute 73 instead of 51.
    P smartbomb{.application = P::Area{6000}, .item = kFirstModuleItem, .type_id = kWeapon, .damage_em = 50,
                .damage_explosive = 10, .cycle_s = 10, .group = kAreaGroup};
    P reloading = profile({10000, 5000, 1}, 25, 50, 4);
    // The ten shots come from the module's capacity of 1 divided by the charge's volume of 0.1,
    // which gives a factor of 0.8. The damage and the cycle of 4 s stay as they are.
    reloading.reload_factor = 40.0 / 50;   // ten shots of 4 s, then a 10 s reload
    // The expected tracking of 1 fits 0.5 × 40000 / 20000, with 20000 as attribute 620. At a
    // resolution of 0 that division has no meaning, so the raw 0.5 stays. Damage must be above
    // zero to count, which a NaN never is. Effect ids and attribute ids are separate sets: 38 is
    // the area effect in one column and the capacity in another.
    const Case cases[] = {
        // 2.5 × (10 + 20) / 4 s: the turret formula of the game.
        {"turret", {10}, turret, true, 2, kAmmo, profile({10000, 5000, 1}, 25, 50, 4)},
        {"projectile turret", {34}, turret, true, 2, kAmmo, profile({10000, 5000, 1}, 25, 50, 4)},
        {"overheated", {10}, turret, true, 3, kAmmo, profile({10000, 5000, 1}, 25, 50, 4)},
        {"no signature resolution keeps tracking unscaled", {10}, with(turret, {{620, 0}}), true, 2, kAmmo,
         profile({10000, 5000, 0.5}, 25, 50, 4)},
        {"online only", {10}, turret, true, 1, kAmmo, std::nullopt},
        {"unloaded", {10}, turret, false, 2, kAmmo, std::nullopt},
        {"a charge that deals nothing", {10}, turret, true, 2, {{118, 0}}, std::nullopt},
        {"a charge whose damage is not a number", {10}, turret, true, 2, {{118, kNaN}}, std::nullopt},
        {"no cycle", {10}, with(turret, {{51, 0}}), true, 2, kAmmo, std::nullopt},
        {"not a weapon", {}, turret, true, 2, kAmmo, std::nullopt},
        {"spooling to its full multiplier", {6995}, with(turret, {{2734, 0.5}}), true, 2, kAmmo, spool},
        {"a spool bonus below 0 counts as 0", {6995}, with(turret, {{2734, -3}}), true, 2, kAmmo,
         profile({10000, 5000, 1}, 25, 50, 4)},
        {"explodes at its own range", {8037}, with(turret, {{654, 30}, {653, 200}, {1353, 0.8}}), true, 2, kAmmo, bomb},
        // The pilot's missile multiplier, not the module's.
        {"launcher", {101}, turret, true, 2, kAmmo, missile},
        {"launcher without a charge has no profile", {101}, turret, false, 2, kAmmo, std::nullopt},
        {"area weapon, its own damage", {38}, {{114, 50}, {116, 10}, {73, 10000}, {99, 6000}}, false, 2, {}, smartbomb},
        {"area weapon that deals nothing", {38}, {{73, 10000}, {99, 6000}}, false, 2, {}, std::nullopt},
        {"reload pauses", {10}, with(turret, {{38, 1}, {1795, 10000}}), true, 2, with(kAmmo, {{161, 0.1}}), reloading},
    };
    for (const Case& c : cases) {
        auto data = base_data()
                        .type(kWeapon, {.category = kModuleCategory, .attrs = c.module, .effects = c.effects})
                        .type(kCharge, {.category = kChargeCategory, .attrs = c.charge})
                        .build();
        // An unloaded module has an empty charge instead of an id of 0.
        EngineFit fit{.ship = kHull, .modules = {{kWeapon, c.state, c.loaded ? std::optional(kCharge) : std::nullopt}}};
        const std::vector<WeaponProfile> got = fit_weapon_stats(*data, build_dogma_fit(data, fit));
        // Must skip the rest of the loop, because a case without an expected profile has nothing
        // to dereference.
        if (!c.want) {
            EXPECT_TRUE(got.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.name;
        WeaponProfile p = got[0];
        // The flight time carries a tiny addition, so the far share isn't exactly 0.4. It is
        // checked with a tolerance and then set to 0.4 in the local copy, which lets the
        // comparison below stay exact for all the other fields.
        if (auto* e = std::get_if<P::Explosion>(&p.application); e && c.name == "launcher") {
            EXPECT_NEAR(e->far_share, 0.4, 1e-8) << c.name;
            e->far_share = 0.4;
        }
        EXPECT_EQ(p, *c.want) << c.name;
    }
}

// Uses all four damage types with values that don't divide evenly: 3.2 × 16 / 7.25 is about 7.06.
// The turret has no range or tracking attributes, which shows that the rate doesn't depend on
// them.
TEST(WeaponProfiles, TurretDamagePerSecondIsMultiplierTimesDamageOverRateOfFire) {
    const Attrs turret = {{64, 3.2}, {51, 7250}};
    auto data = base_data()
                    .type(kWeapon, {.category = kModuleCategory, .attrs = turret, .effects = {10}})
                    .type(kCharge, {.category = kChargeCategory, .attrs = {{114, 7}, {118, 5}, {117, 3}, {116, 1}}})
                    .build();
    const auto got =
        fit_weapon_stats(*data, build_dogma_fit(data, {.ship = kHull, .modules = {{kWeapon, 2, kCharge}}}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(weapon_dps(got[0]), 3.2 * (7 + 5 + 3 + 1) / 7.25);
}

// The flight time is split into whole seconds and a remainder. Missiles reach at least the near
// range, and the share that flies one second longer reaches the far one.
TEST(WeaponProfiles, WorksOutMissileFlight) {
    struct Case {
        std::string name;
        // Velocity, flight time in seconds, mass, agility and the radius of the launching hull, in
        // the order missile_flight takes them.
        double v, t, m, a, r;
        MissileFlight want;
    };
    // With T = 4.4, near is 4 × 1000 - 400 = 3600, far is 5 × 1000 - 400 = 4600 and the share is
    // 0.4. Mass 1000 and agility 2000 give 1000 × 2000 / 1e6 = 2 s of acceleration, which takes 1
    // s of full speed off both ranges: 2600 and 3600. With no flight time T is 0.5, so near would
    // be -500 and is raised to 0. Velocities of 0 or less and flight times that aren't finite give
    // an empty result.
    const Case cases[] = {
        // T = 4 + 400 / 1000 = 4.4 s without acceleration.
        {"4.4 s of flight", 1000, 4, 0, 0, 400, {3600, 4600, 0.4}},
        // Two seconds accelerating cost half of them: s = 2.
        {"accelerating", 1000, 4, 1000, 2000, 400, {2600, 3600, 0.4}},
        {"a whole number of seconds", 1000, 4, 0, 0, 0, {4000, 5000, 0}},
        {"a flight time below 0 counts as 0", 1000, -3, 0, 0, 500, {0, 500, 0.5}},
        {"no velocity", 0, 4, 0, 0, 400, {}},
        {"velocity below 0", -5, 4, 0, 0, 400, {}},
        {"infinite flight", 1000, kInf, 0, 0, 400, {}},
        {"flight time not a number", 1000, kNaN, 0, 0, 400, {}},
    };
    for (const Case& c : cases) {
        const MissileFlight f = missile_flight(c.v, c.t, c.m, c.a, c.r);
        EXPECT_NEAR(f.near, c.want.near, 1e-5) << c.name;
        EXPECT_NEAR(f.far, c.want.far, 1e-5) << c.name;
        // The 1e-9 added to T is seen, but a share below a millionth is none.
        if (c.want.share == 0) {
            EXPECT_EQ(f.share, 0) << c.name;
        } else {
            EXPECT_NEAR(f.share, c.want.share, 1e-8) << c.name;
        }
    }
}

TEST(WeaponProfiles, MakesDroneProfiles) {
    using P = WeaponProfile;
    // Damage is 12 × 2 = 24 a shot, every 4 s. As with turrets, tracking works out as 1 × 40000 /
    // 40000 = 1.
    const Attrs drone = {{51, 4000}, {64, 2}, {117, 12}, {54, 1000}, {158, 2000}, {160, 1}, {620, 40000}, {1272, 5}};
    auto with = [&](Attrs more) {
        Attrs a = drone;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    struct Case {
        std::string name;
        Attrs attrs;
        std::optional<std::variant<P::Tracking, P::Explosion, P::Area, P::DroneOrbit, P::Squadron>> application;
    };
    // Attribute 37 is the drone's speed and decides how its damage is applied: exactly 1 m/s still
    // orbits, and anything below is treated as a fixed gun with the same ranges and tracking.
    const Case cases[] = {
        {"orbits at 1 m/s", with({{37, 1}}), P::DroneOrbit{1, 1000, 2000, 1}},
        {"a sentry below 1 m/s tracks like a turret", with({{37, 0.5}}), P::Tracking{1000, 2000, 1}},
        {"no rate of fire", with({{37, 1000}, {51, 0}}), std::nullopt},
        {"deals nothing", with({{37, 1000}, {117, 0}}), std::nullopt},
    };
    for (const Case& c : cases) {
        auto data = base_data().type(300, {.category = kDroneCategory, .attrs = c.attrs}).build();
        // The fit has no modules, so its only drone is item 2 of the model, the index passed below
        // and expected in the profile.
        const DogmaModel model = build_dogma_fit(data, {.ship = kHull, .drones = {{300, true}}});
        const auto got = drone_profile(model, 2);
        if (!c.application) {
            EXPECT_FALSE(got) << c.name;
            continue;
        }
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->bandwidth, 5) << c.name;
        EXPECT_EQ(got->profile, (P{.application = *c.application, .item = 2, .type_id = 300, .damage_kinetic = 24,
                                   .cycle_s = 4, .group = kDroneGroup}))
            << c.name;
    }
}

TEST(WeaponProfiles, FliesTheDronesWithTheMostDamageThatFitCountAndBandwidth) {
    // Seven drones in space, kinetic damage d every second, bandwidth w; the
    // pilot may fly five in 25 bandwidth (to within a billionth).
    struct Drone {
        double damage, bandwidth;
        bool in_space = true;
    };
    const std::vector<Drone> drones = {
        {10, 5}, {30, 26}, {20, 5}, {20, 5}, {50, 5, false}, {5, 5.0000000005}, {15, 5}, {1, 1},
    };
    FittingDataBuilder b = base_data();
    // Registering the hull and the pilot again replaces the 10 bandwidth and 2 drones of
    // base_data; with those the expected five drones would not fit.
    b.type(kHull, {.category = kShipCategory, .attrs = {{1271, 25}}});
    b.type(kCharacterType, {.attrs = {{352, 5}}});
    EngineFit fit{.ship = kHull, .modules = {{kWeapon, 2, kCharge}}};
    for (size_t i = 0; i < drones.size(); ++i) {
        // The id is 300 plus the place in the list, so 302 and 303 below are the two drones
        // dealing 20.
        const int64_t type = 300 + static_cast<int64_t>(i);
        b.type(type, {.category = kDroneCategory,
                      .attrs = {{51, 1000}, {64, 1}, {117, drones[i].damage}, {1272, drones[i].bandwidth}}});
        fit.drones.push_back({type, drones[i].in_space});
    }
    b.type(kWeapon, {.category = kModuleCategory, .attrs = {{64, 1}, {51, 1000}}, .effects = {10}});
    b.type(kCharge, {.category = kChargeCategory, .attrs = {{114, 1}}});
    auto data = b.build();
    std::vector<uint64_t> flown;
    for (const WeaponProfile& p : fit_weapon_stats(*data, build_dogma_fit(data, fit))) flown.push_back(p.type_id);
    // The turret first; the 30 is too wide; then both 20s in model order, the
    // 15, the 10 and the 5 (within a billionth of what is left). The count runs
    // out before the 1, and the 50 stays in the bay.
    EXPECT_EQ(flown, (std::vector<uint64_t>{kWeapon, 302, 303, 306, 300, 305}));

    // The same builder is changed and built again. Only the turret's profile is left, because a
    // negative count must act as zero and not turn into a huge unsigned number.
    b.type(kCharacterType, {.attrs = {{352, -2}}});
    data = b.build();
    EXPECT_EQ(fit_weapon_stats(*data, build_dogma_fit(data, fit)).size(), 1u) << "a count below 0 flies none";
}

// Rates can be infinite or NaN, as the zero cycles at the end show. A plain less-than is no valid
// sort order once NaN is involved, so the expected order is a total one in which every value has a
// place.
TEST(WeaponProfiles, ChoosesDronesInTheTotalOrderOfTheirRates) {
    const double neg_nan = -std::numeric_limits<double>::quiet_NaN();
    // Guards the test's own input: if negation didn't set the sign bit, both NaNs would be alike
    // and the case would prove nothing.
    ASSERT_TRUE(std::signbit(neg_nan));
    // None of them needs bandwidth, so with a bandwidth of 0 only the count limits the choice.
    const std::vector<DroneCandidate> candidates = {
        {1, 0}, {neg_nan, 0}, {kInf, 0}, {5, 0}, {kNaN, 0}, {5, 0}, {-kInf, 0},
    };
    // NaN of either sign above infinity, equal rates in their order.
    EXPECT_EQ(drone_choice(candidates, 100, 0), (std::vector<size_t>{1, 4, 2, 3, 5, 0, 6}));
    EXPECT_EQ(drone_choice(candidates, 2, 0), (std::vector<size_t>{1, 4}));
    EXPECT_TRUE(drone_choice(candidates, 0, 0).empty());

    // 10 / 0 is infinity and 0 / 0 is NaN in floating point, and weapon_dps hands both on to its
    // caller.
    WeaponProfile p{.damage_kinetic = 10, .cycle_s = 0};
    EXPECT_EQ(weapon_dps(p), kInf) << "a zero cycle is not guarded";
    p.damage_kinetic = 0;
    EXPECT_TRUE(std::isnan(weapon_dps(p)));
}

TEST(WeaponProfiles, GivesEachFighterItsSquadronSize) {
    // Per fighter: 100 EM and 50 explosive every 2 s, times 1.5.
    const Attrs fighter = {{2233, 2000}, {2226, 1.5}, {2227, 100}, {2230, 50}, {2234, 30}, {2235, 200}, {2231, 0.6}};
    auto data = base_data()
                    .type(400, {.category = kFighterCategory, .attrs = fighter, .effects = {6465}})
                    .type(401, {.category = kFighterCategory, .attrs = fighter})   // no attack
                    .type(402, {.category = kFighterCategory, .attrs = {{2233, 0}, {2226, 1}, {2227, 100}},
                                .effects = {6465}})
                    .build();
    // The list mixes fighters that give a profile with two that don't: 401 lacks the attack effect
    // and 402 has a cycle of 0. Skipping them must not shift the sizes of the others.
    EngineFit fit{.ship = kHull, .fighters = {{401, 3}, {400, 9}, {402, 2}, {400, 1}}};
    const DogmaModel model = build_dogma_fit(data, fit);
    // The four fighters are the last items of the model, in the order of the fit.
    const size_t first = model.items.size() - 4;

    // Parallel to the fighters in the fit, including those that give no profile. The 9 belongs to
    // the first 400 only because 401 uses up the 3 before it.
    const std::vector<int64_t> sizes = {3, 9, 2, 1};
    const auto got = fighter_profiles(*data, model, sizes);
    ASSERT_EQ(got.size(), 2u);
    const WeaponProfile::Squadron shape{30, 200, 0.6};
    // The squadron's damage is 100 × 1.5 × 9 = 1350 EM and 50 × 1.5 × 9 = 675 explosive. The item
    // index counts the skipped 401 too, hence first + 1.
    EXPECT_EQ(got[0], (WeaponProfile{.application = shape, .item = first + 1, .type_id = 400, .damage_em = 1350,
                                     .damage_explosive = 675, .cycle_s = 2, .group = kFighterGroup}));
    EXPECT_EQ(got[1].damage_em * 9, got[0].damage_em) << "nine fighters deal nine times one";

    // Two sizes cover 401, which gives nothing, and the first 400, so one profile comes back and
    // the later fighters are left out.
    const std::vector<int64_t> short_list = {3, 9};
    EXPECT_EQ(fighter_profiles(*data, model, short_list).size(), 1u) << "a fighter without a size ends the walk";
    EXPECT_TRUE(fighter_profiles(*data, model, {}).empty());
}

}  // namespace
}  // namespace vantrel::domain
