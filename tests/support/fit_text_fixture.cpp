/*
 * Fills a builder with a fixed set of attributes, effects and types and returns the finished data
 * as a shared read-only object. What a type can do in a fit follows from its entries: the effects
 * give a module its slot kind and whether it can be active, and group and category tell hulls,
 * stances, charges, drones and the rest apart.
 */
#include "tests/support/fit_text_fixture.hpp"

#include "tests/support/fitting_data_builder.hpp"

namespace vantrel::test {

std::shared_ptr<const domain::FittingData> fit_text_data() {
    constexpr int64_t kActive = 9001, kTargeted = 9002;
    constexpr int64_t kShipModeGroup = 1306, kCloakGroup = 330;
    FittingDataBuilder b;
    b.attr(kCpuAttr, {.name = "cpu"}).attr(kPowerAttr, {.name = "power"});
    // The second argument is the effect's category: 1 for kActive, 2 for kTargeted.
    b.effect(kActive, 1).effect(kTargeted, 2);
    b.type(kTextHull, {.name = "Svipul", .group = 1305, .category = kShipCategory});
    b.type(kTextPlainHull, {.name = "Rifter", .group = 25, .category = kShipCategory});
    // Shares the stances' group and begins with "Svipul", but no blank follows, so matching the
    // hull's name together with a blank leaves it out.
    b.type(kDecoyMode, {.name = "SvipulX Mode", .group = kShipModeGroup, .category = kShipCategory});
    // Added before the sharpshooter stance although its id is higher (7001 against 7000), so the
    // order of adding is not the order of ids.
    b.type(kDefenseMode, {.name = "Svipul Defense Mode", .group = kShipModeGroup, .category = kShipCategory});
    b.type(kSharpshooterMode, {.name = "Svipul Sharpshooter Mode", .group = kShipModeGroup, .category = kShipCategory});
    // Effect 12 marks a high slot, 13 a mid and 11 a low one; the second effect is what makes the
    // module active.
    b.type(kLauncher, {.name = "Light Missile Launcher II", .group = 507, .category = kModuleCategory,
                       .effects = {12, kActive}});
    b.type(kSalvager, {.name = "Salvager I", .group = 1122, .category = kModuleCategory, .effects = {12, kActive}});
    b.type(kCloak, {.name = "Prototype Cloaking Device I", .group = kCloakGroup, .category = kModuleCategory,
                    .effects = {12, kActive}});
    b.type(kWeb, {.name = "Stasis Webifier II", .group = 65, .category = kModuleCategory, .effects = {13, kActive}});
    b.type(kCapBooster, {.name = "Medium Capacitor Booster II", .group = 76, .category = kModuleCategory,
                         .effects = {13, kActive}});
    // Carries kTargeted in place of kActive, so code that looks only for category 1 does not see
    // this module as active.
    b.type(kPainter, {.name = "Target Painter II", .group = 379, .category = kModuleCategory,
                      .effects = {13, kTargeted}});
    // The one type here with both named attributes, so a mutated cpu or power has a base value to
    // differ from.
    b.type(kDamageControl, {.name = "Damage Control II", .group = 60, .category = kModuleCategory,
                            .attrs = {{kCpuAttr, 10}, {kPowerAttr, 1}}, .effects = {11, kActive}});
    // Only the slot effect, which makes it passive.
    b.type(kMembrane, {.name = "Multispectrum Energized Membrane II", .group = 98, .category = kModuleCategory,
                       .effects = {11}});
    b.type(kRig, {.name = "Small Core Defense Field Extender I", .group = 774, .category = kModuleCategory,
                  .effects = {2663}});
    b.type(kSubsystem, {.name = "Loki Core - Dissolution Sequencer", .group = 957, .category = kSubsystemCategory,
                        .effects = {3772}});
    // Charges have no effects, and so no slot kind.
    b.type(kMissile, {.name = "Scourge Light Missile", .group = 384, .category = kChargeCategory});
    b.type(kCapCharge, {.name = "Navy Cap Booster 400", .group = 87, .category = kChargeCategory});
    b.type(kDrone, {.name = "Hobgoblin II", .group = 100, .category = kDroneCategory});
    b.type(kOtherDrone, {.name = "Warrior II", .group = 100, .category = kDroneCategory});
    // Attribute 2215 holds the squadron size, 9.
    b.type(kFighter, {.name = "Firbolg I", .group = 1652, .category = kFighterCategory, .attrs = {{2215, 9}}});
    b.type(kImplant, {.name = "Genolution Core Augmentation CA-1", .group = 300, .category = kImplantCategory});
    b.type(kBooster, {.name = "Standard Blue Pill Booster", .group = 303, .category = kImplantCategory});
    b.type(kPaste, {.name = "Nanite Repair Paste", .group = 916, .category = 17});
    return b.build();
}

}  // namespace vantrel::test
