// The small universe.db of the fit editor's route tests: a Rifter whose
// signature, speed and radius round and whose shield takes half the EM and a
// quarter of the thermal damage, a hull with two stances, an autocannon with
// a charge that fits three times and a launcher with two missiles, a drone and
// a skill the launcher needs.
#pragma once
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kEditUniverseRows =
    "INSERT INTO type_info VALUES"
    " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),"
    " (34317, 'Confessor', 1305, 'Tactical Destroyer', 6, 'Ship', NULL, 1, 5000, 1),"
    " (34321, 'Confessor Sharpshooter Mode', 1306, 'Ship Modifiers', 6, 'Ship', NULL, 1, 1, 0),"
    " (34319, 'Confessor Defense Mode', 1306, 'Ship Modifiers', 6, 'Ship', NULL, 1, 1, 0),"
    " (3101, '200mm AutoCannon II', 55, 'Projectile Weapon', 7, 'Module', NULL, 1, 5, 1),"
    " (3001, 'Light Missile Launcher II', 507, 'Missile Launcher Light', 7, 'Module', NULL, 1, 5, 1),"
    " (4101, 'EMP S', 83, 'Projectile Ammo', 8, 'Charge', NULL, 100, 0.1, 1),"
    " (4001, 'Scourge Light Missile', 384, 'Light Missile', 8, 'Charge', NULL, 100, 0.015, 1),"
    " (2486, 'Warrior II', 100, 'Combat Drone', 18, 'Drone', NULL, 1, 5, 1),"
    " (3319, 'Missile Launcher Operation', 255, 'Missiles', 16, 'Skill', NULL, 1, 0.01, 1);"
    "INSERT INTO type_attrs VALUES"
    " (587, 14, 9), (587, 13, 2), (587, 12, 2), (587, 552, 35.5), (587, 37, 365.5), (587, 162, 31),"
    " (587, 48, 130), (587, 11, 40), (587, 263, 400), (587, 271, 0.5), (587, 274, 0.25), (587, 273, 1),"
    " (587, 272, 1), (587, 9, 100), (587, 113, 1), (587, 110, 1), (587, 109, 1), (587, 111, 1),"
    " (34317, 14, 3), (34317, 13, 2), (34317, 12, 2),"
    " (3101, 50, 10), (3101, 30, 5), (3101, 604, 83), (3101, 128, 1), (3101, 38, 0.3),"
    " (3001, 50, 10), (3001, 30, 5), (3001, 604, 384), (3001, 38, 0.2), (3001, 182, 3319), (3001, 277, 1),"
    " (4101, 128, 1), (4101, 161, 0.1), (4001, 161, 0.015);"
    "INSERT INTO type_effects VALUES (3101, 12, 0), (3001, 12, 0);"
    "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');";

}  // namespace vantrel::app
