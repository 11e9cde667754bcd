/*
 * Builds a small made-up item set in which each type exists to exercise one fitting choice: better
 * variants, set bonuses, rigs, implants and fitting modules. Effects are registered first and
 * types then carry them by id, so an effect changes nothing until a type lists it. LabSetup
 * supplies the hull's limits and the faction modules' CPU, so a test decides what fits. lab_fit()
 * and lab_prices() use the same type ids.
 */
#include "tests/support/item_lab_fixture.hpp"

#include "tests/support/fitting_data_builder.hpp"

namespace vantrel::test::lab {

namespace {

constexpr int64_t kLowSlotEffect = 11, kHighSlotEffect = 12, kRigSlotEffect = 2663;
constexpr int64_t kAddShield = 900, kImperialRig = 901, kCaldariRig = 902, kImperialCount = 903, kCaldariCount = 904;
constexpr int64_t kCpuImplant = 905, kGridImplant = 906;
constexpr int64_t kCpuPercentAttr = 9200, kGridPercentAttr = 9201;
constexpr int64_t kImperialMarker = 6312, kCaldariMarker = 6313, kImperialCounter = 6316, kCaldariCounter = 6317;

}  // namespace

std::shared_ptr<const domain::FittingData> lab_data(const LabSetup& s) {
    FittingDataBuilder b;
    // These effects have no modifiers; types list them just to show the slot they belong in.
    for (int64_t slot : {kLowSlotEffect, kHighSlotEffect, kRigSlotEffect}) b.effect(slot, 0);
    b.effect(kAddShield, 0, {item_modifier("shipID", kShieldAttr, kShieldBonusAttr, 2)});
    // Two linked steps: the rig's own bonus is tied to its counter, and the ship's shield to that
    // bonus. What the counter collects therefore reaches the shield through kRigBonusAttr.
    b.effect(kImperialRig, 0, {item_modifier("itemID", kRigBonusAttr, kImperialCounter, 2),
                               item_modifier("shipID", kShieldAttr, kRigBonusAttr, 6)});
    b.effect(kCaldariRig, 0, {item_modifier("itemID", kRigBonusAttr, kCaldariCounter, 2),
                              item_modifier("shipID", kShieldAttr, kRigBonusAttr, 6)});
    // Carried by the set's modules, not by the rig: it ties the counter on items of group 5140 to
    // the carrier's marker. The number must stay equal to the group given to both synchronizers
    // below, or their counters get nothing.
    b.effect(kImperialCount, 0, {location_group_modifier("shipID", 5140, kImperialCounter, kImperialMarker, 2)});
    // Its own marker and counter keep the two sets apart: an Imperial module doesn't feed the
    // Caldari rig.
    b.effect(kCaldariCount, 0, {location_group_modifier("shipID", 5140, kCaldariCounter, kCaldariMarker, 2)});
    // Attributes 48 and 11 are the ones the hull fills from hull_cpu and hull_power.
    b.effect(kCpuImplant, 0, {item_modifier("shipID", 48, kCpuPercentAttr, 6)});
    b.effect(kGridImplant, 0, {item_modifier("shipID", 11, kGridPercentAttr, 6)});
    b.attr(kShieldAttr, {.name = "shieldCapacity"});

    b.type(kHull, {.name = "Test Hull", .group = 25, .category = kShipCategory,
                   .attrs = {{48, s.hull_cpu}, {11, s.hull_power}, {1132, s.calibration}, {1547, s.rig_size},
                             {1154, s.rig_slots}, {kShieldAttr, 1000}}});

    // Adds a low-slot module, in group 38 unless the spec names another. Effects written in the
    // spec are overwritten, so they must come as the third argument: kExtII ends up with {11,
    // 900}.
    auto low = [&](int64_t id, TypeSpec spec, std::vector<int64_t> effects) {
        spec.group = spec.group ? spec.group : 38;
        spec.category = kModuleCategory;
        spec.effects = {kLowSlotEffect};
        spec.effects.insert(spec.effects.end(), effects.begin(), effects.end());
        b.type(id, std::move(spec));
    };
    low(kExtI, {.name = "Shield Extender I", .attrs = {{50, 10}, {30, 30}, {kShieldBonusAttr, 100}}}, {kAddShield});
    // Variants point straight at the base type, kExtI, not at one another.
    low(kExtII, {.name = "Shield Extender II", .meta_group = 2,
                 .attrs = {{50, 15}, {30, 30}, {kShieldBonusAttr, 150}}, .variant_of = kExtI},
        {kAddShield});
    // Needs both the marker of 1, which is what gets counted, and kImperialCount, which carries it
    // to the rig.
    low(kExtImperial, {.name = "Imperial Navy Shield Extender", .meta_group = 4,
                       .attrs = {{50, s.faction_cpu}, {30, 30}, {kShieldBonusAttr, 200}, {kImperialMarker, 1}},
                       .variant_of = kExtI},
        {kAddShield, kImperialCount});
    low(kExtCaldari, {.name = "Caldari Navy Shield Extender", .meta_group = 4,
                      .attrs = {{50, s.caldari_cpu}, {30, 30}, {kShieldBonusAttr, 220}, {kCaldariMarker, 1}},
                      .variant_of = kExtI},
        {kAddShield, kCaldariCount});
    // A twin with the same numbers under another id, for tests where two equal choices compete.
    if (s.second_imperial)
        low(kExtImperialB, {.name = "Imperial Navy Shield Extender B", .meta_group = 4,
                            .attrs = {{50, s.faction_cpu}, {30, 30}, {kShieldBonusAttr, 200}, {kImperialMarker, 1}},
                            .variant_of = kExtI},
            {kAddShield, kImperialCount});
    // Neither damage control has a shield effect, so fitting one just uses up 5 or 6 CPU.
    low(kDcI, {.name = "Damage Control I", .attrs = {{50, 5}}}, {});
    low(kDcII, {.name = "Damage Control II", .meta_group = 2, .attrs = {{50, 6}}, .variant_of = kDcI}, {});

    b.type(kCloak, {.name = "Prototype Cloak", .group = 330, .category = kModuleCategory, .attrs = {{50, 5}},
                    .effects = {kHighSlotEffect}});
    // Has the Imperial marker but not kImperialCount, so fitting it adds nothing to the
    // synchronizer's counter.
    b.type(kCloakImperial, {.name = "Imperial Navy Cloak", .group = 330, .category = kModuleCategory,
                            .attrs = {{50, 5}, {kImperialMarker, 1}}, .effects = {kHighSlotEffect},
                            .variant_of = kCloak});

    // Unlike low(), keeps the effects written in the spec and puts the slot effect before them. It
    // also appends attribute 1547 as 1, the attribute the hull fills from rig_size, so specs must
    // not set it themselves.
    auto rig = [&](int64_t id, TypeSpec spec) {
        spec.group = spec.group ? spec.group : 774;
        spec.category = kModuleCategory;
        spec.attrs.push_back({1547, 1});
        spec.effects.insert(spec.effects.begin(), kRigSlotEffect);
        b.type(id, std::move(spec));
    };
    rig(kRigShieldI, {.name = "Core Defense Field Extender I", .attrs = {{1153, 100}, {kShieldBonusAttr, 50}},
                      .effects = {kAddShield}});
    rig(kRigShieldII, {.name = "Core Defense Field Extender II", .meta_group = 2,
                       .attrs = {{1153, 150}, {kShieldBonusAttr, 80}}, .effects = {kAddShield},
                       .variant_of = kRigShieldI});
    rig(kRigPlain, {.name = "Small Junk Rig I", .attrs = {{1153, 100}}});
    // Differs from the plain rig in taking 20 CPU as well.
    rig(kRigHeavy, {.name = "Small Heavy Rig I", .attrs = {{1153, 100}, {50, 20}}});
    // The counter starts at 0 and the bonus at 5, so the rig has a bonus of its own before any set
    // module is fitted.
    rig(kSyncImperial, {.name = "Imperial Navy Synchronizer", .group = 5140,
                        .attrs = {{1153, 100}, {kImperialCounter, 0}, {kRigBonusAttr, 5}},
                        .effects = {kImperialRig}});
    rig(kSyncCaldari, {.name = "Caldari Navy Synchronizer", .group = 5140,
                       .attrs = {{1153, 100}, {kCaldariCounter, 0}, {kRigBonusAttr, 5}}, .effects = {kCaldariRig}});

    // Always sets group 740 and adds no slot effect.
    auto implant = [&](int64_t id, TypeSpec spec) {
        spec.group = 740;
        spec.category = kImplantCategory;
        b.type(id, std::move(spec));
    };
    implant(kEE602, {.name = "Zainou 'Gypsy' CPU Management EE-602", .attrs = {{331, 6}, {kCpuPercentAttr, 2}},
                     .effects = {kCpuImplant}});
    implant(kEE605, {.name = "Zainou 'Gypsy' CPU Management EE-605", .attrs = {{331, 6}, {kCpuPercentAttr, 5}},
                     .effects = {kCpuImplant}});
    // Carries both effects with 3 each, so this one implant competes with the CPU and the power
    // grid ones.
    implant(kCA1, {.name = "Genolution Core Augmentation CA-1",
                   .attrs = {{331, 1}, {kCpuPercentAttr, 3}, {kGridPercentAttr, 3}},
                   .effects = {kCpuImplant, kGridImplant}});
    implant(kEG603, {.name = "Inherent Implants 'Squire' Power Grid Management EG-603",
                     .attrs = {{331, 7}, {kGridPercentAttr, 3}}, .effects = {kGridImplant}});

    // These modules reuse the implants' effects with 10 in place of 2 to 5, so a module and an
    // implant can solve the same shortage. Their own groups, 339 and 285, replace the default 38.
    low(kReactorControl, {.name = "Reactor Control Unit II", .group = 339, .attrs = {{kGridPercentAttr, 10}}},
        {kGridImplant});
    low(kCoProcessor, {.name = "Co-Processor II", .group = 285, .attrs = {{kCpuPercentAttr, 10}}}, {kCpuImplant});
    return b.build();
}

// Keeps the order given, and a repeated id becomes a separate entry. An empty list gives the bare
// hull.
domain::EngineFit lab_fit(const std::vector<int64_t>& modules) {
    domain::EngineFit fit{.ship = kHull};
    for (int64_t t : modules) fit.modules.push_back({t, 1, std::nullopt});
    return fit;
}

// Covers part of the set: the base types, the damage controls, the cloaks and kExtImperialB, among
// others, have no entry, so code reading the map must cope with a missing price.
std::map<int64_t, double> lab_prices() {
    return {{kEE602, 1e6},         {kEE605, 10e6},      {kCA1, 2e6},          {kEG603, 3e6},
            {kReactorControl, 5e6}, {kCoProcessor, 4e6}, {kExtII, 1.5e6},       {kExtImperial, 20e6},
            {kExtCaldari, 25e6},    {kRigShieldII, 3e6}, {kSyncImperial, 40e6}, {kSyncCaldari, 45e6}};
}

}  // namespace vantrel::test::lab
