// A fit evaluated in its scene, the way the fit editor shows it: the scene's
// incoming effects and every command burst buff (the fit's own and a boosting
// ship's) put into the engine, the figures of every panel, the damage that
// lands on the aimed target and the damage-by-distance curve. The editor's
// scene evaluation (app/fit_editor) chooses the boosting ship and calls
// evaluate_fit_with_boosts; the panels and the upgrade tab read FitEvaluation.
#pragma once
#include "domain/fitting/capacitor.hpp"
#include "domain/fitting/damage_profiles.hpp"
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_problems.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/scene_rules.hpp"
#include "domain/fitting/weapon_profiles.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace vantrel::domain {

struct CurvePoint {
    double distance = 0;   // m
    double dps = 0;        // that lands at that distance
    bool operator==(const CurvePoint&) const = default;
};

struct FitEvaluation {
    EngineFit fit;                        // with the buffs' and the scene's modifiers
    CapSummary capacitor;                 // with the scene's capacitor events
    FitStats stats;
    SceneEffects scene;
    std::vector<WeaponProfile> weapons;   // modules, the drones that fly, then fighters
    std::vector<CurvePoint> curve;        // kCurveLastStep + 1 points, none without a weapon
    std::vector<FitProblem> modules;      // the fit's problems
    FitResources resources;
    RepairRates repairs;
    TargetingFigures targeting;
    double applied_dps = 0;               // on the aimed target
    bool operator==(const FitEvaluation&) const = default;
};

// The curve's steps are 0 to this, evenly spaced up to its largest distance.
inline constexpr uint32_t kCurveLastStep = 48;
inline constexpr double kCurveShortest = 5000;    // m
inline constexpr double kCurveLongest = 400000;   // m

// min(400 km, max(5 km, 1.3 × the reach, 1.1 × the target's distance)); a
// distance whose 1.1 × is not a number leaves the reach alone.
double curve_largest_distance(double weapon_range, double target_distance);

// The damage that lands on the target moved to step / 48 of the largest
// distance, after the fit's own webs and painters at that distance. Step 0 is
// at 0 m and step 48 exactly at the largest distance.
CurvePoint damage_curve_point(uint32_t step, double largest, const TargetProfile& target,
                              std::span<const WeaponProfile> weapons, const FittingData& data,
                              const DogmaModel& model);

// One point per step from `first` to `last`, both included, each worked out on
// its own; none when `first` is past `last`.
std::vector<CurvePoint> dps_range_curve(uint32_t first, uint32_t last, double largest, const TargetProfile& target,
                                        std::span<const WeaponProfile> weapons, const FittingData& data,
                                        const DogmaModel& model);

// The document with the pilot's skills in its scene: the incoming effects come
// from the fit's own model, the buffs are the fit's own bursts followed by
// `boost_buffs` (the chosen boosting ship's), and the target is the document's
// aim within its limits, its radius grown by the ship's own. Never fails.
FitEvaluation evaluate_fit_with_boosts(const std::shared_ptr<const FittingData>& data, const Doc& doc,
                                       const std::map<int64_t, int32_t>& skills,
                                       std::span<const BuffValue> boost_buffs);

// The types whose skills the fit needs: the hull, every module, every loaded
// charge, then the implants, boosters, drones and fighters in the fit's order.
// One entry per module or drone, so a type may come more than once.
std::vector<int64_t> fit_type_ids_collect(const EngineFit& fit);
// Of the evaluated fit.
std::vector<int64_t> fit_type_ids_collect(const FitEvaluation& evaluation);

}  // namespace vantrel::domain
