// The surroundings of the fittings tests: small fitting data (a hull, modules of
// every rack, a launcher and a turret with the charges they take, drones, a
// fighter, a container and a type without a name), a fresh home with ESI on a
// loopback fake, the ESI and fittings clocks standing still, pilots in the
// characters file, and the fittings caches empty before and after.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/owned_ships.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_fittings_clock.hpp"
#include "tests/support/fitting_data_builder.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace vantrel::app {

inline constexpr int64_t kRifter = 587;
inline constexpr int64_t kLauncher = 3001;      // takes charges of groups 384 and 385, no size
inline constexpr int64_t kAutocannon = 3101;    // takes group 83 of size 1
inline constexpr int64_t kOtherGun = 3102;      // "Light Neutron Blaster I"; takes nothing
inline constexpr int64_t kDamageControl = 3201; // low
inline constexpr int64_t kAfterburner = 3301;   // mid
inline constexpr int64_t kRig = 3401;
inline constexpr int64_t kSubsystem = 3501;
inline constexpr int64_t kScourge = 4001;       // group 384
inline constexpr int64_t kNova = 4002;          // group 385
inline constexpr int64_t kEmpS = 4101;          // group 83, size 1
inline constexpr int64_t kEmpM = 4102;          // group 83, size 2
inline constexpr int64_t kFusionS = 4103;       // group 83, no attributes at all
inline constexpr int64_t kNamelessCharge = 4199;// group 83, size 1, no name
inline constexpr int64_t kWarrior = 2486;       // drone
inline constexpr int64_t kTemplar = 2900;       // fighter
inline constexpr int64_t kContainer = 3465;
inline constexpr int64_t kNameless = 9999;      // a module without a name

inline std::shared_ptr<const domain::FittingData> fittings_data() {
    using test::kChargeCategory, test::kModuleCategory;
    test::FittingDataBuilder b;
    b.effect(12, 0)
        .type(kRifter, {.name = "Rifter", .group = 25, .category = test::kShipCategory, .group_name = "Frigate"})
        .type(kLauncher, {.name = "Light Missile Launcher II", .group = 507, .category = kModuleCategory,
                          .attrs = {{604, 384}, {605, 385.9}, {606, -3}, {609, 0}}})
        .type(kAutocannon, {.name = "200mm AutoCannon II", .group = 55, .category = kModuleCategory,
                            .attrs = {{604, 83}, {128, 1}}})
        .type(kOtherGun, {.name = "Light Neutron Blaster I", .group = 74, .category = kModuleCategory})
        .type(kDamageControl, {.name = "Damage Control II", .group = 60, .category = kModuleCategory,
                               .attrs = {{50, 1}}})
        .type(kAfterburner, {.name = "1MN Afterburner II", .group = 46, .category = kModuleCategory})
        .type(kRig, {.name = "Small Projectile Burst Aerator I", .group = 779, .category = kModuleCategory})
        .type(kSubsystem, {.name = "Legion Core", .group = 958, .category = test::kSubsystemCategory})
        .type(kScourge, {.name = "Scourge Light Missile", .group = 384, .category = kChargeCategory})
        .type(kNova, {.name = "Nova Light Missile", .group = 385, .category = kChargeCategory, .attrs = {{128, 4}}})
        .type(kEmpS, {.name = "EMP S", .group = 83, .category = kChargeCategory, .attrs = {{128, 1}}})
        .type(kEmpM, {.name = "EMP M", .group = 83, .category = kChargeCategory, .attrs = {{128, 2}}})
        .type(kNamelessCharge, {.group = 83, .category = kChargeCategory, .attrs = {{128, 1}}})
        .type(kWarrior, {.name = "Warrior II", .group = 100, .category = test::kDroneCategory})
        .type(kTemplar, {.name = "Templar I", .group = 1652, .category = test::kFighterCategory})
        .type(kContainer, {.name = "Large Secure Container", .group = 340, .category = 2})
        .type(kFusionS, {.name = "Fusion S", .group = 83, .category = kChargeCategory})
        .type(kNameless, {.group = 53, .category = kModuleCategory});
    b.data().type_attrs.erase(kFusionS);
    return b.build();
}

inline void PrintTo(const ShipFit& f, std::ostream* os) {
    *os << "{" << f.pilot << " | " << f.name << " | " << f.location << " | " << testing::PrintToString(f.eft) << " | "
        << f.character_id << " " << f.item_id << " " << f.type_id << (f.fitted ? " fitted" : "") << "}";
}

class FittingsFixture : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    test::FakeFittingsClock clock;
    std::shared_ptr<const domain::FittingData> data = fittings_data();
    core::CharacterMap pilots;

    void SetUp() override {
        core::reset_token_refresh_state_for_tests();
        reset_fitting_data_for_tests();
        reset_owned_ships_for_tests();
    }
    void TearDown() override {
        reset_fitting_data_for_tests();
        reset_owned_ships_for_tests();
    }

    core::Character& add_pilot(int64_t id, std::string name) {
        return pilots[id] = test::pilot_record(id, std::move(name));
    }
    void save_pilots() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }
};

}  // namespace vantrel::app
