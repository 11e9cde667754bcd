// The damage side of a fit that the editor's panels share: the NPC factions'
// damage profiles (the eleven a scene can name as its incoming damage, with the
// names the stats panel shows), effective hit points of one tank layer under a
// profile, a fit's weapon profiles summed into damage totals, the aimed target
// with its limits applied, and the time to lock a target. Pure functions that
// never fail.
#pragma once
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/weapon_profiles.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace vantrel::domain {

// Weights in the order EM, thermal, kinetic, explosive (the engine's
// DamageType); weights that sum to 0 mean even damage.
using DamageProfile = std::array<double, 4>;

struct FactionDamageProfile {
    std::string_view word;        // what a scene's `incoming` holds
    std::string_view name;        // shown after "against "
    std::array<double, 4> percent;   // EM, thermal, kinetic, explosive
};

// The factions in the order the editor lists them.
std::span<const FactionDamageProfile> faction_damage_profiles();

// The faction whose word is exactly `word` (same bytes: "Guristas" is not
// "guristas"), its percentages divided by 100; any other text, the empty one
// included, gives four zeros.
DamageProfile faction_profile_lookup(std::string_view word);

struct EffectiveHp {
    double ehp = 0;
    double factor = 0;   // the share of the profile's damage the layer takes
    bool operator==(const EffectiveHp&) const = default;
};

// Resists in percent, EM, thermal, kinetic, explosive, matched kind by kind
// with the profile. A layer that takes nothing keeps its raw hit points.
EffectiveHp effective_hp_factor(double hp, const std::array<double, 4>& resists, const DamageProfile& profile);

// Damage per second unless said otherwise.
struct DamageTotals {
    double em_dps = 0;
    double thermal_dps = 0;
    double kinetic_dps = 0;
    double explosive_dps = 0;
    double turret_dps = 0;    // turrets and area weapons
    double missile_dps = 0;
    double drone_dps = 0;     // drones and fighters
    double volley = 0;        // one cycle of the turrets, launchers and area weapons
    double sustained_dps = 0; // with reload pauses
    bool operator==(const DamageTotals&) const = default;
};

DamageTotals fit_damage_totals(std::span<const WeaponProfile> profiles);

// The aimed target the scene's figures are worked out against.
struct TargetProfile {
    std::array<double, 4> through{};   // share of each damage kind that gets through, EM first
    double signature = 0;              // m
    double speed = 0;                  // m/s
    double distance = 0;               // m
    double radius = 0;                 // m, added to the distance for angular velocity
    double across = 0;                 // 0 to 1: the share of the speed that is transversal
    bool operator==(const TargetProfile&) const = default;
};

// Every value that is not finite becomes 0, the others are held within their
// bounds (through 0..10, signature 0..1,000,000 m, speed 0..100,000 m/s,
// distance 0..10,000,000 m, radius 0..1,000,000 m, across 0..100 %, then a
// fraction).
TargetProfile clamp_fit_inputs(const Aim& aim);

// Seconds, at most 1800; nothing when the scan resolution (mm) or the
// signature (m) is not above 0.
std::optional<double> lock_time(double scan_resolution, double signature);

}  // namespace vantrel::domain
