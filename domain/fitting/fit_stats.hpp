// The figures the fit editor shows and fit comparisons score, read off an
// evaluated fit: resources against the hull's outputs, the three tank layers,
// repair and assistance rates, targeting, and the one-line summary FitStats
// (damage, effective hit points, tank, capacitor, speed, align time, signature,
// reach, mining yield, whether it fits). Nothing here changes the model.
#pragma once
#include "domain/fitting/dogma.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace vantrel::domain {

// Exactly one of cap_stable_pct and cap_lasts_s is present.
struct FitStats {
    std::optional<double> cap_stable_pct;   // the lowest level, 0 to 100
    std::optional<double> cap_lasts_s;      // from full until an activation can't be paid
    double dps = 0;            // raw, modules and the drones that fly, no reload pauses
    double ehp = 0;            // shield, armor and hull added
    double tank_rate = 0;      // EHP/s: local repairs plus the shield's peak passive regeneration
    double cap_score = 0;      // 0 to 1
    double speed = 0;          // m/s with the first active propulsion module
    double align_s = 0;
    double signature = 0;      // m
    double weapon_range = 0;   // m: the longest reach of the active weapons
    double mining_rate = 0;    // m³/s of the active mining modules and the best drones in space
    bool fits = true;          // CPU, grid and calibration within the outputs (1e-9 slack)
    bool operator==(const FitStats&) const = default;
};

struct TankLayer {
    double resist_em = 0;   // percent
    double resist_thermal = 0;
    double resist_kinetic = 0;
    double resist_explosive = 0;
    double hp = 0;
    double ehp = 0;         // against even damage
    bool operator==(const TankLayer&) const = default;
};

// A resource is over only when its use exceeds its output by more than this.
inline constexpr double kResourceSlack = 1e-9;

struct FitResources {
    double cpu_used = 0;
    double cpu_output = 0;
    double power_used = 0;
    double power_output = 0;
    double calibration_used = 0;
    double calibration_output = 0;
    TankLayer shield;
    TankLayer armor;
    TankLayer hull;
    bool operator==(const FitResources&) const = default;
};

// Per second. The sustained rates include reload pauses (the hull's equals the
// raw one); the remote ones are given to other ships.
struct RepairRates {
    double shield_boost = 0;
    double armor_repair = 0;
    double hull_repair = 0;
    double shield_boost_sustained = 0;
    double armor_repair_sustained = 0;
    double hull_repair_sustained = 0;
    double remote_shield = 0;   // HP/s
    double remote_armor = 0;
    double remote_hull = 0;
    double remote_cap = 0;      // GJ/s
    double neut = 0;            // GJ/s neutralised
    bool operator==(const RepairRates&) const = default;
};

inline constexpr uint8_t kRadarSensor = 0;
inline constexpr uint8_t kLadarSensor = 1;
inline constexpr uint8_t kMagnetometricSensor = 2;
inline constexpr uint8_t kGravimetricSensor = 3;

struct TargetingFigures {
    double target_range = 0;      // m
    double scan_resolution = 0;   // mm
    double max_locked = 0;
    double sensor_strength = 0;
    uint8_t sensor_kind = kRadarSensor;   // the strongest; the later of equal ones
    double warp_speed = 0;        // AU/s
    bool operator==(const TargetingFigures&) const = default;
};

// The ship's layer of hit-point attribute `hp_attr` with the four resonance
// attributes, EM first. The effective hit points are against even damage.
TankLayer resist_percentages(const DogmaModel& model, int64_t hp_attr, const std::array<int64_t, 4>& resonance_attrs);

// Calibration of every module, CPU and grid of the online ones.
FitResources fit_resource_usage(const DogmaModel& model);
// CPU, power grid and calibration each within its output (with the slack).
bool within_outputs(const FitResources& resources);

// Of the active modules with a cycle, each counted by the first of its effects'
// rows that matches (armor, shield, hull repair, then the remote kinds).
RepairRates fit_repair_rates(const FittingData& data, const DogmaModel& model);

TargetingFigures ship_sensor_figures(const DogmaModel& model);

// Builds the fit's own model and releases it before returning. Fighters and a
// scene's capacitor events are left to the editor's scene evaluation.
FitStats compute_fit_stats(const std::shared_ptr<const FittingData>& data, const EngineFit& fit);

// How often compute_fit_stats has run on this thread: the benchmark of a search
// sets it against as many evaluations of one fit.
uint64_t fit_stats_runs_on_this_thread();

}  // namespace vantrel::domain
