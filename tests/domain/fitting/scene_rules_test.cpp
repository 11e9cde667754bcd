/*
 * Checks the rules that place a fit in a scene: buffs read from burst charges, modifiers and
 * events from hostile modules, a target slowed and painted by the fit's own modules, and the share
 * of weapon damage that lands. Where item data is needed, a test fills a FittingDataBuilder, takes
 * the result of build() and, for rules that work on a fit, passes it with an EngineFit to
 * build_dogma_fit, whose model goes to the rule. The incoming-effect tests share one data set, so
 * changing its ids or values touches several of them. Larger tests run a table of cases and print
 * the case on failure.
 */
#include "domain/fitting/scene_rules.hpp"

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
using Attrs = std::vector<std::pair<int64_t, double>>;

constexpr int64_t kHull = 587;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kMaxId = std::numeric_limits<int64_t>::max();

// Operation 6 applies the value as a percentage: -60 multiplies the attribute by 0.4 in the
// stacking test below. The value is not part of the Modifier; it travels beside it in a
// FixedModifier.
Modifier ship_modifier(std::string func, int64_t attr, std::optional<int64_t> skill = std::nullopt) {
    return Modifier{"shipID", std::move(func), attr, 0, 6, std::nullopt, skill};
}

// Buff ids and values sit in attribute pairs of the charge: 2468 with 2469, 2470 with 2471, 2472
// with 2473, 2536 with 2537. So 2468 = 10 and 2469 = 1 give buff 10 at value 1, and results keep
// the order of the pairs.
TEST(SceneRules, ReadsTheBuffsOfActiveBurstCharges) {
    struct Case {
        std::string name;
        Attrs charge;
        uint8_t state = 2;
        bool loaded = true;
        std::vector<BuffValue> want;
    };
    // Ids are stored as doubles, and casting one that is out of range to int64_t is undefined in
    // C++, so the edges are pinned here: 10.9 becomes 10, NaN becomes 0 and 1e30 becomes the
    // largest id. The literal 9.223372036854775e18 is held as 2^63 - 1024, which a cast could
    // represent, yet it too must come out as the largest id.
    const Case cases[] = {
        {"all four pairs in order", {{2468, 10}, {2469, 1}, {2470, 11}, {2471, 2}, {2472, 12}, {2473, 3}, {2536, 13},
                                     {2537, 4}},
         2, true, {{10, 1}, {11, 2}, {12, 3}, {13, 4}}},
        {"a value of 0 gives nothing", {{2468, 10}, {2469, 0}}, 2, true, {}},
        {"a value that is not a number is taken", {{2468, 10}, {2469, kNaN}}, 2, true, {{10, kNaN}}},
        {"an unknown buff", {{2468, 99}, {2469, 5}}, 2, true, {}},
        {"the id is truncated", {{2468, 10.9}, {2469, 5}}, 2, true, {{10, 5}}},
        {"an id of 0 or below", {{2468, 0}, {2469, 5}, {2470, -10}, {2471, 5}}, 2, true, {}},
        {"an id past the top saturates", {{2468, 1e30}, {2469, 5}}, 2, true, {{kMaxId, 5}}},
        {"just below 2^63 counts as the top", {{2468, 9.223372036854775e18}, {2469, 5}}, 2, true, {{kMaxId, 5}}},
        {"an id at or below -2^63 saturates below", {{2468, -1e30}, {2469, 5}}, 2, true, {}},
        {"an id that is not a number is 0", {{2468, kNaN}, {2469, 5}}, 2, true, {}},
        {"online only", {{2468, 10}, {2469, 1}}, 1, true, {}},
        {"no charge", {{2468, 10}, {2469, 1}}, 2, false, {}},
    };
    for (const Case& c : cases) {
        FittingDataBuilder b;
        // kMaxId is registered so that a saturated id shows up in the result; without it the pair
        // would be dropped as unknown, as 99 is.
        for (int64_t id : {int64_t{10}, int64_t{11}, int64_t{12}, int64_t{13}, kMaxId}) b.buff(id, {});
        auto data = b.type(100, {.category = kModuleCategory})
                        .type(200, {.category = kChargeCategory, .attrs = c.charge})
                        .build();
        // State 2 is active and 1 is online, so the same loaded charge gives its buffs in one
        // state and none in the other.
        EngineFit fit{.ship = kHull,
                      .modules = {{100, c.state, c.loaded ? std::optional<int64_t>(200) : std::nullopt}}};
        const auto got = burst_buffs(*data, build_dogma_fit(data, fit));
        // A fatal assertion, because the loop indexes c.want by the size of got and would read
        // past its end if the sizes differed.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].buff_id, c.want[k].buff_id) << c.name;
            // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
            if (std::isnan(c.want[k].value)) {
                EXPECT_TRUE(std::isnan(got[k].value)) << c.name;
            } else {
                EXPECT_EQ(got[k].value, c.want[k].value) << c.name;
            }
        }
    }
}

// Values are first reduced to one per buff, the highest or, for a buff marked lowest, the lowest;
// then each modifier of the buff receives that value. Buff 30 at 10, 25 and 15 gives 25 to both
// speed and range, not three modifiers for each.
TEST(SceneRules, KeepsOneValuePerBuff) {
    const Modifier speed = ship_modifier("ItemModifier", 37);
    const Modifier range = ship_modifier("LocationRequiredSkillModifier", 54, 3300);
    const Modifier sig = ship_modifier("ItemModifier", 552);
    FittingDataBuilder b;
    // Buff 30 is registered before 20, and one case lists it first too, so the ascending order of
    // the result has to come from the ids.
    b.buff(30, {.name = "speed", .modifiers = {speed, range}});
    b.buff(20, {.name = "signature", .lowest = true, .modifiers = {sig}});
    auto data = b.build();
    struct Case {
        std::string name;
        std::vector<BuffValue> buffs;
        std::vector<FixedModifier> want;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"the stronger of two, once", {{30, 10}, {30, 25}, {30, 15}}, {{speed, 25}, {range, 25}}},
        {"the lower for a buff marked lowest", {{20, -10}, {20, -30}, {20, -20}}, {{sig, -30}}},
        {"ascending buff id", {{30, 5}, {20, -3}}, {{sig, -3}, {speed, 5}, {range, 5}}},
        {"unknown buffs dropped", {{99, 50}, {30, 5}}, {{speed, 5}, {range, 5}}},
        {"a NaN never replaces", {{30, 5}, {30, kNaN}}, {{speed, 5}, {range, 5}}},
        {"a number replaces a NaN", {{20, kNaN}, {20, 4}}, {{sig, 4}}},
    };
    for (const Case& c : cases) EXPECT_EQ(burst_buff_modifiers(*data, c.buffs), c.want) << c.name;
    // Default-constructed data knows no buffs, so 30 counts as unknown and is dropped instead of
    // failing.
    EXPECT_TRUE(burst_buff_modifiers(FittingData{}, std::vector<BuffValue>{{30, 5}}).empty()) << "no buff table";
}

TEST(SceneRules, MakesTheModifiersOfEachElectronicWarfareKind) {
    // Values are matched to a kind's attributes by position. The longest kind takes four, so -99
    // must not turn up anywhere; a web uses -50 and ignores the rest.
    const std::vector<double> v = {-50, -20, -10, -5, -99};
    struct Case {
        EwarKind kind;
        std::vector<FixedModifier> want;
    };
    auto fixed = [](Modifier m, double value) { return FixedModifier{std::move(m), value}; };
    const std::string td = "LocationRequiredSkillModifier", gd = "OwnerRequiredSkillModifier";
    const Case cases[] = {
        {EwarKind::Web, {fixed(ship_modifier("ItemModifier", 37), -50)}},
        {EwarKind::Painter, {fixed(ship_modifier("ItemModifier", 552), -50)}},
        {EwarKind::Damp,
         {fixed(ship_modifier("ItemModifier", 76), -50), fixed(ship_modifier("ItemModifier", 564), -20)}},
        {EwarKind::Td,
         {fixed(ship_modifier(td, 160, 3300), -50), fixed(ship_modifier(td, 54, 3300), -20),
          fixed(ship_modifier(td, 158, 3300), -10)}},
        {EwarKind::Gd,
         {fixed(ship_modifier(gd, 37, 3319), -50), fixed(ship_modifier(gd, 281, 3319), -20),
          fixed(ship_modifier(gd, 653, 3319), -10), fixed(ship_modifier(gd, 654, 3319), -5)}},
    };
    for (const Case& c : cases) EXPECT_EQ(environment_modifiers(c.kind, v), c.want) << static_cast<int>(c.kind);
    // Three attributes but one value: the list stops after attribute 160 and is not filled up with
    // zero modifiers.
    EXPECT_EQ(environment_modifiers(EwarKind::Td, std::vector<double>{-7}),
              (std::vector<FixedModifier>{fixed(ship_modifier(td, 160, 3300), -7)}))
        << "fewer values, fewer modifiers";
}

// A hit in type_ids_by_name is not enough, since the name held in type_names must equal the query
// exactly. Id 3 has a matching key but is stored as "Target Painter I", so asking for "Target
// Painter II" finds nothing. Case matters for accented letters as well.
TEST(SceneRules, FindsTypesByTheirExactName) {
    FittingDataBuilder b;
    b.type(1, {.name = "Stasis Webifier II"}).type(2, {.name = "Héron"});
    b.data().type_ids_by_name["target painter ii"] = 3;   // names a type stored under another name
    b.data().type_names[3] = "Target Painter I";
    auto data = b.build();
    EXPECT_EQ(type_id_by_exact_name(*data, "Stasis Webifier II"), 1);
    EXPECT_EQ(type_id_by_exact_name(*data, "Héron"), 2);
    EXPECT_EQ(type_id_by_exact_name(*data, "stasis webifier ii"), std::nullopt);
    EXPECT_EQ(type_id_by_exact_name(*data, "HÉRON"), std::nullopt);
    EXPECT_EQ(type_id_by_exact_name(*data, "Target Painter II"), std::nullopt);
    EXPECT_EQ(type_id_by_exact_name(*data, ""), std::nullopt);
}

// The ten module types of the incoming kinds, each cycling in 5 s, and a hull
// whose resistance attributes scale them.
FittingDataBuilder incoming_data() {
    FittingDataBuilder b;
    // Marked not stackable so that repeated webs on attribute 37 are penalised;
    // IncomingWebsStackWithThePenalty depends on it.
    b.attr(37, {.default_value = 0, .stackable = false});
    // Ids follow the order of the add calls, from 1000 for the webifier to 1009 for the capacitor
    // transmitter. A later test replaces 1000 and 1007 by number, so new modules belong at the
    // end.
    int64_t id = 1000;
    auto add = [&](std::string name, Attrs attrs) {
        // Attribute 73 is the cycle time in milliseconds: 5000 becomes the 5 s in the expected
        // events and repair rates.
        attrs.push_back({73, 5000});
        b.type(id++, {.name = std::move(name), .category = kModuleCategory, .attrs = std::move(attrs)});
    };
    add("Stasis Webifier II", {{20, -60}});
    add("Target Painter II", {{554, 30}});
    add("Tracking Disruptor II", {{767, -20}, {351, -30}, {349, -40}});
    add("Guidance Disruptor II", {{547, -10}, {596, -11}, {847, -12}, {848, -13}});
    add("Remote Sensor Dampener II", {{309, -25}, {566, -35}});
    add("Medium Energy Neutralizer II", {{97, 100}});
    add("Heavy Energy Neutralizer II", {{97, 600}});
    add("Large Remote Shield Booster II", {{68, 500}});
    add("Large Remote Armor Repairer II", {{84, 400}});
    add("Large Remote Capacitor Transmitter II", {{90, 350}});
    // The hull's factors multiply what arrives: the 0.5 values halve painting and neutralising,
    // the 2 doubles repairs, and a factor of 1 leaves its effect as it is. Attribute 37 is the
    // speed of 1000 that the stacking test starts from.
    b.type(kHull, {.category = kShipCategory,
                   .attrs = {{37, 1000}, {2115, 1}, {2114, 0.5}, {2113, 1}, {2112, 1}, {2045, 0.5}, {2116, 2},
                             {6463, 1}}});
    return b;
}

// The hull carries no modules, so whatever comes back stems from on_you and the hull's own
// factors.
SceneEffects incoming(const std::shared_ptr<const FittingData>& data, const OnYou& on_you) {
    return incoming_effects(*data, build_dogma_fit(data, {.ship = kHull}), on_you);
}

TEST(SceneRules, TurnsIncomingEffectsIntoModifiersAndEvents) {
    auto data = incoming_data().build();
    const auto web = environment_modifiers(EwarKind::Web, std::vector<double>{-60});
    const auto painter = environment_modifiers(EwarKind::Painter, std::vector<double>{15});   // 30 × 0.5

    const SceneEffects webs = incoming(data, {{"web", 25}});
    EXPECT_EQ(webs.modifiers.size(), 20u) << "25 webs apply 20";
    // Repeated webs stay separate, identical modifiers. They are not merged here, because the
    // stacking penalty is worked out later, when the model applies them.
    for (const FixedModifier& m : webs.modifiers) EXPECT_EQ(m, web[0]);

    // The table's order, not the keys': webs before painters.
    const SceneEffects both = incoming(data, {{"painter", 1}, {"web", 1}, {"jammer", 3}, {"td", 0}});
    // Four keys leave two modifiers: "jammer" adds nothing, and neither does a count of 0.
    EXPECT_EQ(both.modifiers, (std::vector<FixedModifier>{web[0], painter[0]}));
    EXPECT_TRUE(both.cap_events.empty());

    const SceneEffects td = incoming(data, {{"td", 2}});
    // The order must follow the modifiers, not the attribute ids: 767 feeds attribute 160, 351
    // feeds 54 and 349 feeds 158. Distinct values make a swapped pair visible.
    const auto one_td = environment_modifiers(EwarKind::Td, std::vector<double>{-20, -30, -40});
    // Two disruptors are listed module by module, so the three modifiers repeat as a block.
    EXPECT_EQ(td.modifiers,
              (std::vector<FixedModifier>{one_td[0], one_td[1], one_td[2], one_td[0], one_td[1], one_td[2]}));
    EXPECT_EQ(incoming(data, {{"gd", 1}}).modifiers,
              environment_modifiers(EwarKind::Gd, std::vector<double>{-10, -11, -12, -13}));
    EXPECT_EQ(incoming(data, {{"damp", 1}}).modifiers,
              environment_modifiers(EwarKind::Damp, std::vector<double>{-25, -35}));

    // Neutralisers drain whatever the level, scaled by the ship's 0.5; a
    // transfer gives.
    const SceneEffects cap = incoming(data, {{"neut_m", 1}, {"neut_h", 2}, {"cap", 1}});
    // 100 × 0.5 gives 50 and 600 × 0.5 gives 300. Two heavy neutralisers stay two events, and a
    // negative need adds capacitor.
    EXPECT_EQ(cap.cap_events, (std::vector<CapEvent>{{.need = 50, .cycle_s = 5, .forced = true},
                                                     {.need = 300, .cycle_s = 5, .forced = true},
                                                     {.need = 300, .cycle_s = 5, .forced = true},
                                                     {.need = -350, .cycle_s = 5}}));

    const SceneEffects reps = incoming(data, {{"rep_s", 2}, {"rep_a", 1}});
    // Repairs are summed into a rate per second instead of events: two boosters of 500 every 5 s,
    // doubled by the hull, make 400.
    EXPECT_DOUBLE_EQ(reps.incoming_shield_rep, 2 * 500 / 5.0 * 2);
    EXPECT_DOUBLE_EQ(reps.incoming_armor_rep, 400 / 5.0 * 2);
    EXPECT_EQ(incoming(data, {}), SceneEffects{});
}

TEST(SceneRules, SkipsKindsWhoseModuleTheDataDoesNotName) {
    FittingDataBuilder b = incoming_data();
    // Replaces the webifier with a name that differs in the case of one letter, so the exact
    // lookup fails and three webs add nothing. The painter beside it must still work.
    b.type(1000, {.name = "Stasis webifier II", .category = kModuleCategory, .attrs = {{20, -60}}});
    // Replaces the shield booster without attribute 73. Dividing 500 by a missing cycle would give
    // infinity; the expected rate is 0.
    b.type(1007, {.name = "Large Remote Shield Booster II", .category = kModuleCategory, .attrs = {{68, 500}}});
    auto data = b.build();
    const SceneEffects got = incoming(data, {{"web", 3}, {"rep_s", 1}, {"painter", 1}});
    EXPECT_EQ(got.modifiers, environment_modifiers(EwarKind::Painter, std::vector<double>{15}));
    EXPECT_EQ(got.incoming_shield_rep, 0) << "no cycle, no repair";
}

TEST(SceneRules, IncomingWebsStackWithThePenalty) {
    auto data = incoming_data().build();
    // Carries the modifiers over to a fit as fixed_modifiers, the way incoming effects reach the
    // ship's attributes.
    EngineFit fit{.ship = kHull, .fixed_modifiers = incoming(data, {{"web", 3}}).modifiers};
    // The second and third equal webs count with weights of about 0.869 and 0.571, which brings
    // the speed from 1000 to about 125.9 instead of the 64 that three full webs would leave.
    const double w1 = std::exp(-std::pow(1 / 2.67, 2)), w2 = std::exp(-std::pow(2 / 2.67, 2));
    EXPECT_NEAR(dogma_attribute_value(build_dogma_fit(data, fit), kShipItem, 37),
                1000 * 0.4 * (1 - 0.6 * w1) * (1 - 0.6 * w2), 1e-9);
}

// Past the optimal the factor is 0.5 to the power of ((distance - optimal) / falloff)². At 20000
// that is two falloffs, so 0.5^4 = 0.0625. With a falloff of 0 or below nothing is left past the
// optimal, but at the optimal itself the factor is still 1, so that check has to come before the
// division.
TEST(SceneRules, FallsOffPastTheOptimal) {
    struct Case {
        double optimal, falloff, distance, want;
    };
    const Case cases[] = {
        {10000, 5000, 8000, 1},        {10000, 5000, 10000, 1},   {10000, 5000, 15000, 0.5},
        {10000, 5000, 20000, 0.0625},  {10000, 0, 10001, 0},      {10000, -1, 20000, 0},
        {10000, 0, 10000, 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(falloff_factor(c.optimal, c.falloff, c.distance), c.want)
            << c.optimal << " + " << c.falloff << " at " << c.distance;
}

TEST(SceneRules, SlowsAndPaintsTheTargetWithTheFitsOwnModules) {
    // Webs of -60 % within 10 km with 5 km falloff; a painter of +30 %.
    FittingDataBuilder b;
    // Attribute 54 is the optimal range and 2044 the falloff. Effect 6426 makes a module a web
    // with strength 20, effect 6425 a painter with strength 554.
    b.type(100, {.category = kModuleCategory, .attrs = {{20, -60}, {54, 10000}, {2044, 5000}}, .effects = {6426}});
    b.type(101, {.category = kModuleCategory, .attrs = {{554, 30}, {54, 10000}, {2044, 5000}}, .effects = {6425}});
    b.type(102, {.category = kModuleCategory, .attrs = {{20, -20}, {554, 10}, {54, 10000}}, .effects = {6426, 6425}});
    auto data = b.build();
    // The fields are positional: damage let through per type, signature, speed, distance, radius
    // and across.
    const TargetProfile target{{1, 1, 1, 1}, 100, 1000, 5000, 50, 0.5};
    auto at = [&](std::vector<EngineModule> modules, double distance) {
        TargetProfile t = target;
        t.distance = distance;
        return ewar_effects_at_range(*data, build_dogma_fit(data, {.ship = kHull, .modules = std::move(modules)}), t);
    };
    const double w1 = std::exp(-std::pow(1 / 2.67, 2)), w2 = std::exp(-std::pow(2 / 2.67, 2));

    // Three equal webs: about 0.1259 of the speed.
    const TargetProfile three = at({{100, 2}, {100, 2}, {100, 2}}, 5000);
    EXPECT_NEAR(three.speed / 1000, 0.4 * (1 - 0.6 * w1) * (1 - 0.6 * w2), 1e-12);
    EXPECT_NEAR(three.speed / 1000, 0.1259, 0.0001);
    // Webs may change the speed and nothing else, so the remaining fields are compared one by one.
    EXPECT_EQ(three.signature, 100);
    EXPECT_EQ(three.through, target.through);
    EXPECT_EQ(three.distance, 5000);
    EXPECT_EQ(three.radius, 50);
    EXPECT_EQ(three.across, 0.5);

    // Falloff weakens the bonus, from -60 % to -30 %, before it is applied, which leaves 700.
    EXPECT_DOUBLE_EQ(at({{100, 2}}, 15000).speed, 1000 * (1 - 0.3)) << "half its strength one falloff out";
    EXPECT_DOUBLE_EQ(at({{100, 1}}, 5000).speed, 1000) << "online webs do nothing";
    EXPECT_DOUBLE_EQ(at({{101, 2}}, 5000).signature, 130);
    // Strongest first, whatever the order: the -60 % counts fully.
    const double strong_first = 1000 * 0.4 * (1 - 0.2 * w1);
    // Here the weak web is fitted first. Applied in fit order the speed would be about 383; sorted
    // by strength it is about 330.
    EXPECT_DOUBLE_EQ(at({{102, 2}, {100, 2}}, 5000).speed, strong_first);
    EXPECT_DOUBLE_EQ(at({{100, 2}, {102, 2}}, 5000).speed, strong_first);
    // A module with both effects paints too; without a falloff it does nothing past 10 km.
    EXPECT_DOUBLE_EQ(at({{102, 2}, {101, 2}}, 5000).signature, 100 * 1.3 * (1 + 0.1 * w1));
    EXPECT_DOUBLE_EQ(at({{102, 2}}, 12000).signature, 100);
}

TEST(SceneRules, WorksOutTheShareOfDamageThatLands) {
    using P = WeaponProfile;
    const TargetProfile still{{1, 1, 1, 1}, 400, 0, 10000, 0, 0.5};
    // Copies the still target, so each case changes just the values it names.
    auto moving = [&](double speed, double distance = 10000, double signature = 400) {
        TargetProfile t = still;
        t.speed = speed;
        t.distance = distance;
        t.signature = signature;
        return t;
    };
    // Expected damage at hit chance c. Up to 0.01 of the shots do triple damage; the others
    // average 0.5 × (c + 0.99). At c = 1 this is 0.03 + 0.995 × 0.99 = 1.01505, which is why a
    // perfect turret scores above 1.
    auto share = [](double c) {
        return 3 * std::min(c, 0.01) + 0.5 * (c + 0.99) * std::max(c - std::min(c, 0.01), 0.0);
    };
    struct Case {
        std::string name;
        // Argument order in the cases: Tracking takes optimal, falloff, tracking; DroneOrbit takes
        // speed, optimal, falloff, tracking; Explosion takes near reach, far reach, the share
        // landing between them, then explosion radius, velocity and exponent; Squadron takes just
        // those last three; Area takes its reach.
        std::variant<P::Tracking, P::Explosion, P::Area, P::DroneOrbit, P::Squadron> application;
        TargetProfile target;
        double want;
    };
    const P::Tracking turret{10000, 5000, 0.1};
    // 100 m/s across half: w = 50 / 10000 = 0.005 rad/s; g = (0.005 × 40000 / (0.1 × 400))² = 25.
    // One falloff out the angle is smaller: w = 50 / 15000.
    const double x = 50.0 / 15000 * 40000 / (0.1 * 400);
    // The radius lengthens the distance used for the angle to 15000, but not the range: the target
    // is still at the optimal, so the exponent is x² without the 1 for falloff.
    TargetProfile with_radius = moving(100);
    with_radius.radius = 5000;
    // The smallest of 1, q and the speed term applies, where q is signature over explosion radius.
    // With velocity -50 the term is the root of (-50 × 0.5 / 100), which is NaN, and the result
    // must stay at q = 0.5. Zero tracking against a still target must not become 0 / 0. A drone
    // that merely matches its target's speed of 100 already deals nothing.
    const Case cases[] = {
        {"a still target at the optimal", turret, still, 1.01505},
        {"one falloff out", turret, moving(0, 15000), share(0.5)},
        {"moving across", turret, moving(100), share(std::exp2(-25))},
        {"moving across, one falloff out", turret, moving(100, 15000), share(std::exp2(-(x * x + 1)))},
        {"the target's radius counts in the angle", turret, with_radius, share(std::exp2(-x * x))},
        {"no signature", turret, moving(0, 10000, 0), 0},
        {"no tracking against a moving target", P::Tracking{10000, 5000, 0}, moving(100), 0},
        {"no tracking against a still one", P::Tracking{10000, 5000, 0}, still, 1.01505},
        {"past the optimal with no falloff", P::Tracking{5000, 0, 0.1}, still, 0},
        // The drone orbits at max(optimal, 500): w = (1 - 100/500) × 0.5 × 100 / 500 = 0.08.
        {"a drone slower than its target", P::DroneOrbit{100, 1000, 0, 1}, moving(100), 0},
        {"a drone faster than its target", P::DroneOrbit{500, 200, 0, 1}, moving(100, 90000),
         share(std::exp2(-(0.08 * 40000 / 400) * (0.08 * 40000 / 400)))},
        {"a drone against no signature", P::DroneOrbit{500, 200, 0, 1}, moving(100, 10000, 0), 0},
        {"within the near reach", P::Explosion{20000, 30000, 0.4, 0, 0, 0}, still, 1},
        {"within the far reach", P::Explosion{5000, 30000, 0.4, 0, 0, 0}, still, 0.4},
        {"out of reach", P::Explosion{5000, 8000, 0.4, 0, 0, 0}, still, 0},
        {"a small still target", P::Explosion{20000, 0, 0, 800, 100, 0.5}, still, 0.5},
        {"a large still target", P::Explosion{20000, 0, 0, 200, 100, 0.5}, still, 1},
        // q = 400 / 100 = 4 capped at 1 by the speed term: (50 × 4 / 800)^0.5 = 0.5.
        {"a fast target", P::Explosion{20000, 0, 0, 100, 50, 0.5}, moving(800), 0.5},
        {"a speed term that is not a number", P::Explosion{20000, 0, 0, 800, -50, 0.5}, moving(100), 0.5},
        {"area within reach", P::Area{10000}, still, 1},
        {"area out of reach", P::Area{9999}, still, 0},
        {"fighters with no explosion radius", P::Squadron{0, 0, 0}, moving(800, 1e6), 1},
        {"fighters against a fast target", P::Squadron{100, 50, 0.5}, moving(800, 1e6), 0.5},
    };
    for (const Case& c : cases) {
        const P profile{.application = c.application, .damage_em = 1, .cycle_s = 1};
        // The tolerance is absolute and far below the roughly 9e-8 wanted for the turret against a
        // target moving across, so that tiny share is still checked.
        EXPECT_NEAR(hit_factor(profile, c.target), c.want, 1e-12) << c.name;
    }
}

TEST(SceneRules, AddsTheDamageThatLands) {
    using P = WeaponProfile;
    // The shares let through run em, thermal, kinetic, explosive. The 0 cancels the 1000 kinetic
    // damage, and the 2 doubles the explosive damage.
    const TargetProfile target{{0.5, 1, 0, 2}, 400, 0, 10000, 0, 0.5};
    // The turret sets no reload_factor and counts in full, so the factor has to default to 1.
    const std::vector<P> profiles = {
        {.application = P::Area{20000}, .damage_em = 100, .damage_thermal = 30, .damage_kinetic = 1000,
         .damage_explosive = 10, .cycle_s = 10, .reload_factor = 0.5},
        {.application = P::Area{5000}, .damage_em = 1000, .cycle_s = 1},
        {.application = P::Tracking{10000, 5000, 1}, .damage_thermal = 10, .cycle_s = 2},
    };
    // (50 + 30 + 0 + 20) / 10 × 0.5, nothing from the one out of reach, and the
    // turret's 1.01505 × 10 / 2.
    EXPECT_DOUBLE_EQ(applied_dps(profiles, target), 5 + 1.01505 * 5);
    EXPECT_EQ(applied_dps({}, target), 0);
}

}  // namespace
}  // namespace vantrel::domain
