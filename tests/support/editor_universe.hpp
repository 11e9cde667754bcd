// The small star map the fit editor's browser tests serve: a frigate with two
// high slots, one mid and one low, a destroyer to shoot at, three modules and
// a charge, as rows for write_installed_universe.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::test {

inline constexpr int64_t kEditorRifter = 587, kEditorThrasher = 16242;
inline constexpr int64_t kEditorAutocannon = 3101, kEditorDamageControl = 2048, kEditorAfterburner = 12056;
inline constexpr int64_t kEditorAmmo = 4101;

inline constexpr std::string_view kEditorUniverseRows =
    "INSERT INTO type_info VALUES"
    " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),"
    " (16242, 'Thrasher', 420, 'Destroyer', 6, 'Ship', NULL, 1, 43000, 1),"
    " (3101, '200mm AutoCannon II', 55, 'Projectile Weapon', 7, 'Module', NULL, 1, 5, 1),"
    " (2048, 'Damage Control II', 60, 'Damage Control', 7, 'Module', NULL, 1, 5, 1),"
    " (12056, '1MN Afterburner II', 46, 'Propulsion Module', 7, 'Module', NULL, 1, 5, 1),"
    " (4101, 'EMP S', 83, 'Projectile Ammo', 8, 'Charge', NULL, 100, 0.1, 1);"
    "INSERT INTO type_attrs VALUES"
    " (587, 14, 2), (587, 13, 1), (587, 12, 1), (587, 48, 130), (587, 11, 40), (587, 552, 35.5),"
    " (587, 37, 365.5), (587, 162, 31), (587, 263, 400), (587, 265, 300), (587, 9, 350),"
    " (16242, 14, 3), (16242, 13, 1), (16242, 12, 1), (16242, 552, 86.4), (16242, 37, 250.6),"
    " (16242, 162, 40), (16242, 263, 700),"
    " (3101, 50, 10), (3101, 30, 5), (3101, 604, 83), (3101, 128, 1),"
    " (2048, 50, 20), (2048, 30, 1), (12056, 50, 15), (12056, 30, 10), (4101, 128, 1);"
    "INSERT INTO type_effects VALUES (3101, 12, 0), (2048, 11, 0), (12056, 13, 0);"
    "INSERT INTO dogma_effects VALUES (11, 'loPower', 0, '[]'), (12, 'hiPower', 0, '[]'), (13, 'medPower', 0, '[]');";

}  // namespace vantrel::test
