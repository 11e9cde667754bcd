// Better versions of a fit's modules: the best single replacement of each
// fitted module type, the plan of replacements within a budget, and the
// copy-with-a-change operations on an EngineFit that these searches, the
// overload help and the item lab make their trials with. Each search works on
// its own copies; the caller's fit is never changed.
#pragma once
#include "domain/fitting/fit_stats.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::domain {

using VersionsLookup = std::function<std::vector<int64_t>(int64_t type_id)>;
using CanUseLookup = std::function<bool(int64_t type_id)>;
using TypePriceLookup = std::function<std::optional<double>(int64_t type_id)>;

// Built by the caller for one search.
struct UpgradeSearchContext {
    bool limit_each = false;   // only priced versions at or under max_each
    double max_each = 0;       // ISK
    VersionsLookup other_versions;
    CanUseLookup pilot_can_use;
    TypePriceLookup price_of;
    uint8_t activity = 0;
};

struct SingleSwap {
    bool has_price = false;
    double price = 0;    // ISK; meaningful only with has_price
    FitStats after;      // the fit with this one module replaced
    size_t position = 0; // in EngineFit::modules
    int64_t from = 0;
    int64_t to = 0;
    double score = 0;    // score_fit_against(base, after)
    bool operator==(const SingleSwap&) const = default;
};

struct SingleSwapResult {
    FitStats base;
    std::vector<SingleSwap> swaps;   // best score first
    bool operator==(const SingleSwapResult&) const = default;
};

struct UpgradePlan {
    FitStats figures;                 // after every planned swap
    std::vector<SingleSwap> entries;  // one per replaced module, in planning order
    EngineFit fit;                    // with every planned swap made
    double spent = 0;                 // ISK; unpriced swaps count 0
    double score = 0;                 // score_fit_against(base, figures)
    bool operator==(const UpgradePlan&) const = default;
};

// Per distinct module type, at its first position, the version that scores
// best (at least 0.005) without breaking a fit that fits; within 0.0001 of
// each other a priced one beats an unpriced one and the cheaper one wins.
SingleSwapResult best_single_swaps(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                   const UpgradeSearchContext& context);

// The swaps, by score per ISK under a budget (unpriced ones last) or as given,
// each applied to as many of its modules as the budget and the positions
// allow, backing off one module at a time until the step still improves the
// fit by more than 0.0001 and keeps it fitting.
UpgradePlan plan_upgrades(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                          const UpgradeSearchContext& context, bool budget_set, double budget, const FitStats& base,
                          std::vector<SingleSwap> swaps);

// A copy whose module at `position` has type `type`, state and charge kept; a
// position past the module list changes nothing.
EngineFit fit_set_module_type(const EngineFit& fit, size_t position, int64_t type);
// A copy in which the first n modules of type `from` get type `to`.
EngineFit fit_swap_type(const EngineFit& fit, int64_t from, int64_t to, uint64_t n);
// A copy without the modules at `positions`: the others in order, their
// mutated values following them.
EngineFit fit_without_modules(const EngineFit& fit, std::span<const size_t> positions);
// The same with one module of type `to` appended, online, without a charge.
EngineFit fit_replace_modules(const EngineFit& fit, int64_t to, std::span<const size_t> positions);

}  // namespace vantrel::domain
