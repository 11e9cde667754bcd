// Help for a fit over its CPU or power grid, both ways the racks panel shows:
// which skills to train, and to which levels, so the fit fits as it is (a
// cheap plan in skill points with the prerequisites the pilot lacks), and
// which one kind of module to swap for another version so it fits now. Every
// trial builds the fit's attribute model; the caller's fit is never changed.
#pragma once
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/upgrades.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace vantrel::domain {

// The CPU and grid use beyond their outputs, each as a share of its output;
// calibration does not count. 0 when both are within (1e-9 slack).
double resource_shortfall(const FitResources& resources);

struct TrainingStep {
    int64_t skill = 0;
    double skill_points = 0;   // from `from` to `to`
    int32_t from = 0;          // trained now, 0 when untrained
    int32_t to = 0;
    bool operator==(const TrainingStep&) const = default;
};

// Points from `from` to `to` at the skill's rank (attribute 275, 1 when the
// skill or the attribute is missing).
TrainingStep skill_training_step(const FittingData& data, int64_t skill, int32_t from, int32_t to);

// Training steps with the most points still to train first, by the total order
// of doubles; for a stable sort, so equal steps keep their order.
bool cmp_training_by_cost(const TrainingStep& a, const TrainingStep& b);

struct OverloadHelp {
    enum class Answer : uint8_t { NotOver, Plan, CannotClose };
    Answer answer = Answer::NotOver;
    std::vector<TrainingStep> plan;   // in training order; only with Answer::Plan
    bool operator==(const OverloadHelp&) const = default;
};

using SkillLevel = std::pair<int64_t, int32_t>;

// The fit's resources with each listed skill at its listed level and every
// other skill as trained.
FitResources resources_with_skill_levels(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                         std::span<const SkillLevel> levels);

// The skills, in their order, that change the fit's CPU or grid figures from
// `base` when trained to V: whole groups are tried at once and only a group
// that moves something is split.
std::vector<int64_t> skills_that_move_resources(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                                std::span<const int64_t> skills, const FitResources& base);

// The skill plan, over the candidate skills the caller passes (every skill of
// the data for the racks panel); ties go to the earlier candidate.
OverloadHelp fit_overload_help(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                               std::span<const int64_t> candidates);

struct SwapOption {
    FitStats figures;    // after the swap
    int64_t from = 0;
    int64_t to = 0;
    uint64_t count = 0;  // the first modules of `from` in fit order
    double score = 0;    // score_fit_against(base, figures): higher is a smaller loss
    bool operator==(const SwapOption&) const = default;
};

struct SwapOptions {
    FitStats base;
    std::vector<SwapOption> options;   // best score first; equal scores by smaller `from`
    bool operator==(const SwapOptions&) const = default;
};

// Per fitted module type, the version the pilot can use that needs less of an
// over resource and makes the fit fit with the fewest modules swapped, the
// best scoring one when several do.
SwapOptions module_swap_options(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                uint8_t activity, const VersionsLookup& versions, const CanUseLookup& can_use);

}  // namespace vantrel::domain
