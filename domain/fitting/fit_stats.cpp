/*
 * Turns a fit into the figures that fits are compared by: damage, tank, capacitor, speed, align
 * time, range and mining. compute_fit_stats builds one evaluated model and each step reads from
 * it, so all figures describe the same state of the fit. The tank layers come early because their
 * ratio of effective to plain hit points later converts repairs and shield regeneration. One walk
 * over the items gathers speed, mass, reach and mining, and its final mass goes into the align
 * time. The smaller figure functions take a ready model and can be called on their own.
 */
#include "domain/fitting/fit_stats.hpp"

#include "domain/fitting/capacitor.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/module_cycles.hpp"
#include "domain/fitting/weapon_profiles.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace vantrel::domain {

namespace {

constexpr int64_t kShieldHpAttr = 263;
constexpr int64_t kArmorHpAttr = 265;
constexpr int64_t kHullHpAttr = 9;
// The order is EM, thermal, kinetic, explosive in all three lists; resist_percentages pairs them
// with its outputs by index, so reordering one would swap resists.
constexpr std::array<int64_t, 4> kShieldResonances = {271, 274, 273, 272};
constexpr std::array<int64_t, 4> kArmorResonances = {267, 270, 269, 268};
constexpr std::array<int64_t, 4> kHullResonances = {113, 110, 109, 111};

constexpr int64_t kChargedRepairMultiplierAttr = 1886;
constexpr int64_t kHullRepairAttr = 83;
constexpr int64_t kMutadaptiveBonusAttr = 2797;
constexpr int64_t kCapTransferAttr = 90;
constexpr int64_t kNeutAmountAttr = 97;
constexpr int64_t kMutadaptiveRepairEffect = 7166;

constexpr int64_t kTargetRangeAttr = 76;
constexpr int64_t kScanResolutionAttr = 564;
constexpr int64_t kMaxLockedAttr = 192;
// Radar, ladar, magnetometric, gravimetric.
constexpr std::array<int64_t, 4> kSensorStrengthAttrs = {208, 209, 210, 211};
constexpr int64_t kWarpMultiplierAttr = 1281;
constexpr int64_t kBaseWarpSpeedAttr = 600;

constexpr int64_t kSignatureAttr = 552;
constexpr int64_t kMiningAmountAttr = 77;
constexpr int64_t kShieldRechargeAttr = 479;   // ms
constexpr int64_t kMassAdditionAttr = 796;
constexpr int64_t kSpeedBoostFactorAttr = 567;
constexpr int64_t kAfterburnerEffect = 6730;
constexpr int64_t kMicrowarpdriveEffect = 6731;

// Speed nears its limit exponentially and reaches 75% of it after ln 4 time constants, the point
// at which a ship can warp.
constexpr double kLn4 = 1.3862943611198906;
// The shield regenerates fastest at a quarter of its capacity: 2.5 × HP over
// its recharge time.
constexpr double kPeakShieldRegen = 2.5;

double attr(const DogmaModel& model, size_t item, int64_t attribute_id) {
    return dogma_attribute_value(model, item, attribute_id);
}

bool has_any_effect(std::span<const int64_t> effects, std::span<const int64_t> wanted) {
    return std::ranges::any_of(wanted, [&](int64_t e) { return std::ranges::find(effects, e) != effects.end(); });
}

// A module counts for the first row of its effects that matches.
enum class RepairKind { Armor, Shield, Hull, RemoteArmor, RemoteShield, RemoteHull, RemoteCap, Neut };
// Rows with fewer than three effects leave zeros in the array, and `count` keeps these out of the
// span so that 0 is never matched as an effect. The span points into the row, so the row must
// outlive it.
struct RepairRow {
    std::array<int64_t, 3> effects;
    size_t count;
    RepairKind kind;
    std::span<const int64_t> effect_ids() const { return {effects.data(), count}; }
};
// Row order matters for a module whose effects match several rows: one with both 27 and 4 counts
// as an armor repairer and adds nothing to shield.
constexpr std::array<RepairRow, 8> kRepairRows = {{
    {{27, 5275}, 2, RepairKind::Armor},
    {{4, 4936}, 2, RepairKind::Shield},
    {{26}, 1, RepairKind::Hull},
    {{6188, 6651, kMutadaptiveRepairEffect}, 3, RepairKind::RemoteArmor},
    {{6186, 6652}, 2, RepairKind::RemoteShield},
    {{6185}, 1, RepairKind::RemoteHull},
    {{6184}, 1, RepairKind::RemoteCap},
    {{6187}, 1, RepairKind::Neut},
}};
constexpr std::array<int64_t, 2> kPropulsionEffects = {kAfterburnerEffect, kMicrowarpdriveEffect};

// `c` is the cycle time that amounts per cycle are divided by, so it must not be 0. A module with
// no matching row adds nothing.
void add_repair(const FittingData& data, const DogmaModel& model, size_t item, double c, RepairRates& out) {
    const std::span<const int64_t> effects = type_effect_ids(data, model.items[item].type_id);
    auto row =
        std::ranges::find_if(kRepairRows, [&](const RepairRow& r) { return has_any_effect(effects, r.effect_ids()); });
    if (row == kRepairRows.end()) return;
    // A loaded charge (nanite paste) multiplies armor repairs only.
    const double g = loaded_charge(model, item) ? std::max(attr(model, item, kChargedRepairMultiplierAttr), 1.0) : 1.0;
    // Scales the burst rate down to the sustained one for local armor and shield repair. An amount
    // of 300 over 10 s with a multiplier of 3 is 90 per second; a factor of 0.5 would leave 45
    // sustained.
    const double r = reload_factor(charge_capacity(data, model, item), c);
    const double armor = g * attr(model, item, attrs::kArmorRepair) / c;
    const double shield = attr(model, item, attrs::kShieldBoost) / c;
    const double hull = attr(model, item, kHullRepairAttr) / c;
    switch (row->kind) {
        case RepairKind::Armor:
            out.armor_repair += armor;
            out.armor_repair_sustained += r * armor;
            break;
        case RepairKind::Shield:
            out.shield_boost += shield;
            out.shield_boost_sustained += r * shield;
            break;
        case RepairKind::Hull:
            out.hull_repair += hull;
            // Hull repair goes into both rates unchanged, with no reload factor applied.
            out.hull_repair_sustained += hull;
            break;
        case RepairKind::RemoteArmor: {
            // The bonus is counted in full: 30 per second with a bonus of 1.2 gives 66. A negative
            // bonus counts as 0.
            const bool adaptive = std::ranges::find(effects, kMutadaptiveRepairEffect) != effects.end();
            out.remote_armor +=
                adaptive ? armor * (1 + std::max(attr(model, item, kMutadaptiveBonusAttr), 0.0)) : armor;
            break;
        }
        case RepairKind::RemoteShield: out.remote_shield += shield; break;
        case RepairKind::RemoteHull: out.remote_hull += hull; break;
        case RepairKind::RemoteCap: out.remote_cap += attr(model, item, kCapTransferAttr) / c; break;
        case RepairKind::Neut: out.neut += attr(model, item, kNeutAmountAttr) / c; break;
    }
}

// What one repaired point is worth against incoming damage: 1000 HP with 2500 EHP gives 2.5. A
// layer without hit points gives 1, which avoids a division by zero.
double layer_ratio(const TankLayer& layer) { return layer.hp > 0 ? layer.ehp / layer.hp : 1; }

// The walk over the model's items: mining, the first propulsion module, reach.
struct ItemWalk {
    // Speed and mass start as the ship's own values and are changed at most once, by the first
    // active propulsion module.
    double speed = 0;
    double mass = 0;
    double weapon_range = 0;
    double mining_rate = 0;
    bool propulsion_taken = false;
    // Only collected during the walk, because the drone count and bandwidth limits can be applied
    // only once all candidates are known.
    std::vector<DroneCandidate> mining_drones;
};

double module_reach(const FittingData& data, const DogmaModel& model, size_t item) {
    switch (weapon_class(type_effect_ids(data, model.items[item].type_id))) {
        case kTrackingWeapon:
        case kSpoolingWeapon: return attr(model, item, attrs::kOptimal) + attr(model, item, attrs::kFalloff);
        case kExplosionWeapon: return attr(model, item, attrs::kOptimal);
        case kAreaWeapon: return attr(model, item, attrs::kAreaReach);
        case kLauncherWeapon: {
            auto charge = loaded_charge(model, item);
            if (!charge) return 0;
            double damage = 0;
            for (int64_t a : attrs::kDamage) damage += attr(model, *charge, a);
            // A charge that deals no damage gives its launcher no reach, so it can't set the
            // weapon range.
            if (!(damage > 0)) return 0;
            const MissileFlight f = charge_flight(model, *charge);
            // Weights the two flight distances by `share`: near 20,000, far 24,000 and a share of
            // 0.5 give 22,000.
            return f.near + (f.far - f.near) * f.share;
        }
        default: return 0;
    }
}

void walk_module(const FittingData& data, const DogmaModel& model, size_t item, ItemWalk& w) {
    // Durations are in milliseconds. A module with no cycle is skipped here, which also avoids
    // dividing by 0.
    if (double cycle = attr(model, item, attrs::kDuration) / 1000; cycle > 0)
        w.mining_rate += attr(model, item, kMiningAmountAttr) / cycle;
    if (!w.propulsion_taken &&
        has_any_effect(type_effect_ids(data, model.items[item].type_id), kPropulsionEffects)) {
        w.propulsion_taken = true;
        // The added mass must go in before the division below, since the boost depends on the
        // total. Speed 300, factor 500, thrust 1,500,000 and a mass of 1,000,000 plus 500,000 give
        // 1 + 5 × 1 = 6, so 1800.
        w.mass += attr(model, item, kMassAdditionAttr);
        if (w.mass > 0)
            w.speed *=
                1 + attr(model, item, attrs::kSpeedFactor) / 100 * attr(model, item, kSpeedBoostFactorAttr) / w.mass;
    }
    // A reach that is not a number is no reach.
    if (double reach = module_reach(data, model, item); reach > w.weapon_range) w.weapon_range = reach;
}

// The ship's speed and mass must be set before the loop, because walk_module changes them in
// place.
ItemWalk walk_items(const FittingData& data, const DogmaModel& model) {
    ItemWalk w;
    w.speed = attr(model, kShipItem, attrs::kVelocity);
    w.mass = attr(model, kShipItem, attrs::kMass);
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (is_active_drone(model, i)) {
            const double cycle = attr(model, i, attrs::kDuration) / 1000;
            const double amount = attr(model, i, kMiningAmountAttr);
            if (cycle > 0 && amount > 0)
                w.mining_drones.push_back({amount / cycle, attr(model, i, attrs::kDroneBandwidth)});
        } else if (is_active_module(model, i)) {
            walk_module(data, model, i, w);
        }
    }
    return w;
}

}  // namespace

// A resonance is the share of damage that gets through, and EHP assumes damage spread evenly over
// the four types. Resonances of 1, 0.8, 0.6 and 0.4 give resists of 0, 20, 40 and 60%; their mean
// of 0.7 turns 700 HP into 1000 EHP.
TankLayer resist_percentages(const DogmaModel& model, int64_t hp_attr, const std::array<int64_t, 4>& resonance_attrs) {
    TankLayer layer;
    double* resists[] = {&layer.resist_em, &layer.resist_thermal, &layer.resist_kinetic, &layer.resist_explosive};
    double mean = 0;
    for (size_t k = 0; k < 4; ++k) {
        const double resonance = attr(model, kShipItem, resonance_attrs[k]);
        *resists[k] = (1 - resonance) * 100;
        mean += resonance / 4;
    }
    layer.hp = attr(model, kShipItem, hp_attr);
    // A mean of 0 would divide by zero, so the plain hit points stand in.
    layer.ehp = mean > 0 ? layer.hp / mean : layer.hp;
    return layer;
}

FitResources fit_resource_usage(const DogmaModel& model) {
    FitResources r;
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (model.items[i].kind != ItemKind::Module) continue;
        // Counted before the online test: calibration is used whatever the module's state, CPU and
        // power only from online up.
        r.calibration_used += attr(model, i, attrs::kCalibrationNeed);
        if (!is_online_module(model, i)) continue;
        r.cpu_used += attr(model, i, attrs::kCpuNeed);
        r.power_used += attr(model, i, attrs::kPowerNeed);
    }
    r.cpu_output = attr(model, kShipItem, attrs::kCpuOutput);
    r.power_output = attr(model, kShipItem, attrs::kPowerOutput);
    r.calibration_output = attr(model, kShipItem, attrs::kCalibrationOutput);
    r.shield = resist_percentages(model, kShieldHpAttr, kShieldResonances);
    r.armor = resist_percentages(model, kArmorHpAttr, kArmorResonances);
    r.hull = resist_percentages(model, kHullHpAttr, kHullResonances);
    return r;
}

RepairRates fit_repair_rates(const FittingData& data, const DogmaModel& model) {
    RepairRates out;
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (!is_active_module(model, i)) continue;
        // An active module without a cycle time has no rate and is left out.
        if (auto c = module_cycle_time(model, i)) add_repair(data, model, i, *c, out);
    }
    return out;
}

TargetingFigures ship_sensor_figures(const DogmaModel& model) {
    TargetingFigures t;
    t.target_range = attr(model, kShipItem, kTargetRangeAttr);
    t.scan_resolution = attr(model, kShipItem, kScanResolutionAttr);
    // The lower limit wins: pilot 7 and ship 5 give 5. A pilot value of 0 or below is ignored.
    const double pilot_locks = attr(model, kCharacterItem, kMaxLockedAttr);
    const double ship_locks = attr(model, kShipItem, kMaxLockedAttr);
    // fmin: the pilot's limit stands where the ship's is not a number.
    t.max_locked = pilot_locks > 0 ? std::fmin(pilot_locks, ship_locks) : ship_locks;
    t.sensor_strength = attr(model, kShipItem, kSensorStrengthAttrs[0]);
    for (uint8_t k = 1; k < kSensorStrengthAttrs.size(); ++k) {
        // On a tie the later sensor kind wins, so a ship with all four strengths at 0 reports kind
        // 3.
        if (double v = attr(model, kShipItem, kSensorStrengthAttrs[k]); v >= t.sensor_strength) {
            t.sensor_strength = v;
            t.sensor_kind = k;
        }
    }
    t.warp_speed =
        std::fmax(attr(model, kShipItem, kWarpMultiplierAttr), 1.0) * attr(model, kShipItem, kBaseWarpSpeedAttr);
    return t;
}

bool within_outputs(const FitResources& r) {
    // Using exactly the full output still fits, and the slack keeps rounding from failing it.
    // Written as negations, so a value that is not a number doesn't count as an overrun.
    return !(r.cpu_used > r.cpu_output + kResourceSlack) && !(r.power_used > r.power_output + kResourceSlack) &&
           !(r.calibration_used > r.calibration_output + kResourceSlack);
}

namespace {
// One counter per thread, so it needs no locking and runs on other threads don't disturb a
// measurement.
thread_local uint64_t stats_runs = 0;
}  // namespace

uint64_t fit_stats_runs_on_this_thread() { return stats_runs; }

// Increments the run counter on each call and builds a fresh model, so a caller that compares many
// fits pays for a full evaluation of each.
FitStats compute_fit_stats(const std::shared_ptr<const FittingData>& data, const EngineFit& fit) {
    ++stats_runs;
    const DogmaModel model = build_dogma_fit(data, fit);
    FitStats s;

    const FitResources res = fit_resource_usage(model);
    s.fits = within_outputs(res);

    for (const WeaponProfile& p : fit_weapon_stats(*data, model)) s.dps += weapon_dps(p);

    const CapSummary cap = cap_stability_compute(*data, model, {});
    s.cap_stable_pct = cap.stable_pct;
    s.cap_lasts_s = cap.lasts_s;
    // A stable capacitor scores from 0.5 to 1, an unstable one from 0 to 0.5, so stable never
    // ranks below unstable. Stable at 40% gives 0.7; lasting 300 s gives 0.25, and 600 s or more
    // gives 0.5.
    s.cap_score = cap.stable_pct ? std::clamp(*cap.stable_pct, 0.0, 100.0) / 200 + 0.5
                                 : std::clamp(cap.lasts_s.value_or(0) / 600, 0.0, 1.0) * 0.5;

    s.ehp = res.shield.ehp + res.armor.ehp + res.hull.ehp;
    const RepairRates rep = fit_repair_rates(*data, model);
    const double shield_ratio = layer_ratio(res.shield);
    // Uses the burst rates, not the sustained ones, each converted to effective hit points by its
    // own layer's ratio.
    const double repairs = rep.shield_boost * shield_ratio + rep.armor_repair * layer_ratio(res.armor) +
                           rep.hull_repair * layer_ratio(res.hull);

    ItemWalk w = walk_items(*data, model);
    s.signature = attr(model, kShipItem, kSignatureAttr);
    s.speed = w.speed;
    s.weapon_range = w.weapon_range;
    s.mining_rate = w.mining_rate;
    // The choice returns indices into mining_drones, so the list must keep its order until the
    // rates are added.
    for (size_t k :
         drone_choice(w.mining_drones, allowed_drone_count(model), attr(model, kShipItem, attrs::kShipBandwidth)))
        s.mining_rate += w.mining_drones[k].rate;

    s.tank_rate = repairs;
    // Passive shield regeneration at its peak, in effective points: 1000 HP over 500 s with a
    // ratio of 2 adds 2 × 2.5 × 1000 / 500 = 10 per second. No recharge time adds nothing.
    if (double recharge_s = attr(model, kShipItem, kShieldRechargeAttr) / 1000; recharge_s > 0)
        s.tank_rate += shield_ratio * kPeakShieldRegen * res.shield.hp / recharge_s;
    // Uses the mass after the walk, so an active propulsion module lengthens the align time:
    // 10,000,000 kg with agility 0.5 takes about 6.93 s.
    s.align_s = w.mass * attr(model, kShipItem, attrs::kAgility) * kLn4 / 1'000'000;
    return s;
}

}  // namespace vantrel::domain
