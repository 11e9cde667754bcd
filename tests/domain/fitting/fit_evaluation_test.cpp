/*
 * Evaluates small fits and checks the figures that come out: applied damage, the damage curve over
 * distance, speed, capacitor, needed type ids and slot problems. Types and attributes come from
 * frigate_data, so the expected numbers can be worked out by hand and are written as formulas
 * beside each check. running and gun_fit build the documents, and landed_share turns a hit chance
 * into a share of damage. The first two tests call the curve functions directly; the others go
 * through evaluate_fit_with_boosts. Changing an attribute in frigate_data shifts the expectations
 * of several tests at once.
 */
#include "domain/fitting/fit_evaluation.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

constexpr int64_t kHull = 587;
constexpr int64_t kGun = 100;         // high slot; 2 × 30 damage every 4 s, 6 km optimal and 4 km falloff
constexpr int64_t kWeb = 101;         // -60 % within 10 km
constexpr int64_t kPainter = 102;     // +30 % within 10 km
constexpr int64_t kBurst = 103;       // takes charges of group 1769; 10 GJ every 10 s
constexpr int64_t kAmmo = 200;
constexpr int64_t kBurstCharge = 201; // buff 10 at +25
constexpr int64_t kDrone = 300;
constexpr int64_t kFighter = 310;     // squadrons of 5
constexpr int64_t kSpeedBuff = 10;    // ship velocity, post-percent
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A frigate of radius 50 m flying 400 m/s with a 300 GJ capacitor, the modules
// above, a drone, and the incoming web and heavy neutraliser the scene names.
std::shared_ptr<const FittingData> frigate_data() {
    FittingDataBuilder b;
    // The modifier works on attribute 37, which the hull below sets to 400, so a buff value of 25
    // gives 400 × 1.25 = 500 m/s.
    b.buff(kSpeedBuff, {.name = "speed", .modifiers = {item_modifier("shipID", 37, 0, 6)}});
    // No slot counts are among these attributes. The last test depends on that: it expects a
    // single gun to overfill a high rack of 0 slots.
    b.type(kHull, {.name = "Rifter", .group = 25, .category = kShipCategory,
                   .attrs = {{37, 400}, {4, 1000000}, {162, 50}, {552, 35}, {482, 300}, {55, 100000}, {1271, 25},
                             {2115, 1}, {2045, 1}}});
    b.type(kCharacterType, {.attrs = {{352, 5}}});
    // The gun multiplies what its charge brings: 10 + 20 = 30 from the ammo, times 2 is 60 a shot,
    // and one shot per 4,000 ms makes 15 damage per second before the hit chance.
    b.type(kGun, {.name = "Gun", .category = kModuleCategory,
                  .attrs = {{64, 2}, {51, 4000}, {54, 6000}, {158, 4000}, {160, 0.5}, {620, 40000}},
                  .effects = {10, 12}});
    b.type(kWeb, {.name = "Web", .category = kModuleCategory, .attrs = {{20, -60}, {54, 10000}, {2044, 5000}},
                  .effects = {6426}});
    b.type(kPainter, {.name = "Painter", .category = kModuleCategory,
                      .attrs = {{554, 30}, {54, 10000}, {2044, 5000}}, .effects = {6425}});
    b.type(kBurst, {.name = "Burst", .category = kModuleCategory, .attrs = {{604, 1769}, {6, 10}, {73, 10000}}});
    b.type(kAmmo, {.name = "Ammo", .group = 83, .category = kChargeCategory, .attrs = {{118, 10}, {117, 20}}});
    b.type(kBurstCharge, {.name = "Burst Charge", .group = 1769, .category = kChargeCategory,
                          .attrs = {{2468, kSpeedBuff}, {2469, 25}}});
    b.type(kDrone, {.name = "Drone", .category = kDroneCategory,
                    .attrs = {{64, 1}, {51, 2000}, {118, 10}, {54, 2000}, {158, 1000}, {160, 1}, {1272, 5}}});
    b.type(kFighter, {.name = "Fighter", .category = kFighterCategory, .attrs = {{2215, 5}}});
    // No test fits these two; they give the incoming effects their strength. A value of -60 leaves
    // 0.4 of the speed, and 600 GJ every 12,000 ms takes 50 GJ a second.
    b.type(400, {.name = "Stasis Webifier II", .category = kModuleCategory, .attrs = {{20, -60}, {73, 5000}}});
    b.type(401, {.name = "Heavy Energy Neutralizer II", .category = kModuleCategory, .attrs = {{97, 600}, {73, 12000}}});
    return b.build();
}

// State 2 is a running module and state 1 one that is merely online. The tests below turn on that
// difference: webs, painters and bursts have no effect in state 1.
Fitted running(int64_t type, std::optional<int64_t> charge = std::nullopt) { return Fitted{type, 2, charge, {}}; }

Doc gun_fit() {
    Doc doc = new_fit_doc(kHull);
    doc.racks[0] = {running(kGun, kAmmo)};
    return doc;
}

// The expected share of a cycle's damage at a hit chance of 2^-g.
double landed_share(double g) {
    const double c = std::exp2(-g);
    // Rolls below 0.01 deal triple damage, and the other hits average 0.5 × (c + 0.99) of it. With
    // g = 0, c is 1 and the share is 0.03 + 0.995 × 0.99 = 1.01505, so a sure hit yields slightly
    // more than the nominal damage. Once c drops under 0.01 the second term is 0 and the share is
    // 3c.
    return 3 * std::min(c, 0.01) + 0.5 * (c + 0.99) * std::max(c - std::min(c, 0.01), 0.0);
}

// The result is the larger of 1.3 × the reach and 1.1 × the target's distance, held to 400,000 m,
// and 5,000 m when neither gives anything. The first row weighs 13,000 against 330,000, the second
// 130,000 against 22,000. A NaN argument has to drop out without spoiling the other one, which
// needs care because every ordered comparison with NaN is false.
TEST(FitEvaluation, TheCurveReachesPastTheWeaponAndTheTargetWithinItsBounds) {
    struct Case {
        std::string name;
        double range, distance, want;
    };
    const Case cases[] = {
        {"the target at 300 km, a reach of 10 km", 10000, 300000, 1.1 * 300000},
        {"the reach beyond the target", 100000, 20000, 1.3 * 100000},
        {"nothing to reach", 0, 0, 5000},
        {"never past 400 km", 0, 1e7, 400000},
        {"a far weapon is held too", 1e6, 0, 400000},
        {"a distance that is not a number leaves the reach", 10000, kNaN, 1.3 * 10000},
        {"neither reach nor distance", 0, kNaN, 5000},
        {"a reach that is not a number", kNaN, 20000, 1.1 * 20000},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(curve_largest_distance(c.range, c.distance), c.want) << c.name;
}

TEST(FitEvaluation, EachCurveStepStandsAloneFromZeroToExactlyTheLargestDistance) {
    auto data = frigate_data();
    const DogmaModel model = build_dogma_fit(data, {.ship = kHull, .modules = {{kGun, 2, kAmmo}}});
    const std::vector<WeaponProfile> weapons = fit_weapon_stats(*data, model);
    ASSERT_EQ(weapons.size(), 1u);
    const TargetProfile target{{1, 1, 1, 1}, 100, 0, 0, 0, 0.5};
    // 48 × this / 48 is not this in floating point.
    const double largest = 47030.288843498551;
    // Guards the choice of value: if the product came out exact, the equality check on the last
    // point could no longer tell a curve that ends on the largest distance from one that merely
    // rounds to it.
    ASSERT_NE(48 * largest / 48, largest);

    const std::vector<CurvePoint> curve = dps_range_curve(0, kCurveLastStep, largest, target, weapons, *data, model);
    ASSERT_EQ(curve.size(), 49u);
    EXPECT_EQ(curve.front().distance, 0);
    EXPECT_EQ(curve.back().distance, largest);
    for (uint32_t i = 0; i <= kCurveLastStep; ++i) {
        // Inner steps are compared with a small tolerance, since the order of multiplying and
        // dividing may change the last bits. The two ends above are compared exactly.
        EXPECT_DOUBLE_EQ(curve[i].distance, i * largest / 48) << i;
        // Each point must equal the one computed alone, bit for bit, so a curve can be worked out
        // in separate ranges of steps and joined without seams.
        EXPECT_EQ(curve[i], damage_curve_point(i, largest, target, weapons, *data, model)) << i;
    }
    // A still target: within the 6 km optimal every hit lands, past it the falloff counts.
    const double full = 2 * 30 / 4.0;
    EXPECT_DOUBLE_EQ(curve[6].dps, full * landed_share(0));   // 5,879 m
    // Past the optimal the exponent is the square of the excess over the falloff: (47,030 - 6,000)
    // / 4,000 is about 10.26, squared about 105, so next to nothing lands at the far end.
    const double beyond = (largest - 6000) / 4000;
    EXPECT_DOUBLE_EQ(curve.back().dps, full * landed_share(beyond * beyond));

    EXPECT_TRUE(dps_range_curve(5, 4, largest, target, weapons, *data, model).empty());
    EXPECT_EQ(dps_range_curve(48, 48, largest, target, weapons, *data, model),
              std::vector<CurvePoint>{curve.back()});
    // A loop that counts a uint32_t up while it is <= last would wrap to 0 here and never finish.
    // Steps beyond 48 are also computed, not cut off, hence two points.
    const uint32_t top = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(dps_range_curve(top - 1, top, largest, target, weapons, *data, model).size(), 2u)
        << "a range to the largest step ends";
}

TEST(FitEvaluation, ACurveNeedsAWeaponAndSpansTheTargetAndTheReach) {
    auto data = frigate_data();
    struct Case {
        std::string name;
        Doc doc;
        double distance;
        size_t points;
        double last;
    };
    Doc drones = new_fit_doc(kHull);
    drones.drones = {{kDrone, 1, true}};
    Doc no_weapon = new_fit_doc(kHull);
    // Running modules alone do not make a curve: a web and a painter have a range but deal no
    // damage.
    no_weapon.racks[1] = {running(kWeb), running(kPainter)};
    const Case cases[] = {
        {"a 10 km gun, the target at 300 km", gun_fit(), 300000, 49, 330000},
        {"the target at 2 km: 1.3 × the reach", gun_fit(), 2000, 49, 13000},
        {"never past 400 km", gun_fit(), 1e6, 49, 400000},
        {"drones alone have a curve; no reach, the target at 0 m", drones, 0, 49, 5000},
        {"no weapon, no curve", no_weapon, 20000, 0, 0},
    };
    for (const Case& c : cases) {
        Doc doc = c.doc;
        doc.aim.distance = c.distance;
        const FitEvaluation e = evaluate_fit_with_boosts(data, doc, {}, {});
        ASSERT_EQ(e.curve.size(), c.points) << c.name;
        // The empty curve must leave the loop body here, because front() and back() on an empty
        // vector are undefined.
        if (c.points == 0) {
            EXPECT_TRUE(e.weapons.empty()) << c.name;
            EXPECT_EQ(e.applied_dps, 0) << c.name;
            continue;
        }
        EXPECT_EQ(e.curve.front().distance, 0) << c.name;
        EXPECT_DOUBLE_EQ(e.curve.back().distance, c.last) << c.name;
    }
}

TEST(FitEvaluation, DamageLandsAfterTheFitsOwnWebsAndPaintersOnATargetGrownByTheShip) {
    auto data = frigate_data();
    Doc doc = gun_fit();
    doc.racks[1] = {running(kWeb), running(kPainter)};
    doc.aim.signature = 100;
    doc.aim.speed = 100;
    // The share of the speed that crosses the line of sight is given in percent, so 50 becomes the
    // 0.5 in the formulas below.
    doc.aim.across = 50;
    doc.aim.distance = 5000;
    doc.aim.radius = 20;
    // Webbed to 40 m/s, half of it across, seen from 5,000 m + the target's
    // 20 m + the ship's 50 m; painted to 130 m.
    const double x = (40 * 0.5) / (5000 + 20 + 50) * 40000 / (0.5 * 130);
    const FitEvaluation e = evaluate_fit_with_boosts(data, doc, {}, {});
    EXPECT_DOUBLE_EQ(e.applied_dps, 2 * 30 / 4.0 * landed_share(x * x));

    // Online webs and painters do nothing.
    doc.racks[1] = {Fitted{kWeb, 1}, Fitted{kPainter, 1}};
    const double plain = 100 * 0.5 / (5000 + 20 + 50) * 40000 / (0.5 * 100);
    EXPECT_DOUBLE_EQ(evaluate_fit_with_boosts(data, doc, {}, {}).applied_dps,
                     2 * 30 / 4.0 * landed_share(plain * plain));
}

TEST(FitEvaluation, BuffsAndTheSceneReachEveryFigure) {
    auto data = frigate_data();
    const Modifier speed = data->buffs.at(kSpeedBuff).modifiers[0];
    auto speed_buff = [&](double value) { return FixedModifier{speed, value}; };

    Doc doc = new_fit_doc(kHull);
    doc.racks[2] = {running(kBurst, kBurstCharge)};
    // The last argument holds the buffs of a boosting ship; left empty, what remains is the fit's
    // own burst.
    FitEvaluation own = evaluate_fit_with_boosts(data, doc, {}, {});
    EXPECT_DOUBLE_EQ(own.stats.speed, 400 * 1.25) << "the fit's own burst boosts it";
    EXPECT_EQ(own.fit.fixed_modifiers, std::vector<FixedModifier>{speed_buff(25)});

    // A stronger boosting ship's buff wins; a weaker one changes nothing.
    const std::vector<BuffValue> strong = {{kSpeedBuff, 50}}, weak = {{kSpeedBuff, 10}};
    // Buffs of the same id do not multiply: 25 beside 50 gives 600 m/s, not 400 × 1.25 × 1.5 =
    // 750.
    EXPECT_DOUBLE_EQ(evaluate_fit_with_boosts(data, doc, {}, strong).stats.speed, 400 * 1.5);
    EXPECT_DOUBLE_EQ(evaluate_fit_with_boosts(data, doc, {}, weak).stats.speed, 400 * 1.25);
    doc.racks[2] = {Fitted{kBurst, 1, kBurstCharge}};
    EXPECT_DOUBLE_EQ(evaluate_fit_with_boosts(data, doc, {}, {}).stats.speed, 400) << "an online burst gives nothing";
    EXPECT_DOUBLE_EQ(evaluate_fit_with_boosts(data, doc, {}, weak).stats.speed, 400 * 1.1);

    // An incoming web: the buffs' modifiers first, then the scene's.
    doc.racks[2] = {running(kBurst, kBurstCharge)};
    doc.scene.on_you = {{"web", 1}};
    const FitEvaluation webbed = evaluate_fit_with_boosts(data, doc, {}, {});
    ASSERT_EQ(webbed.scene.modifiers.size(), 1u);
    // Equality of the vectors checks the order as well as the content, so swapping the two sources
    // would fail here even if the speed came out the same.
    EXPECT_EQ(webbed.fit.fixed_modifiers, (std::vector<FixedModifier>{speed_buff(25), webbed.scene.modifiers[0]}));
    EXPECT_DOUBLE_EQ(webbed.stats.speed, 400 * 1.25 * 0.4);

    // Incoming neutralisers drain the capacitor the editor shows; the summary
    // figures leave the scene's capacitor events out.
    doc.scene.on_you = {{"neut_h", 1}};
    const FitEvaluation neuted = evaluate_fit_with_boosts(data, doc, {}, {});
    EXPECT_TRUE(own.capacitor.stable_pct);
    EXPECT_TRUE(neuted.capacitor.lasts_s);
    EXPECT_TRUE(neuted.stats.cap_stable_pct);
    EXPECT_EQ(neuted.scene.cap_events.size(), 1u);
}

TEST(FitEvaluation, CollectsEveryTypeWhoseSkillsTheFitNeeds) {
    auto data = frigate_data();
    Doc doc = gun_fit();
    doc.racks[1] = {running(kWeb), std::nullopt, running(kBurst, kBurstCharge)};
    // The ids 500, 600 and 700 are not in the data set. The first two are still collected, while
    // the stance 700 and the cargo stack add nothing to the list.
    doc.implants = {500};
    doc.boosters = {{600, {}}};
    doc.drones = {{kDrone, 2, true}};
    doc.fighters = {{kFighter, 7, true}};
    doc.stance = 700;
    doc.cargo = {{kAmmo, 100, false}};
    const FitEvaluation e = evaluate_fit_with_boosts(data, doc, {}, {});
    EXPECT_EQ(fit_type_ids_collect(e),
              (std::vector<int64_t>{kHull, kGun, kWeb, kBurst, kAmmo, kBurstCharge, 500, 600, kDrone, kDrone, kFighter,
                                    kFighter}))
        << "modules, then charges, then the other lists; two squadrons of 5 and 2";
}

TEST(FitEvaluation, TheProblemsAreThoseOfTheEvaluatedFit) {
    auto data = frigate_data();
    const FitEvaluation e = evaluate_fit_with_boosts(data, gun_fit(), {}, {});
    // The hull has no high slot and no hardpoint.
    ASSERT_FALSE(e.modules.empty());
    // One gun used against 0 slots present. The evaluation still returns a result for such a fit
    // and reports the problem beside it.
    EXPECT_EQ(e.modules[0], (FitProblem{FitProblem::RackFull{kHighSlot, 1, 0}}));
}

}  // namespace
}  // namespace vantrel::domain
