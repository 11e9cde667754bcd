// The weapons of an evaluated fit as damage profiles: what one cycle of each
// active weapon module, each flying drone and each fighter squadron deals by
// damage kind, how often, and how it lands on a target. The fit summary, the
// damage totals and the scene's applied damage all start from
// fit_weapon_stats; weapon_class, missile_flight and the drone choice are
// shared with the summary's reach and drone mining.
#pragma once
#include "domain/fitting/dogma.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace vantrel::domain {

// A module type's weapon class, from its effects.
inline constexpr uint8_t kTrackingWeapon = 0;       // turrets
inline constexpr uint8_t kSpoolingWeapon = 1;       // a tracking weapon whose multiplier rises to its full value
inline constexpr uint8_t kLauncherWeapon = 2;       // the loaded charge flies
inline constexpr uint8_t kExplosionWeapon = 3;      // explodes at the module's own range
inline constexpr uint8_t kAreaWeapon = 4;           // hits everything within its reach
inline constexpr uint8_t kNotAWeapon = 255;

// A profile's group in the damage totals.
inline constexpr uint8_t kTurretGroup = 0;   // classes 0, 1 and 3
inline constexpr uint8_t kLauncherGroup = 1;
inline constexpr uint8_t kAreaGroup = 2;
inline constexpr uint8_t kDroneGroup = 3;
inline constexpr uint8_t kFighterGroup = 4;

// The signature resolution a profile's tracking is scaled to.
inline constexpr double kTrackingResolution = 40000;

// How a profile's damage is applied to a target. The tracking values are the
// weapon's tracking scaled to kTrackingResolution.
struct WeaponTracking {
    double optimal = 0;   // m
    double falloff = 0;   // m
    double tracking = 0;
    bool operator==(const WeaponTracking&) const = default;
};
struct WeaponExplosion {
    double near = 0;        // m, always reached
    double far = 0;         // m, reached with probability far_share
    double far_share = 0;   // 0 to 1
    double explosion_radius = 0;
    double explosion_velocity = 0;
    double drf = 0;         // exponent of the speed term
    bool operator==(const WeaponExplosion&) const = default;
};
struct WeaponArea {
    double reach = 0;   // m
    bool operator==(const WeaponArea&) const = default;
};
struct WeaponDroneOrbit {
    double velocity = 0;   // m/s
    double optimal = 0;
    double falloff = 0;
    double tracking = 0;
    bool operator==(const WeaponDroneOrbit&) const = default;
};
struct WeaponSquadron {
    double explosion_radius = 0;
    double explosion_velocity = 0;
    double drf = 0;
    bool operator==(const WeaponSquadron&) const = default;
};

struct WeaponProfile {
    using Tracking = WeaponTracking;
    using Explosion = WeaponExplosion;
    using Area = WeaponArea;
    using DroneOrbit = WeaponDroneOrbit;
    using Squadron = WeaponSquadron;

    std::variant<Tracking, Explosion, Area, DroneOrbit, Squadron> application;
    uint64_t item = 0;      // the module, drone or fighter item of the model
    uint64_t type_id = 0;
    double damage_em = 0;   // HP per cycle
    double damage_thermal = 0;
    double damage_kinetic = 0;
    double damage_explosive = 0;
    double cycle_s = 0;
    double reload_factor = 1;   // share of time spent firing between reloads
    uint8_t group = kTurretGroup;
    bool operator==(const WeaponProfile&) const = default;
};

// The charge reaches `near` always and `far` with probability `share`.
struct MissileFlight {
    double near = 0;
    double far = 0;
    double share = 0;
    bool operator==(const MissileFlight&) const = default;
};

struct DroneProfile {
    double bandwidth = 0;
    WeaponProfile profile;
    bool operator==(const DroneProfile&) const = default;
};

// One drone that may fly: its rate (the sort key) and the bandwidth it takes.
struct DroneCandidate {
    double rate = 0;
    double bandwidth = 0;
};

// Raw damage per second of one profile, unguarded: the four damages in the
// profile's order over the cycle (a zero cycle gives infinity or NaN).
double weapon_dps(const WeaponProfile& profile);

// The first of the effects 38, 6995, 10, 34, 8037, 101 (in that order) that the
// type has decides the class; kNotAWeapon without any.
uint8_t weapon_class(std::span<const int64_t> effects);

// The active weapon modules in model order, then the drones that fly (highest
// raw damage per second first). Fighters are not included.
std::vector<WeaponProfile> fit_weapon_stats(const FittingData& data, const DogmaModel& model);

// Flight time in seconds; the ship's radius is where the charge starts.
MissileFlight missile_flight(double velocity, double flight_time_s, double mass, double agility, double ship_radius);

// The flight of a loaded charge: its velocity, flight time, mass and agility,
// from the ship's radius.
MissileFlight charge_flight(const DogmaModel& model, size_t charge_item);

// Nothing when the drone has no cycle or deals no damage. A drone slower than
// 1 m/s is a stationary tracking weapon.
std::optional<DroneProfile> drone_profile(const DogmaModel& model, size_t drone_item);

// The n-th fighter item of the model flies in a squadron of the n-th size; a
// fighter past the end of `squadron_sizes` ends the walk.
std::vector<WeaponProfile> fighter_profiles(const FittingData& data, const DogmaModel& model,
                                            std::span<const int64_t> squadron_sizes);

// How many drones the pilot may fly: character attribute 352, below 0 as 0,
// beyond the range of a count its largest value.
uint64_t allowed_drone_count(const DogmaModel& model);

// The positions of the candidates that fly, in the order taken: by rate highest
// first (stable; a total order, so NaN and infinity sort too, NaN first), each
// taken while the count lasts when its bandwidth is within what is left
// (1e-9 slack), skipped otherwise.
std::vector<size_t> drone_choice(std::span<const DroneCandidate> candidates, uint64_t allowed, double bandwidth);

}  // namespace vantrel::domain
