/*
 * Holds a constant table of faction damage weights and the stateless arithmetic that works on
 * damage figures. A profile from faction_profile_lookup can go as it is into effective_hp_factor,
 * which normalises the weights itself, so the zeros of a failed lookup become even damage there
 * instead of an error. The weapon totals, the target limits and the lock time depend neither on
 * the table nor on one another.
 */
#include "domain/fitting/damage_profiles.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain {

namespace {

constexpr std::array<FactionDamageProfile, 11> kProfiles = {{
    {"angel", "Angel Cartel", {8, 8, 22, 62}},
    {"blood", "Blood Raiders", {50, 48, 1, 1}},
    {"guristas", "Guristas", {1.5, 18, 79, 1.5}},
    {"sansha", "Sansha's Nation", {53, 47, 0, 0}},
    {"serpentis", "Serpentis", {0, 55, 45, 0}},
    {"mordu", "Mordu's Legion", {0, 30, 70, 0}},
    {"triglavian", "Triglavian", {0, 60, 0, 40}},
    {"amarr", "Amarr Empire", {47, 42, 5.5, 5.5}},
    {"caldari", "Caldari State", {0.5, 48, 51, 0.5}},
    {"gallente", "Gallente Federation", {0.5, 39, 60, 0.5}},
    {"minmatar", "Minmatar Republic", {9.5, 9.5, 31, 50}},
}};

constexpr double kLockTimeCap = 1800;

// Not finite gives 0; otherwise within 0..most.
double within(double v, double most) { return std::isfinite(v) ? std::clamp(v, 0.0, most) : 0; }

}  // namespace

std::span<const FactionDamageProfile> faction_damage_profiles() { return kProfiles; }

DamageProfile faction_profile_lookup(std::string_view word) {
    for (const FactionDamageProfile& p : kProfiles) {
        if (p.word != word) continue;
        return {p.percent[0] / 100, p.percent[1] / 100, p.percent[2] / 100, p.percent[3] / 100};
    }
    return {};
}

EffectiveHp effective_hp_factor(double hp, const std::array<double, 4>& resists, const DamageProfile& profile) {
    const double sum = profile[0] + profile[1] + profile[2] + profile[3];
    double factor = 0;
    // With even damage and resists of 0, 20, 40 and 50 the factor is 0.25 * (1 + 0.8 + 0.6 + 0.5)
    // = 0.725, so 1000 hit points count as about 1379.
    for (size_t k = 0; k < 4; ++k) factor += (1 - resists[k] / 100) * (sum > 0 ? profile[k] / sum : 0.25);
    return EffectiveHp{factor > 0 ? hp / factor : hp, factor};
}

DamageTotals fit_damage_totals(std::span<const WeaponProfile> profiles) {
    DamageTotals t;
    for (const WeaponProfile& p : profiles) {
        const double volley = p.damage_em + p.damage_thermal + p.damage_kinetic + p.damage_explosive;
        const double dps = volley / p.cycle_s;
        t.em_dps += p.damage_em / p.cycle_s;
        t.thermal_dps += p.damage_thermal / p.cycle_s;
        t.kinetic_dps += p.damage_kinetic / p.cycle_s;
        t.explosive_dps += p.damage_explosive / p.cycle_s;
        if (p.group == kTurretGroup || p.group == kAreaGroup) {
            t.turret_dps += dps;
            t.volley += volley;
        } else if (p.group == kLauncherGroup) {
            t.missile_dps += dps;
            t.volley += volley;
        } else {
            t.drone_dps += dps;
        }
        // Scaled weapon by weapon, because each has its own reload factor and the finished sums
        // could not be corrected afterwards.
        t.sustained_dps += dps * p.reload_factor;
    }
    return t;
}

TargetProfile clamp_fit_inputs(const Aim& aim) {
    TargetProfile t;
    for (size_t k = 0; k < 4; ++k) t.through[k] = within(aim.through[k], 10);
    t.signature = within(aim.signature, 1'000'000);
    t.speed = within(aim.speed, 100'000);
    t.distance = within(aim.distance, 10'000'000);
    t.radius = within(aim.radius, 1'000'000);
    // Limited as a percentage first and divided after, so 150 gives 1.
    t.across = within(aim.across, 100) / 100;
    return t;
}

std::optional<double> lock_time(double scan_resolution, double signature) {
    // The negated comparisons also catch NaN, which would pass a plain "<= 0" test.
    if (!(scan_resolution > 0) || !(signature > 0)) return std::nullopt;
    const double spread = std::asinh(signature);
    // A resolution of 250 and a signature of 125 give 160 / 5.52^2, about 5.25 seconds.
    return std::min(40000 / scan_resolution / (spread * spread), kLockTimeCap);
}

}  // namespace vantrel::domain
