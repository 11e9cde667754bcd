/*
 * Evaluates a fit by building its engine model twice. The first model, without scene or burst
 * modifiers, serves to find the incoming effects and the fit's own burst buffs; these become fixed
 * modifiers of the second, from which the panel figures are read. The curve repeats the applied
 * damage calculation with the same weapons and model while only the target's distance moves.
 */
#include "domain/fitting/fit_evaluation.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/engine_input.hpp"
#include "domain/fitting/figure_attrs.hpp"

#include <cmath>

namespace vantrel::domain {

// A reach of 20000 and a target at 30000 give 26000 against 33000, so 33000. A reach of 1000 and a
// target at 2000 give 2200, raised to 5000.
double curve_largest_distance(double weapon_range, double target_distance) {
    double largest = 1.3 * weapon_range;
    const double around_target = 1.1 * target_distance;
    // The negated comparison is also true when the reach is NaN, so a usable target distance then
    // takes its place.
    if (!std::isnan(around_target) && !(around_target <= largest)) largest = around_target;
    // Negated for the same reason: a NaN still left here becomes the shortest distance.
    if (!(largest >= kCurveShortest)) largest = kCurveShortest;
    return largest > kCurveLongest ? kCurveLongest : largest;
}

CurvePoint damage_curve_point(uint32_t step, double largest, const TargetProfile& target,
                              std::span<const WeaponProfile> weapons, const FittingData& data,
                              const DogmaModel& model) {
    // The share first: step × largest / 48 rounds off the largest distance at
    // step 48 for about one value in six, and 48 / 48 is exactly 1.
    TargetProfile moved = target;
    // Without the cast the division would be between integers and give 0 for each step below the
    // last.
    moved.distance = largest * (static_cast<double>(step) / kCurveLastStep);
    return {moved.distance, applied_dps(weapons, ewar_effects_at_range(data, model, moved))};
}

std::vector<CurvePoint> dps_range_curve(uint32_t first, uint32_t last, double largest, const TargetProfile& target,
                                        std::span<const WeaponProfile> weapons, const FittingData& data,
                                        const DogmaModel& model) {
    std::vector<CurvePoint> curve;
    // Must come before the reserve, where an unsigned last - first would wrap to a huge size.
    if (first > last) return curve;
    curve.reserve(size_t{last} - first + 1);
    // A 64-bit counter, so a range that ends at the largest step still ends.
    for (uint64_t step = first; step <= last; ++step)
        curve.push_back(damage_curve_point(static_cast<uint32_t>(step), largest, target, weapons, data, model));
    return curve;
}

FitEvaluation evaluate_fit_with_boosts(const std::shared_ptr<const FittingData>& data, const Doc& doc,
                                       const std::map<int64_t, int32_t>& skills,
                                       std::span<const BuffValue> boost_buffs) {
    FitEvaluation out;
    out.fit = fit_engine_input(doc, *data, skills);
    std::vector<BuffValue> buffs;
    {
        // The block ends this model's life before the fit gets its modifiers; from here on only
        // the second model counts.
        const DogmaModel own = build_dogma_fit(data, out.fit);
        out.scene = incoming_effects(*data, own, doc.scene.on_you);
        buffs = burst_buffs(*data, own);
    }
    // Joined before the conversion, so burst_buff_modifiers sees the own and the boosting ship's
    // buffs together in one call.
    buffs.insert(buffs.end(), boost_buffs.begin(), boost_buffs.end());
    out.fit.fixed_modifiers = burst_buff_modifiers(*data, buffs);
    out.fit.fixed_modifiers.insert(out.fit.fixed_modifiers.end(), out.scene.modifiers.begin(),
                                   out.scene.modifiers.end());

    const DogmaModel model = build_dogma_fit(data, out.fit);
    out.weapons = fit_weapon_stats(*data, model);
    std::vector<int64_t> squadron_sizes;
    squadron_sizes.reserve(out.fit.fighters.size());
    // One size per squadron, in the order of out.fit.fighters.
    for (const EngineSquadron& s : out.fit.fighters) squadron_sizes.push_back(s.size);
    for (WeaponProfile& p : fighter_profiles(*data, model, squadron_sizes)) out.weapons.push_back(std::move(p));

    TargetProfile target = clamp_fit_inputs(doc.aim);
    // Added after the clamp, so the ship's radius is not cut by the aim's limits: 40 for the
    // target and 150 for the ship make 190.
    target.radius += dogma_attribute_value(model, kShipItem, attrs::kRadius);
    // Takes the fit rather than the model, so it has to follow the fixed modifiers; the curve
    // below needs its weapon_range.
    out.stats = compute_fit_stats(data, out.fit);
    out.applied_dps = applied_dps(out.weapons, ewar_effects_at_range(*data, model, target));
    if (!out.weapons.empty()) {
        const double largest = curve_largest_distance(out.stats.weapon_range, target.distance);
        out.curve = dps_range_curve(0, kCurveLastStep, largest, target, out.weapons, *data, model);
    }

    out.resources = fit_resource_usage(model);
    out.capacitor = cap_stability_compute(*data, model, out.scene.cap_events);
    out.repairs = fit_repair_rates(*data, model);
    out.targeting = ship_sensor_figures(model);
    out.modules = fit_problems(out.fit, model);
    return out;
}

std::vector<int64_t> fit_type_ids_collect(const EngineFit& fit) {
    std::vector<int64_t> ids{fit.ship};
    for (const EngineModule& m : fit.modules) ids.push_back(m.type_id);
    // A second pass, so charges follow all the modules: hull 1, module 2 with charge 4 and module
    // 3 give 1, 2, 3, 4.
    for (const EngineModule& m : fit.modules)
        if (m.charge) ids.push_back(*m.charge);
    ids.insert(ids.end(), fit.implants.begin(), fit.implants.end());
    for (const EngineBooster& b : fit.boosters) ids.push_back(b.type_id);
    for (const EngineDrone& d : fit.drones) ids.push_back(d.type_id);
    for (const EngineSquadron& s : fit.fighters) ids.push_back(s.type_id);
    return ids;
}

std::vector<int64_t> fit_type_ids_collect(const FitEvaluation& evaluation) {
    return fit_type_ids_collect(evaluation.fit);
}

}  // namespace vantrel::domain
