/*
 * Checks the figures computed for a ship fit: resource use, tank, repairs, targeting, capacitor,
 * speed, mining, weapon reach and damage. A case is written as a small Fit of attribute lists;
 * data_of turns it into type data and engine_fit_of into the list of fitted types, and the two
 * meet in build_dogma_fit or compute_fit_stats. Some tests call one calculation directly, the
 * others read the combined FitStats. The types are made up per case, so a figure depends on the
 * attributes written beside it, and cases that leave an attribute out rely on it reading as 0.
 */
#include "domain/fitting/fit_stats.hpp"

#include "domain/fitting/weapon_profiles.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using Attrs = std::vector<std::pair<int64_t, double>>;

// The ids must differ from each other, from those of the modules, which start at 100, and from
// those of the mining test's drones, which start at 300.
constexpr int64_t kHull = 587;
constexpr int64_t kCharge = 900;
// NaN fails every <, > and == comparison, so it shows which way a check falls when its input is
// not a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The natural logarithm of 4, written out because std::log is not portably usable in a constant
// expression.
constexpr double kLn4 = 1.3862943611198906;

// A module of the case: its type's attributes and effects, state and charge.
struct Module {
    // Pairs of attribute id and value. Times are in milliseconds: 73 at 5000 is a cycle of 5 s.
    Attrs attrs;
    // The effect decides how an attribute is used: 84 at 100 is a local armor repair under effect
    // 27 and a remote one under 6188.
    std::vector<int64_t> effects;
    // 0 is offline, 1 online, 2 active and 3 overheated. A case that leaves it out gets a running
    // module.
    uint8_t state = 2;
    // Loaded modules share the fit's one charge type, so a case cannot give two modules different
    // charges.
    bool loaded = false;
};

// The hull, then module n as type 100 + n, the charge as kCharge.
struct Fit {
    Attrs hull;
    // The position fixes the type id: the third module is type 102. Two equal modules still become
    // two types.
    std::vector<Module> modules;
    Attrs charge;
    Attrs character;
};

// The builder is a parameter so that a test can hand over one that already holds further types, as
// the mining test does with its drones. Hull, charge and character are registered even when their
// lists are empty.
std::shared_ptr<const FittingData> data_of(const Fit& f, FittingDataBuilder b = {}) {
    b.type(kHull, {.category = kShipCategory, .attrs = f.hull});
    b.type(kCharge, {.category = kChargeCategory, .attrs = f.charge});
    b.type(kCharacterType, {.attrs = f.character});
    // The numbering must match engine_fit_of; with another start there, the fit would name types
    // that this data does not hold.
    for (size_t n = 0; n < f.modules.size(); ++n)
        b.type(100 + static_cast<int64_t>(n),
               {.category = kModuleCategory, .attrs = f.modules[n].attrs, .effects = f.modules[n].effects});
    return b.build();
}

// Sets the ship and the modules and nothing else; a test that needs drones adds them to the
// result.
EngineFit engine_fit_of(const Fit& f) {
    EngineFit fit{.ship = kHull};
    for (size_t n = 0; n < f.modules.size(); ++n)
        fit.modules.push_back({100 + static_cast<int64_t>(n), f.modules[n].state,
                               f.modules[n].loaded ? std::optional(kCharge) : std::nullopt});
    return fit;
}

// Serves tests that check one calculation on its own. The data set is built anew on each call, so
// a test that also needs the data builds it first, as the repair test does.
DogmaModel model_of(const Fit& f) { return build_dogma_fit(data_of(f), engine_fit_of(f)); }

// Use depends on the state: the offline module's 10 CPU and 20 power are left out, so 100 + 200
// gives 300 and 300 + 700 gives 1000, while its calibration still counts, 100 + 50 = 150.
TEST(FitStats, ReadsResourcesAndTankLayers) {
    const Fit fit{
        .hull = {{48, 300}, {11, 1000}, {1132, 400},
                 {263, 1000}, {271, 1}, {274, 0.8}, {273, 0.6}, {272, 0.4},
                 {265, 2000}, {267, 0.5}, {270, 0.5}, {269, 0.5}, {268, 0.5},
                 {9, 500}},   // the hull's resonances are all 0
        .modules = {{{{1153, 100}, {50, 10}, {30, 20}}, {}, 0},     // offline: calibration only
                    {{{1153, 50}, {50, 100}, {30, 300}}, {}, 1},    // online
                    {{{50, 200}, {30, 700}}, {}, 3}},               // overheated
    };
    const FitResources got = fit_resource_usage(model_of(fit));
    FitResources want{.cpu_used = 300, .cpu_output = 300, .power_used = 1000, .power_output = 1000,
                      .calibration_used = 150, .calibration_output = 400};
    // The game's layer EHP: hit points over the mean resonance.
    want.shield = {0, (1 - 0.8) * 100, (1 - 0.6) * 100, (1 - 0.4) * 100, 1000, 1000 / ((1 + 0.8 + 0.6 + 0.4) / 4)};
    want.armor = {50, 50, 50, 50, 2000, 4000};
    // Resonances of 0 mean resists of 100 %, and 500 divided by a mean of 0 would be infinite, so
    // the expected figure stays at 500.
    want.hull = {100, 100, 100, 100, 500, 500};   // no mean above 0: the raw hit points
    EXPECT_EQ(got.cpu_used, want.cpu_used);
    EXPECT_EQ(got.power_used, want.power_used);
    EXPECT_EQ(got.calibration_used, want.calibration_used);
    EXPECT_EQ(got.cpu_output, want.cpu_output);
    EXPECT_EQ(got.power_output, want.power_output);
    EXPECT_EQ(got.calibration_output, want.calibration_output);
    for (auto [layer, want_layer] :
         {std::pair{got.shield, want.shield}, std::pair{got.armor, want.armor}, std::pair{got.hull, want.hull}}) {
        // The shield's resonances all differ, giving resists of 0, 20, 40 and 60, so two swapped
        // damage types show up here; the equal ones of armor and hull would hide that. Terms such
        // as (1 - 0.8) * 100 carry rounding, which EXPECT_DOUBLE_EQ tolerates up to 4 units in the
        // last place.
        EXPECT_DOUBLE_EQ(layer.resist_em, want_layer.resist_em);
        EXPECT_DOUBLE_EQ(layer.resist_thermal, want_layer.resist_thermal);
        EXPECT_DOUBLE_EQ(layer.resist_kinetic, want_layer.resist_kinetic);
        EXPECT_DOUBLE_EQ(layer.resist_explosive, want_layer.resist_explosive);
        EXPECT_DOUBLE_EQ(layer.hp, want_layer.hp);
        EXPECT_DOUBLE_EQ(layer.ehp, want_layer.ehp);
    }
}

TEST(FitStats, FitsWithinABillionthOfEachOutput) {
    struct Case {
        std::string name;
        // Amounts used by a single online module, set against outputs of 300, 1000 and 400.
        double cpu, power, calibration;
        bool fits;
    };
    // An excess of 5e-10 still fits, while 0.001 in one resource fails the fit even with the other
    // two exactly at their limits. The NaN row holds as long as the check asks whether use exceeds
    // output; asked whether use is within output, NaN would not fit.
    const Case cases[] = {
        {"exactly the outputs", 300, 1000, 400, true},
        {"a little over", 300 + 5e-10, 1000 + 5e-10, 400 + 5e-10, true},
        {"CPU over", 300.001, 1000, 400, false},
        {"grid over", 300, 1000.001, 400, false},
        {"calibration over", 300, 1000, 400.001, false},
        {"a use that is not a number", kNaN, 1000, 400, true},
    };
    for (const Case& c : cases) {
        const Fit fit{.hull = {{48, 300}, {11, 1000}, {1132, 400}},
                      .modules = {{{{50, c.cpu}, {30, c.power}, {1153, c.calibration}}, {}, 1}}};
        EXPECT_EQ(compute_fit_stats(data_of(fit), engine_fit_of(fit)).fits, c.fits) << c.name;
    }
}

// Rows are tried in the order of the rating's own table, not of the module's effects: with 6187
// listed before 27, the module is still rated as an armor repairer, 100 / 5 = 20, and its 200 in
// attribute 97 gives no neut.
TEST(FitStats, RatesRepairsByTheFirstMatchingEffectRow) {
    // Every module cycles in 5 s.
    auto module = [](std::vector<int64_t> effects, Attrs attrs, bool loaded = false, uint8_t state = 2) {
        // The no cycle case bypasses this helper because it needs a module without attribute 73,
        // whose rate would divide by 0; it expects no repair at all.
        attrs.push_back({73, 5000});
        return Module{std::move(attrs), std::move(effects), state, loaded};
    };
    // Paste: eight a load (0.08 / 0.01) and a 60 s reload, so 40 s of 100 repairing.
    const Attrs paste_bay = {{38, 0.08}, {1795, 60000}};
    auto with = [](Attrs a, const Attrs& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    struct Case {
        std::string name;
        Module module;
        Attrs charge;
        // Members a case leaves out keep their defaults, so a module credited to a second kind of
        // repair as well fails the comparisons below.
        RepairRates want;
    };
    const Attrs paste = {{161, 0.01}};
    // Sustained rates average over reloads: 100 × 3 / 5 = 60 while running, and 40 s out of 100
    // leave 24. The shield booster gets 10 and 4, untouched by attribute 1886. With 786 at 1 the
    // charge is not used up, no reload follows and both rates are 60. The mutadaptive row is 100 ×
    // (1 + 0.5) / 5 = 30; a negative 2797 counts as 0.
    const Case cases[] = {
        {"armor repairer", module({27}, {{84, 100}}), {}, {.armor_repair = 20, .armor_repair_sustained = 20}},
        {"paste triples armor, reloads pause it", module({5275}, with({{84, 100}, {1886, 3}}, paste_bay), true), paste,
         {.armor_repair = 60, .armor_repair_sustained = 60 * 0.4}},
        {"paste never used up", module({5275}, with({{84, 100}, {1886, 3}}, paste_bay), true), {{161, 0.01}, {786, 1}},
         {.armor_repair = 60, .armor_repair_sustained = 60}},
        {"a multiplier below 1 counts as 1", module({27}, {{84, 100}, {1886, 0.5}}, true), {},
         {.armor_repair = 20, .armor_repair_sustained = 20}},
        {"no charge, no multiplier", module({27}, {{84, 100}, {1886, 3}}), {},
         {.armor_repair = 20, .armor_repair_sustained = 20}},
        {"shield booster", module({4}, {{68, 50}}), {}, {.shield_boost = 10, .shield_boost_sustained = 10}},
        {"the multiplier is armor's only", module({4936}, with({{68, 50}, {1886, 3}}, paste_bay), true), paste,
         {.shield_boost = 10, .shield_boost_sustained = 4}},
        {"hull repairer", module({26}, {{83, 40}}), {}, {.hull_repair = 8, .hull_repair_sustained = 8}},
        {"remote armor", module({6188}, {{84, 100}}), {}, {.remote_armor = 20}},
        {"remote armor, other kind", module({6651}, {{84, 100}}), {}, {.remote_armor = 20}},
        {"mutadaptive remote armor", module({7166}, {{84, 100}, {2797, 0.5}}), {}, {.remote_armor = 30}},
        {"mutadaptive bonus below 0", module({7166}, {{84, 100}, {2797, -1}}), {}, {.remote_armor = 20}},
        {"remote shield", module({6186}, {{68, 50}}), {}, {.remote_shield = 10}},
        {"remote shield, other kind", module({6652}, {{68, 50}}), {}, {.remote_shield = 10}},
        {"remote hull", module({6185}, {{83, 40}}), {}, {.remote_hull = 8}},
        {"capacitor transfer", module({6184}, {{90, 100}}), {}, {.remote_cap = 20}},
        {"neutraliser", module({6187}, {{97, 200}}), {}, {.neut = 40}},
        {"the armor row comes first", module({6187, 27}, {{84, 100}, {97, 200}}), {},
         {.armor_repair = 20, .armor_repair_sustained = 20}},
        {"online only", module({27}, {{84, 100}}, false, 1), {}, {}},
        {"no cycle", Module{{{84, 100}}, {27}}, {}, {}},
    };
    for (const Case& c : cases) {
        const Fit fit{.modules = {c.module}, .charge = c.charge};
        // One data set serves both calls, so the type ids in the model mean the same to
        // fit_repair_rates.
        auto data = data_of(fit);
        const RepairRates got = fit_repair_rates(*data, build_dogma_fit(data, engine_fit_of(fit)));
        EXPECT_DOUBLE_EQ(got.armor_repair, c.want.armor_repair) << c.name;
        EXPECT_DOUBLE_EQ(got.armor_repair_sustained, c.want.armor_repair_sustained) << c.name;
        EXPECT_EQ(got.shield_boost, c.want.shield_boost) << c.name;
        EXPECT_DOUBLE_EQ(got.shield_boost_sustained, c.want.shield_boost_sustained) << c.name;
        EXPECT_EQ(got.hull_repair, c.want.hull_repair) << c.name;
        EXPECT_EQ(got.hull_repair_sustained, c.want.hull_repair_sustained) << c.name;
        EXPECT_EQ(got.remote_armor, c.want.remote_armor) << c.name;
        EXPECT_EQ(got.remote_shield, c.want.remote_shield) << c.name;
        EXPECT_EQ(got.remote_hull, c.want.remote_hull) << c.name;
        EXPECT_EQ(got.remote_cap, c.want.remote_cap) << c.name;
        EXPECT_EQ(got.neut, c.want.neut) << c.name;
    }
}

// The lock limit is the lower of the ship's and the pilot's, with a NaN from the ship or a missing
// pilot value set aside: 7 and 5 give 5, 7 and none give 7. The sensor is the strongest of
// attributes 208 to 211, compared in that order with a tie going to the later, so 20 in both 208
// and 209 gives ladar.
TEST(FitStats, ReadsTheShipsTargetingFigures) {
    struct Case {
        std::string name;
        Attrs hull, character;
        double max_locked;
        uint8_t kind;
        double strength;
    };
    const Case cases[] = {
        {"the pilot's limit is lower", {{192, 7}, {208, 12}}, {{192, 5}}, 5, kRadarSensor, 12},
        // With no strengths at all, each later 0 takes the place of the one before.
        {"the ship's limit is lower", {{192, 3}}, {{192, 5}}, 3, kGravimetricSensor, 0},
        {"the ship's limit is not a number", {{192, kNaN}}, {{192, 5}}, 5, kGravimetricSensor, 0},
        {"the pilot has no limit", {{192, 7}}, {}, 7, kGravimetricSensor, 0},
        {"the later of two equal strengths", {{208, 20}, {209, 20}}, {}, 0, kLadarSensor, 20},
        {"magnetometric", {{208, 10}, {209, 5}, {210, 30}, {211, 29}}, {}, 0, kMagnetometricSensor, 30},
        {"gravimetric", {{211, 18}}, {}, 0, kGravimetricSensor, 18},
    };
    for (const Case& c : cases) {
        Fit fit{.hull = c.hull, .character = c.character};
        // Shared by all cases. The multiplier of 0.5 would make the warp speed 1.5 if it were not
        // raised to 1.
        fit.hull.insert(fit.hull.end(), {{76, 60000}, {564, 330}, {1281, 0.5}, {600, 3}});
        const TargetingFigures got = ship_sensor_figures(model_of(fit));
        EXPECT_EQ(got.max_locked, c.max_locked) << c.name;
        EXPECT_EQ(got.sensor_kind, c.kind) << c.name;
        EXPECT_EQ(got.sensor_strength, c.strength) << c.name;
        EXPECT_EQ(got.target_range, 60000) << c.name;
        EXPECT_EQ(got.scan_resolution, 330) << c.name;
        EXPECT_EQ(got.warp_speed, 3) << c.name << ": a warp multiplier below 1 counts as 1";
    }
    // Above 1 the multiplier applies in full, 2.5 × 3 = 7.5. The cases above would also pass if it
    // were ignored altogether.
    const Fit fast{.hull = {{1281, 2.5}, {600, 3}}};
    EXPECT_EQ(ship_sensor_figures(model_of(fast)).warp_speed, 7.5);
}

// With nothing drawing on it the capacitor is stable at 100 %, and the score follows as 100 / 200
// + 0.5 = 1. Whole objects are compared, so the other members that the equality covers must come
// out at their defaults.
TEST(FitStats, SummarisesAnEmptyFit) {
    const Fit empty{};
    FitStats want;
    want.cap_stable_pct = 100;
    want.cap_score = 1;
    EXPECT_EQ(compute_fit_stats(data_of(empty), engine_fit_of(empty)), want);
}

// The score splits at 0.5. A capacitor that runs dry gets half its lifetime over 600 s, capped at
// 0.5: 300 s scores 0.25 and 900 s scores 0.5. A stable one gets 0.5 plus its level over 200, here
// 0.5 + 34.78 / 200, about 0.674.
TEST(FitStats, ScoresTheCapacitor) {
    struct Case {
        std::string name;
        Attrs hull;
        Attrs module;
        // Each case sets exactly one of the two: a level the capacitor settles at, or a time after
        // which it is dry.
        std::optional<double> stable, lasts;
        double score;
    };
    // Without recharge the lifetime can be counted: ten uses of 10, one every 30 s from the start,
    // empty the 100, and the eleventh fails at 300 s. A first use of 150 cannot be met, hence 0.
    const Attrs tank = {{482, 100}};   // no recharge
    const double balance = 34.779978322485;   // 24 GJ/s against a 25 GJ/s peak
    const Case cases[] = {
        {"runs dry after 300 s", tank, {{6, 10}, {73, 30000}}, std::nullopt, 300, 0.25},
        {"runs dry after 900 s", tank, {{6, 10}, {73, 90000}}, std::nullopt, 900, 0.5},
        {"lasts longer than 600 s", tank, {{6, 1}, {73, 100000}}, std::nullopt, 10000, 0.5},
        {"dry at once", tank, {{6, 150}, {73, 1000}}, std::nullopt, 0, 0},
        {"stable", {{482, 1000}, {55, 100000}}, {{6, 24}, {73, 1000}}, balance, std::nullopt, balance / 200 + 0.5},
    };
    for (const Case& c : cases) {
        const Fit fit{.hull = c.hull, .modules = {{c.module}}};
        const FitStats s = compute_fit_stats(data_of(fit), engine_fit_of(fit));
        EXPECT_EQ(s.cap_lasts_s, c.lasts) << c.name;
        // ASSERT ends the test on a mismatch, which keeps the next line from reading an empty
        // optional.
        ASSERT_EQ(s.cap_stable_pct.has_value(), c.stable.has_value()) << c.name;
        if (c.stable) EXPECT_NEAR(*s.cap_stable_pct, *c.stable, 1e-9) << c.name;
        EXPECT_NEAR(s.cap_score, c.score, 1e-9) << c.name;
    }
}

// The boost is measured against the mass including the module's own: the afterburner gives 300 ×
// (1 + 1 × 1.5e6 / 1.5e6) = 600, the microwarpdrive 300 × (1 + 5 × 2e6 / 2e6) = 1800. With the
// bare hull's mass the afterburner would come to 750.
TEST(FitStats, TakesTheFirstActivePropulsionModule) {
    // 300 m/s, 1,000,000 kg, agility 3. The afterburner adds 500,000 kg and
    // doubles the speed; the microwarpdrive would add 1,000,000 kg and more.
    const Attrs hull = {{37, 300}, {4, 1e6}, {70, 3}, {552, 40}};
    const Module ab{{{796, 5e5}, {20, 100}, {567, 1.5e6}}, {6730}};
    Module mwd{{{796, 1e6}, {20, 500}, {567, 2e6}}, {6731}};
    // The online copies differ in state alone. One that is passed over must add neither speed nor
    // mass, and the search must go on: ab_online before mwd still yields 1800.
    Module mwd_online = mwd;
    mwd_online.state = 1;
    Module ab_online = ab;
    ab_online.state = 1;
    struct Case {
        std::string name;
        std::vector<Module> modules;
        // The mass is checked through the align time: with the afterburner, ln 4 × 3 × 1.5 is
        // about 6.24 s.
        double speed, mass;
    };
    const Case cases[] = {
        {"none", {}, 300, 1e6},
        {"afterburner", {ab}, 600, 1.5e6},
        {"the first of two", {ab, mwd}, 600, 1.5e6},
        {"the other first", {mwd, ab}, 300 * (1 + 5 * 2e6 / 2e6), 2e6},
        {"online ones are not taken", {ab_online, mwd}, 300 * (1 + 5 * 2e6 / 2e6), 2e6},
        {"only online ones", {ab_online, mwd_online}, 300, 1e6},
    };
    for (const Case& c : cases) {
        const Fit fit{.hull = hull, .modules = c.modules};
        const FitStats s = compute_fit_stats(data_of(fit), engine_fit_of(fit));
        EXPECT_DOUBLE_EQ(s.speed, c.speed) << c.name;
        // The game's align time: ln 4 × agility × mass / 10^6.
        EXPECT_DOUBLE_EQ(s.align_s, kLn4 * 3 * c.mass / 1e6) << c.name;
        EXPECT_EQ(s.signature, 40) << c.name;
    }
    // Neither hull nor module has a mass, so the boost would divide 1e6 by 0; the unboosted speed
    // is expected instead.
    const Fit massless{.hull = {{37, 300}}, .modules = {{{{20, 100}, {567, 1e6}}, {6730}}}};
    EXPECT_EQ(compute_fit_stats(data_of(massless), engine_fit_of(massless)).speed, 300) << "no mass, no boost";
}

// Each local repair is scaled by its layer's ratio of effective to raw hit points, 2000 / 1000 = 2
// for the shield. Peak regeneration of 25 a second is scaled likewise, to 50. The ehp sums the
// layers: 2000 of shield, no armor and 100 of hull make 2100.
TEST(FitStats, AddsRepairsAndPassiveShieldToTheTank) {
    struct Case {
        std::string name;
        Attrs hull;
        double ehp, tank_rate;
    };
    // A shield booster of 100 every 5 s (20/s) and an armor repairer of 50 (10/s).
    const std::vector<Module> reps = {{{{68, 100}, {73, 5000}}, {4}}, {{{84, 50}, {73, 5000}}, {27}}};
    // The first four belong to the shield and double its hit points; the last four belong to the
    // hull and leave its 100 as they are.
    const Attrs resonances = {{271, 0.5}, {274, 0.5}, {273, 0.5}, {272, 0.5}, {113, 1}, {110, 1}, {109, 1}, {111, 1}};
    auto hull = [&](Attrs more) {
        more.insert(more.end(), resonances.begin(), resonances.end());
        return more;
    };
    const Case cases[] = {
        // 20 × 2 (shield EHP over HP) + 10 × 1 (armor has no HP: ratio 1).
        {"repairs in effective hit points", hull({{263, 1000}, {9, 100}}), 2100, 40 + 10},
        // Plus 2 × 2.5 × 1000 / 100 s.
        {"with the shield's peak regeneration", hull({{263, 1000}, {9, 100}, {479, 100000}}), 2100, 40 + 10 + 50},
        {"a shield with no hit points adds its raw rate", hull({{9, 100}, {479, 100000}}), 100, 20 + 10},
    };
    for (const Case& c : cases) {
        const Fit fit{.hull = c.hull, .modules = reps};
        const FitStats s = compute_fit_stats(data_of(fit), engine_fit_of(fit));
        EXPECT_DOUBLE_EQ(s.ehp, c.ehp) << c.name;
        // Without shield hit points the ratio would be 0 / 0, and the NaN would spoil the whole
        // sum. A ratio of 1 gives 20 + 10 = 30, and the regeneration, which is proportional to the
        // hit points, adds 0.
        EXPECT_DOUBLE_EQ(s.tank_rate, c.tank_rate) << c.name;
    }
}

// Drones are taken by rate, highest first, and one that does not fit is skipped rather than ending
// the choice. The bandwidth falls from 25 to 15 to 5, which the 4 uses up as third drone, so the 2
// stays behind. The last drone would mine 100 m³/s but is not in space.
TEST(FitStats, MinesWithActiveModulesAndTheBestDronesThatFit) {
    // Drones mining 10, 8, 6, 4 and 2 m³/s; 25 bandwidth, three may fly. The
    // 6 is too wide once the 10 and the 8 fly, so the 4 goes instead.
    struct Drone {
        double amount, bandwidth;
        bool in_space = true;
    };
    const std::vector<Drone> drones = {{40, 5}, {100, 10}, {60, 25}, {80, 10}, {20, 5}, {1000, 1, false}};
    // Receives the drone types first; data_of then adds hull, charge, character and modules to the
    // same set.
    FittingDataBuilder b;
    EngineFit extra;
    for (size_t i = 0; i < drones.size(); ++i) {
        const int64_t type = 300 + static_cast<int64_t>(i);
        b.type(type, {.category = kDroneCategory,
                      .attrs = {{73, 10000}, {77, drones[i].amount}, {1272, drones[i].bandwidth}}});
        extra.drones.push_back({type, drones[i].in_space});
    }
    // A mining laser of 600 m³ a minute, and one that is only online.
    const Fit fit{.hull = {{1271, 25}},
                  .modules = {{{{73, 60000}, {77, 600}}, {}}, {{{73, 60000}, {77, 600}}, {}, 1}},
                  .character = {{352, 3}}};
    EngineFit engine = engine_fit_of(fit);
    engine.drones = extra.drones;
    // The active laser gives 600 m³ / 60 s = 10 and the drones 22, so 32 in all.
    EXPECT_DOUBLE_EQ(compute_fit_stats(data_of(fit, b), engine).mining_rate, 10 + 10 + 8 + 4);
}

// The effect picks the formula: 10 and 6995 add attribute 158 to 54, 8037 stops at 54, 38 reads 99
// and ignores the 90000 in 54, and 101 takes speed and flight time from the charge. The rows that
// expect 0 show what does not count as reach, NaN included.
TEST(FitStats, ReachesAsFarAsTheLongestActiveWeapon) {
    struct Case {
        std::string name;
        Module module;
        Attrs charge;
        double reach;
    };
    // 10 thermal; the missile flies 4 s at 1000 m/s from 400 m out.
    const Attrs missile = {{118, 10}, {37, 1000}, {281, 4000}};
    const Case cases[] = {
        {"turret: optimal plus falloff", {{{54, 10000}, {158, 5000}}, {10}}, {}, 15000},
        {"spooling weapon", {{{54, 10000}, {158, 5000}}, {6995}}, {}, 15000},
        {"explodes at its optimal", {{{54, 20000}, {158, 5000}}, {8037}}, {}, 20000},
        {"area weapon", {{{99, 6000}, {54, 90000}}, {38}}, {}, 6000},
        // near 3600, far 4600, the far one reached 40 % of the time.
        {"launcher", {{}, {101}, 2, true}, missile, 3600 + 1000 * 0.4},
        {"launcher without a charge", {{}, {101}}, missile, 0},
        {"a charge that deals nothing", {{}, {101}, 2, true}, {{37, 1000}, {281, 4000}}, 0},
        {"a reach that is not a number", {{{54, kNaN}}, {10}}, {}, 0},
        {"not a weapon", {{{54, 10000}}, {}}, {}, 0},
        {"online only", {{{54, 10000}}, {10}, 1}, {}, 0},
    };
    for (const Case& c : cases) {
        const Fit fit{.hull = {{162, 400}}, .modules = {c.module}, .charge = c.charge};
        EXPECT_NEAR(compute_fit_stats(data_of(fit), engine_fit_of(fit)).weapon_range, c.reach, 1e-5) << c.name;
    }
    // The longest of several, and the damage of all of them.
    const Attrs turret = {{54, 10000}, {158, 5000}, {64, 2}, {51, 4000}};
    // The turret reaches 10000 + 5000 = 15000, so the area weapon's 16000 wins although it comes
    // second.
    const Fit fit{.hull = {{162, 400}},
                  .modules = {{turret, {10}, 2, true}, {{{99, 16000}, {114, 30}, {73, 10000}}, {38}}},
                  .charge = {{117, 30}}};
    const FitStats s = compute_fit_stats(data_of(fit), engine_fit_of(fit));
    EXPECT_EQ(s.weapon_range, 16000);
    // Damage is summed over both weapons, not taken from the longest one: 15 from the turret,
    // whose multiplier of 2 applies to the charge's 30, plus 3 makes 18.
    EXPECT_DOUBLE_EQ(s.dps, 2 * 30 / 4.0 + 30 / 10.0);
}

}  // namespace
}  // namespace vantrel::domain
