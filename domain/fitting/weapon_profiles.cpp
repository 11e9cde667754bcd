/*
 * Turns an evaluated model into damage profiles: the four damages of one cycle, the cycle time and
 * the way the damage is applied. fit_weapon_stats walks the items once, sends active modules
 * through module_profile and active drones through drone_profile, then keeps just the drones that
 * drone_choice selects, so module profiles come first in its result. Fighters take a separate path
 * through fighter_profiles, because their squadron sizes come from the caller. An item without
 * damage or without a cycle time gives no profile.
 */
#include "domain/fitting/weapon_profiles.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/module_cycles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>

namespace vantrel::domain {

namespace {

struct ClassRow {
    int64_t effect;
    uint8_t weapon_class;
};
// Row order is priority: weapon_class returns the first row whose effect the type has, whatever
// the order of the type's own effects. A type with both 38 and 101 is therefore an area weapon.
constexpr std::array<ClassRow, 6> kClassRows = {{
    {38, kAreaWeapon},
    {6995, kSpoolingWeapon},
    {10, kTrackingWeapon},
    {34, kTrackingWeapon},
    {8037, kExplosionWeapon},
    {101, kLauncherWeapon},
}};

// A fighter's damage, in the profile's order.
constexpr std::array<int64_t, 4> kFighterDamageAttrs = {2227, 2228, 2229, 2230};

constexpr int64_t kDamageMultiplierAttr = 64;
constexpr int64_t kSpoolMaxBonusAttr = 2734;
constexpr int64_t kMissileMultiplierAttr = 212;   // the character's
constexpr int64_t kTrackingAttr = 160;
constexpr int64_t kSignatureResolutionAttr = 620;
constexpr int64_t kExplosionRadiusAttr = 654;
constexpr int64_t kExplosionVelocityAttr = 653;
constexpr int64_t kDrfAttr = 1353;
constexpr int64_t kFlightTimeAttr = 281;   // ms
constexpr int64_t kRateOfFireAttr = 51;    // ms
constexpr int64_t kMaxActiveDronesAttr = 352;
constexpr int64_t kFighterAttackEffect = 6465;
constexpr int64_t kFighterCycleAttr = 2233;   // ms
constexpr int64_t kFighterMultiplierAttr = 2226;
constexpr int64_t kFighterExplosionRadiusAttr = 2234;
constexpr int64_t kFighterExplosionVelocityAttr = 2235;
constexpr int64_t kFighterDrfAttr = 2231;

// Absorbs rounding left by repeated subtraction, so a drone that exactly fills the remaining
// bandwidth is not refused.
constexpr double kBandwidthSlack = 1e-9;
// A drone slower than this holds still and fights like a turret.
constexpr double kMovingDroneSpeed = 1;

double attr(const DogmaModel& model, size_t item, int64_t attribute_id) {
    return dogma_attribute_value(model, item, attribute_id);
}

// Sets the four damages to the item's attributes times `multiplier`; true when
// they add up to more than 0 (a sum that is not a number deals nothing).
bool set_damages(WeaponProfile& p, const DogmaModel& model, size_t item, const std::array<int64_t, 4>& damage,
                 double multiplier) {
    p.damage_em = attr(model, item, damage[0]) * multiplier;
    p.damage_thermal = attr(model, item, damage[1]) * multiplier;
    p.damage_kinetic = attr(model, item, damage[2]) * multiplier;
    p.damage_explosive = attr(model, item, damage[3]) * multiplier;
    return p.damage_em + p.damage_thermal + p.damage_kinetic + p.damage_explosive > 0;
}

double scaled_tracking(const DogmaModel& model, size_t item) {
    double tracking = attr(model, item, kTrackingAttr);
    double resolution = attr(model, item, kSignatureResolutionAttr);
    // Brings tracking to the common kTrackingResolution, so weapons of different resolution
    // compare directly: half that resolution doubles the figure. A resolution of 0 or less leaves
    // tracking unscaled instead of dividing by it.
    return resolution > 0 ? tracking * kTrackingResolution / resolution : tracking;
}

std::optional<WeaponProfile> module_profile(const FittingData& data, const DogmaModel& model, size_t item) {
    const uint8_t cls = weapon_class(type_effect_ids(data, model.items[item].type_id));
    if (cls == kNotAWeapon) return std::nullopt;
    auto cycle = module_cycle_time(model, item);
    if (!cycle) return std::nullopt;
    WeaponProfile p;
    p.item = item;
    p.type_id = static_cast<uint64_t>(model.items[item].type_id);
    p.cycle_s = *cycle;
    p.reload_factor = reload_factor(charge_capacity(data, model, item), *cycle);
    // Area weapons carry the damage on the module itself, so this branch must return before the
    // charge lookup below, which would reject a module with nothing loaded.
    if (cls == kAreaWeapon) {
        if (!set_damages(p, model, item, attrs::kDamage, 1)) return std::nullopt;
        p.application = WeaponProfile::Area{attr(model, item, attrs::kAreaReach)};
        p.group = kAreaGroup;
        return p;
    }
    auto charge = loaded_charge(model, item);
    if (!charge) return std::nullopt;
    double multiplier = attr(model, item, kDamageMultiplierAttr);
    // The spool bonus is counted at its maximum for the whole profile: a multiplier of 2 with a
    // bonus of 1.5 gives 2 * 2.5 = 5. A negative bonus is held to 0.
    if (cls == kSpoolingWeapon) multiplier *= 1 + std::max(attr(model, item, kSpoolMaxBonusAttr), 0.0);
    // Replaces the module's own multiplier instead of adding to it; launcher damage scales with an
    // attribute of the character.
    if (cls == kLauncherWeapon) multiplier = attr(model, kCharacterItem, kMissileMultiplierAttr);
    if (!set_damages(p, model, *charge, attrs::kDamage, multiplier)) return std::nullopt;
    switch (cls) {
        case kTrackingWeapon:
        case kSpoolingWeapon:
            p.application = WeaponProfile::Tracking{attr(model, item, attrs::kOptimal),
                                                    attr(model, item, attrs::kFalloff), scaled_tracking(model, item)};
            p.group = kTurretGroup;
            break;
        case kExplosionWeapon:
            // The first three values stand where a launcher has near, far and share. This class
            // has a single range, its optimal, so the other two are 0.
            p.application = WeaponProfile::Explosion{attr(model, item, attrs::kOptimal), 0, 0,
                                                     attr(model, item, kExplosionRadiusAttr),
                                                     attr(model, item, kExplosionVelocityAttr),
                                                     attr(model, item, kDrfAttr)};
            p.group = kTurretGroup;
            break;
        // Launchers end up here: range and explosion figures come from the charge, not from the
        // module as in the case above.
        default: {
            const MissileFlight flight = charge_flight(model, *charge);
            p.application = WeaponProfile::Explosion{flight.near, flight.far, flight.share,
                                                     attr(model, *charge, kExplosionRadiusAttr),
                                                     attr(model, *charge, kExplosionVelocityAttr),
                                                     attr(model, *charge, kDrfAttr)};
            p.group = kLauncherGroup;
            break;
        }
    }
    return p;
}

// The total order of doubles with every NaN counted as the positive one, so a
// NaN from either sign of 0/0 sorts above infinity.
std::strong_ordering rate_order(double a, double b) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    return std::strong_order(std::isnan(a) ? kNaN : a, std::isnan(b) ? kNaN : b);
}

}  // namespace

double weapon_dps(const WeaponProfile& p) {
    // Damage over the bare cycle; reload_factor is not applied here.
    return (p.damage_em + p.damage_thermal + p.damage_kinetic + p.damage_explosive) / p.cycle_s;
}

uint8_t weapon_class(std::span<const int64_t> effects) {
    for (const ClassRow& row : kClassRows)
        if (std::ranges::find(effects, row.effect) != effects.end()) return row.weapon_class;
    return kNotAWeapon;
}

std::vector<WeaponProfile> fit_weapon_stats(const FittingData& data, const DogmaModel& model) {
    std::vector<WeaponProfile> out;
    std::vector<DroneProfile> drones;
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (is_active_module(model, i)) {
            if (auto p = module_profile(data, model, i)) out.push_back(std::move(*p));
        } else if (is_active_drone(model, i)) {
            if (auto d = drone_profile(model, i)) drones.push_back(std::move(*d));
        }
    }
    std::vector<DroneCandidate> candidates;
    candidates.reserve(drones.size());
    // Candidates run parallel to drones, so the indices drone_choice returns can be used on drones
    // directly.
    for (const DroneProfile& d : drones) candidates.push_back({weapon_dps(d.profile), d.bandwidth});
    for (size_t k : drone_choice(candidates, allowed_drone_count(model), attr(model, kShipItem, attrs::kShipBandwidth)))
        out.push_back(drones[k].profile);
    return out;
}

MissileFlight missile_flight(double v, double t, double m, double a, double r) {
    // The negated test also catches a NaN speed. Returning here keeps r / v below from dividing by
    // zero.
    if (!(v > 0) || !std::isfinite(t)) return {};
    // Flight time is extended by the time to cross the radius, which is taken off the distances
    // again below. The 1e-9 keeps a total that rounding left just under a whole second from being
    // floored one second short.
    const double total = std::max(std::max(t, 0.0) + r / v + 1e-9, 0.0);
    // Seconds spent speeding up, during which half the full speed is counted. With v 2000, t 5, r
    // 100 and m * a of 1,000,000 this is 1 and total is about 5.05: near is (5 - 1 + 0.5) * 2000 -
    // 100 = 8900, far is 10900 and share about 0.05.
    const double accelerating = std::max(m * a / 1'000'000, 0.0);
    const double whole = std::floor(total), ceiling = std::ceil(total);
    // Acceleration can't last longer than the flight, so a very short flight is counted at half
    // speed throughout.
    const double s = std::min(std::max(whole, 0.0), accelerating);
    const double s2 = std::min(std::max(ceiling, 0.0), accelerating);
    MissileFlight f;
    f.near = std::max((whole - s + s / 2) * v - r, 0.0);
    f.far = std::max((ceiling - s2 + s2 / 2) * v - r, 0.0);
    f.share = total - std::trunc(total);
    // Removes the sliver that the added 1e-9 leaves on a whole number of seconds.
    if (f.share < 0.000001) f.share = 0;
    return f;
}

MissileFlight charge_flight(const DogmaModel& model, size_t charge) {
    return missile_flight(attr(model, charge, attrs::kVelocity), attr(model, charge, kFlightTimeAttr) / 1000,
                          attr(model, charge, attrs::kMass), attr(model, charge, attrs::kAgility),
                          attr(model, kShipItem, attrs::kRadius));
}

std::optional<DroneProfile> drone_profile(const DogmaModel& model, size_t item) {
    WeaponProfile p;
    p.item = item;
    p.type_id = static_cast<uint64_t>(model.items[item].type_id);
    p.cycle_s = attr(model, item, kRateOfFireAttr) / 1000;
    // set_damages runs first and fills the damages; the cycle test then rejects zero, negative and
    // NaN times, since the rate used to rank drones divides by it.
    if (!set_damages(p, model, item, attrs::kDamage, attr(model, item, kDamageMultiplierAttr)) || !(p.cycle_s > 0))
        return std::nullopt;
    const double tracking = scaled_tracking(model, item);
    const double velocity = attr(model, item, attrs::kVelocity);
    const double optimal = attr(model, item, attrs::kOptimal), falloff = attr(model, item, attrs::kFalloff);
    if (velocity < kMovingDroneSpeed) {
        p.application = WeaponProfile::Tracking{optimal, falloff, tracking};
    } else {
        p.application = WeaponProfile::DroneOrbit{velocity, optimal, falloff, tracking};
    }
    p.group = kDroneGroup;
    return DroneProfile{attr(model, item, attrs::kDroneBandwidth), std::move(p)};
}

std::vector<WeaponProfile> fighter_profiles(const FittingData& data, const DogmaModel& model,
                                            std::span<const int64_t> squadron_sizes) {
    std::vector<WeaponProfile> out;
    size_t next = 0;
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (model.items[i].kind != ItemKind::Fighter) continue;
        // Sizes pair with the fighter items in model order. Once they run out, the remaining
        // fighters get no profile.
        if (next == squadron_sizes.size()) break;
        // The size is consumed before the attack test, so a squadron that is skipped still uses up
        // its entry and later ones stay aligned.
        const double size = static_cast<double>(squadron_sizes[next++]);
        if (!type_has_effect(data, model.items[i].type_id, kFighterAttackEffect)) continue;
        WeaponProfile p;
        p.item = i;
        p.type_id = static_cast<uint64_t>(model.items[i].type_id);
        p.cycle_s = attr(model, i, kFighterCycleAttr) / 1000;
        // Damage is that of the whole squadron, so a size of 0 gives no profile.
        if (!set_damages(p, model, i, kFighterDamageAttrs, attr(model, i, kFighterMultiplierAttr) * size) ||
            !(p.cycle_s > 0))
            continue;
        p.application = WeaponProfile::Squadron{attr(model, i, kFighterExplosionRadiusAttr),
                                                attr(model, i, kFighterExplosionVelocityAttr),
                                                attr(model, i, kFighterDrfAttr)};
        p.group = kFighterGroup;
        out.push_back(std::move(p));
    }
    return out;
}

uint64_t allowed_drone_count(const DogmaModel& model) {
    return truncate_to_u64(attr(model, kCharacterItem, kMaxActiveDronesAttr));
}

std::vector<size_t> drone_choice(std::span<const DroneCandidate> candidates, uint64_t allowed, double bandwidth) {
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indices, not candidates, highest rate first; the stable sort keeps equal rates in
    // input order. rate_order puts NaN rates at the front.
    std::ranges::stable_sort(order, [&](size_t a, size_t b) {
        return rate_order(candidates[a].rate, candidates[b].rate) > 0;
    });
    std::vector<size_t> taken;
    for (size_t k : order) {
        if (allowed == 0) break;
        // Skips instead of stopping, because a smaller drone further down may still fit: with
        // bandwidth 30 and drones of 25, 10 and 5 in rate order, the first and third are taken.
        if (candidates[k].bandwidth > bandwidth + kBandwidthSlack) continue;
        taken.push_back(k);
        bandwidth -= candidates[k].bandwidth;
        --allowed;
    }
    return taken;
}

}  // namespace vantrel::domain
