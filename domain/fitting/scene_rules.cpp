/*
 * Works out what others do to a fit and how much of the fit's own damage lands on a target. On the
 * incoming side, a table of kinds drives incoming_effects, which turns counts into modifiers,
 * capacitor events and repair rates, while burst charges become modifiers through burst_buffs and
 * then burst_buff_modifiers. On the outgoing side, ewar_effects_at_range returns a slowed and
 * enlarged copy of the target, and applied_dps weighs each weapon by hit_factor. That copy has to
 * be passed on to applied_dps for webs and painters to count. No state is kept between calls.
 */
#include "domain/fitting/scene_rules.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/module_cycles.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <optional>
#include <variant>

namespace vantrel::domain {

namespace {

using enum IncomingGives;

// The source attributes of an Ewar kind pair by position with `modified` in its ewar_row, so both
// lists need the same order and count. The module name must match a type in the data exactly, or
// the kind has no effect.
constexpr std::array<IncomingKind, 10> kIncomingKinds = {{
    {"web", "Webs", "Stasis Webifier II", {20}, 1, 2115, Ewar, EwarKind::Web},
    {"painter", "Target painters", "Target Painter II", {554}, 1, 2114, Ewar, EwarKind::Painter},
    {"td", "Tracking disruptors", "Tracking Disruptor II", {767, 351, 349}, 3, 2113, Ewar, EwarKind::Td},
    {"gd", "Guidance disruptors", "Guidance Disruptor II", {547, 596, 847, 848}, 4, 2113, Ewar, EwarKind::Gd},
    {"damp", "Sensor dampeners", "Remote Sensor Dampener II", {309, 566}, 2, 2112, Ewar, EwarKind::Damp},
    {"neut_m", "Medium neuts", "Medium Energy Neutralizer II", {97}, 1, 2045, CapDrain, {}},
    {"neut_h", "Heavy neuts", "Heavy Energy Neutralizer II", {97}, 1, 2045, CapDrain, {}},
    {"rep_s", "Large shield reps", "Large Remote Shield Booster II", {68}, 1, 2116, ShieldRep, {}},
    {"rep_a", "Large armor reps", "Large Remote Armor Repairer II", {84}, 1, 2116, ArmorRep, {}},
    {"cap", "Large cap transfers", "Large Remote Capacitor Transmitter II", {90}, 1, 6463, CapGain, {}},
}};

// Per electronic-warfare kind: how its modifiers reach and what they change,
// in the order of the kind's values.
struct EwarRow {
    std::string_view func;
    std::optional<int64_t> skill;
    // Only the first `count` entries are meant; the rest are zero filler.
    std::array<int64_t, 4> modified;
    size_t count;
};
const EwarRow& ewar_row(EwarKind kind) {
    static const std::array<EwarRow, 5> rows = {{
        {"ItemModifier", std::nullopt, {37}, 1},                             // web: speed
        {"ItemModifier", std::nullopt, {552}, 1},                            // painter: signature
        {"ItemModifier", std::nullopt, {76, 564}, 2},                        // damp: range, scan resolution
        {"LocationRequiredSkillModifier", 3300, {160, 54, 158}, 3},          // td: turrets
        {"OwnerRequiredSkillModifier", 3319, {37, 281, 653, 654}, 4},        // gd: missiles
    }};
    return rows[static_cast<size_t>(kind)];
}

constexpr int64_t kPostPercent = 6;
constexpr size_t kMostOfOneKind = 20;

// In each pair the first attribute holds a buff id and the second that buff's value, both read
// from the charge.
constexpr std::array<std::pair<int64_t, int64_t>, 4> kBuffPairs = {{
    {2468, 2469}, {2470, 2471}, {2472, 2473}, {2536, 2537},
}};

constexpr int64_t kWebEffect = 6426;
constexpr int64_t kPainterEffect = 6425;
constexpr int64_t kWebStrengthAttr = 20;
constexpr int64_t kPainterStrengthAttr = 554;
constexpr int64_t kEwarFalloffAttr = 2044;
// The stacking penalty's spread: the i-th strongest counts with weight e^-(i/2.67)².
constexpr double kPenaltySpread = 2.67;
// A drone orbits at its optimal, but never closer than this.
constexpr double kSmallestOrbit = 500;

// A buff id from its attribute: NaN is 0, values past either end of the range
// saturate there, the rest are truncated toward zero.
int64_t buff_id_of(double v) {
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // are settled before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 9.223372036854775e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

double attr(const DogmaModel& model, size_t item, int64_t attribute_id) {
    return dogma_attribute_value(model, item, attribute_id);
}

// Strengths are signed fractions, ranked by size whatever their sign. Two of -0.6 give 0.4 for the
// first; the second counts with weight e^-(1/2.67)² = 0.869, a factor of 0.479, so the product is
// about 0.19. An empty list gives 1, no change.
double stacked_product(std::vector<double> strengths) {
    std::ranges::stable_sort(strengths, [](double a, double b) {
        return std::strong_order(std::fabs(a), std::fabs(b)) > 0;
    });
    double product = 1;
    for (size_t i = 0; i < strengths.size(); ++i) {
        const double x = static_cast<double>(i) / kPenaltySpread;
        product *= 1 + strengths[i] * std::exp(-(x * x));
    }
    return product;
}

// The chance to hit C = 2^-g as the expected share of a cycle's damage: a hit's
// damage is rolled, and the luckiest 1 % of rolls are wrecking shots at three
// times the damage.
double expected_share(double g) {
    const double c = std::exp2(-g);
    const double wrecking = std::min(c, 0.01);
    // Ordinary hits average (c + 0.99) / 2 of the damage. At g = 0 that makes 0.03 + 0.995 * 0.99
    // = 1.015, and at g = 1, with c = 0.5, about 0.395. When c is 0.01 or less every hit is a
    // wrecking one and the second term is 0.
    return 3 * wrecking + 0.5 * ((c + 0.5) + 0.49) * std::max(c - wrecking, 0.0);
}

// The tracking term of g; nothing when the weapon can't track a moving target.
std::optional<double> tracking_term(double angular, double tracking, double signature) {
    // Tested before the tracking, so a target with no angular motion costs nothing even for a
    // weapon that can't track. The callers rule out a signature of 0, which would divide by zero
    // below.
    if (!(angular > 0)) return 0.0;
    if (!(tracking > 0)) return std::nullopt;
    const double x = angular * kTrackingResolution / (tracking * signature);
    return x * x;
}

double tracking_hit(const WeaponProfile::Tracking& w, const TargetProfile& t) {
    if (!(t.signature > 0)) return 0;
    // Only the `across` share of the speed turns the weapon. The range runs to the target's centre
    // and is at least 1, which avoids a division by zero at point blank.
    const double angular = t.speed * t.across / std::max(t.distance + t.radius, 1.0);
    auto g = tracking_term(angular, w.tracking, t.signature);
    if (!g) return 0;
    // Each term added to g lowers the chance as a power of two: with optimal 10000 and falloff
    // 5000, a target at 15000 adds 1 and halves it. Without falloff nothing hits past the optimal.
    if (double beyond = std::max(t.distance - w.optimal, 0.0); beyond > 0) {
        if (!(w.falloff > 0)) return 0;
        *g += (beyond / w.falloff) * (beyond / w.falloff);
    }
    return expected_share(*g);
}

double drone_orbit_hit(const WeaponProfile::DroneOrbit& d, const TargetProfile& t) {
    // A target at least as fast as the drone is never hit. This also keeps a drone velocity of 0
    // away from the division below.
    if (t.speed >= d.velocity || !(t.signature > 0)) return 0;
    // The drone's orbit sets the range, so the target's distance plays no part. A target at 500
    // against a drone at 2000, all of it across and with optimal 1000, gives 0.75 * 500 / 1000 =
    // 0.375.
    const double angular = (1 - t.speed / d.velocity) * t.across * t.speed / std::max(d.optimal, kSmallestOrbit);
    auto g = tracking_term(angular, d.tracking, t.signature);
    return g ? expected_share(*g) : 0;
}

double explosion_share(double reach_share, double radius, double velocity, double drf, const TargetProfile& t) {
    // Without an explosion radius neither size nor speed reduces the damage.
    if (!(radius > 0)) return reach_share;
    const double q = t.signature / radius;
    // A target standing still is judged by size alone, which also avoids dividing by its speed.
    if (!(t.speed > 0)) return reach_share * std::min(q, 1.0);
    // Signature 100, radius 100, velocity 100, speed 400 and drf 0.5 give q = 1 and a speed term
    // of 0.25^0.5 = 0.5, so half the damage lands. The smaller of the two terms decides, and the
    // share never exceeds `reach_share`.
    double speed_term = std::pow(velocity * q / t.speed, drf);
    if (std::isnan(speed_term)) speed_term = q;
    return reach_share * std::min(1.0, std::min(q, speed_term));
}

}  // namespace

std::span<const IncomingKind> incoming_effect_kinds() { return kIncomingKinds; }

std::vector<BuffValue> burst_buffs(const FittingData& data, const DogmaModel& model) {
    std::vector<BuffValue> out;
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (!is_active_module(model, i)) continue;
        auto charge = loaded_charge(model, i);
        if (!charge) continue;
        for (auto [id_attr, value_attr] : kBuffPairs) {
            const int64_t id = buff_id_of(attr(model, *charge, id_attr));
            const double value = attr(model, *charge, value_attr);
            // An empty slot, with id or value 0, is skipped, as is an id the data doesn't know.
            if (id > 0 && value != 0 && data.buffs.contains(id)) out.push_back({id, value});
        }
    }
    return out;
}

std::vector<FixedModifier> burst_buff_modifiers(const FittingData& data, std::span<const BuffValue> buffs) {
    std::vector<FixedModifier> out;
    if (buffs.empty() || data.buffs.empty()) return out;
    std::map<int64_t, double> kept;
    for (const BuffValue& b : buffs) {
        auto info = data.buffs.find(b.buff_id);
        if (info == data.buffs.end()) continue;
        // Values of one buff don't add up; a single one is kept. With `lowest` set, -10 and -15
        // leave -15.
        auto [it, fresh] = kept.emplace(b.buff_id, b.value);
        if (fresh) continue;
        // fmin and fmax keep the number of a number and a NaN.
        it->second = info->second.lowest ? std::fmin(it->second, b.value) : std::fmax(it->second, b.value);
    }
    // The map yields the buffs by ascending id, whatever the order of the input. It holds only ids
    // found in `data.buffs`, so the lookup below always succeeds.
    for (const auto& [id, value] : kept)
        for (const Modifier& m : data.buffs.find(id)->second.modifiers) out.push_back(FixedModifier{m, value});
    return out;
}

std::vector<FixedModifier> environment_modifiers(EwarKind kind, std::span<const double> values) {
    const EwarRow& row = ewar_row(kind);
    std::vector<FixedModifier> out;
    // With fewer values than the kind has attributes, only the leading ones get a modifier.
    for (size_t k = 0; k < std::min(row.count, values.size()); ++k) {
        Modifier m;
        m.domain = "shipID";
        m.func = std::string(row.func);
        m.modified_attribute_id = row.modified[k];
        // No source attribute is named, because the FixedModifier carries the value itself.
        m.modifying_attribute_id = 0;
        m.operation = kPostPercent;
        m.skill_type_id = row.skill;
        out.push_back(FixedModifier{std::move(m), values[k]});
    }
    return out;
}

SceneEffects incoming_effects(const FittingData& data, const DogmaModel& model, const OnYou& counts) {
    SceneEffects out;
    for (const IncomingKind& kind : kIncomingKinds) {
        auto count = counts.find(kind.key);
        if (count == counts.end() || count->second == 0) continue;
        // The cap bounds the work and the modifiers for a large count: 25 webs are treated as 20.
        const size_t n = std::min<size_t>(count->second, kMostOfOneKind);
        auto type = type_id_by_exact_name(data, kind.module_name);
        if (!type) continue;
        std::array<double, 4> source{};
        for (size_t k = 0; k < kind.source_count; ++k)
            source[k] = raw_type_attr(data, *type, kind.source_attrs[k]).value_or(0);
        // Milliseconds to seconds: 12000 becomes 12. A missing duration becomes 0, which the
        // repair cases below test for.
        const double m = raw_type_attr(data, *type, attrs::kDuration).value_or(0) / 1000;
        // The ship's own attribute scales each strength: at 0.5, a drain of 600 takes 300.
        const double r = attr(model, kShipItem, kind.ship_attr);
        // Each instance adds its own modifiers or event; they are not merged into one that is `n`
        // times as strong.
        for (size_t instance = 0; instance < n; ++instance) {
            switch (kind.gives) {
                case Ewar: {
                    std::array<double, 4> values{};
                    for (size_t k = 0; k < kind.source_count; ++k) values[k] = source[k] * r;
                    auto mods = environment_modifiers(kind.ewar, std::span(values.data(), kind.source_count));
                    out.modifiers.insert(out.modifiers.end(), mods.begin(), mods.end());
                    break;
                }
                case CapDrain:
                    out.cap_events.push_back(CapEvent{.need = source[0] * r, .cycle_s = m, .forced = true});
                    break;
                // A negative need gives capacitor back, so transfers and drains share one event
                // type.
                case CapGain: out.cap_events.push_back(CapEvent{.need = -(source[0] * r), .cycle_s = m}); break;
                case ShieldRep:
                    // Repairs become a rate per second: 400 every 8 s at a ship factor of 1 adds
                    // 50.
                    if (m > 0) out.incoming_shield_rep += source[0] / m * r;
                    break;
                case ArmorRep:
                    if (m > 0) out.incoming_armor_rep += source[0] / m * r;
                    break;
            }
        }
    }
    return out;
}

// Halves at one falloff past the optimal and drops to 2^-4, a sixteenth, at two. Up to the optimal
// it is 1, and without falloff it is 0 beyond.
double falloff_factor(double optimal, double falloff, double distance) {
    const double beyond = std::max(distance - optimal, 0.0);
    if (!(beyond > 0)) return 1;
    if (!(falloff > 0)) return 0;
    return std::exp2(-(beyond / falloff) * (beyond / falloff));
}

TargetProfile ewar_effects_at_range(const FittingData& data, const DogmaModel& model, const TargetProfile& target) {
    std::vector<double> webs, painters;
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (!is_active_module(model, i)) continue;
        const int64_t type = model.items[i].type_id;
        const bool web = type_has_effect(data, type, kWebEffect), painter = type_has_effect(data, type, kPainterEffect);
        if (!web && !painter) continue;
        // Range weakens each module before the stacking, so a strong web far out can rank behind a
        // weaker one close by.
        const double reach =
            falloff_factor(attr(model, i, attrs::kOptimal), attr(model, i, kEwarFalloffAttr), target.distance);
        // Percent to a fraction, as stacked_product expects. A module with both effects enters
        // both lists.
        if (web) webs.push_back(attr(model, i, kWebStrengthAttr) / 100 * reach);
        if (painter) painters.push_back(attr(model, i, kPainterStrengthAttr) / 100 * reach);
    }
    TargetProfile out = target;
    out.speed = target.speed * stacked_product(std::move(webs));
    out.signature = target.signature * stacked_product(std::move(painters));
    return out;
}

double hit_factor(const WeaponProfile& profile, const TargetProfile& t) {
    // One overload per way of applying damage; std::visit won't compile if an alternative of the
    // variant has none.
    struct Visit {
        const TargetProfile& t;
        double operator()(const WeaponProfile::Tracking& w) const { return tracking_hit(w, t); }
        double operator()(const WeaponProfile::DroneOrbit& d) const { return drone_orbit_hit(d, t); }
        double operator()(const WeaponProfile::Explosion& e) const {
            // Full damage up to `near`, `far_share` of it up to `far`, nothing beyond.
            const double reach = t.distance <= e.near ? 1 : t.distance <= e.far ? e.far_share : 0;
            return explosion_share(reach, e.explosion_radius, e.explosion_velocity, e.drf, t);
        }
        // All or nothing by distance; the target's size and speed don't matter.
        double operator()(const WeaponProfile::Area& a) const { return t.distance <= a.reach ? 1 : 0; }
        double operator()(const WeaponProfile::Squadron& s) const {
            // The reach share is fixed at 1, so squadrons ignore the distance.
            return explosion_share(1, s.explosion_radius, s.explosion_velocity, s.drf, t);
        }
    };
    return std::visit(Visit{t}, profile.application);
}

double applied_dps(std::span<const WeaponProfile> profiles, const TargetProfile& t) {
    double total = 0;
    for (const WeaponProfile& p : profiles) {
        // `through` holds the share let through per damage type, in the order EM, thermal,
        // kinetic, explosive.
        const double through = p.damage_em * t.through[0] + p.damage_thermal * t.through[1] +
                               p.damage_kinetic * t.through[2] + p.damage_explosive * t.through[3];
        // `cycle_s` must not be 0. With 200 EM damage, half of it let through, a hit factor of
        // 0.8, a 4 s cycle and a reload factor of 1, this adds 0.8 * 100 / 4 = 20.
        total += hit_factor(p, t) * through / p.cycle_s * p.reload_factor;
    }
    return total;
}

}  // namespace vantrel::domain
