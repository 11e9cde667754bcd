/*
 * Searches for better modules by trial: a candidate that passes the filters is put into a copy of
 * the fit, whose stats are computed and scored against a baseline. best_single_swaps finds at most
 * one winner per module type, measured against the unchanged fit. plan_upgrades takes such swaps
 * and applies them one after another to a growing plan, scoring each step against the figures
 * reached so far. The fit_ functions at the end return changed copies; dropping modules also
 * renumbers the mutated values, which refer to modules by position.
 */
#include "domain/fitting/upgrades.hpp"

#include "domain/fitting/fit_scoring.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace vantrel::domain {

namespace {

constexpr double kMinSwapScore = 0.005;
constexpr double kScoreTieBand = 0.0001;
constexpr double kMinStepGain = 0.0001;

bool higher(double a, double b) { return std::strong_order(a, b) > 0; }

// Whether a candidate within the tie band takes the place of the best so far.
bool wins_tie(const SingleSwap& best, bool has_price, double price) {
    if (!has_price) return false;
    return !best.has_price || price < best.price;
}

// Score per ISK, unpriced swaps as if they cost the most a double holds.
double swap_value(const SingleSwap& s) {
    return s.has_price ? s.score / std::max(s.price, 1.0) : s.score / std::numeric_limits<double>::max();
}

// How many of `positions` modules the rest of the budget pays for, worked out
// in floating point and held to the positions before it becomes a count, so a
// budget of 1e300 or infinity can't overflow and a NaN one buys nothing.
size_t affordable_count(size_t positions, double budget_left, double price) {
    // With 250 left, a price of 100 and 5 positions this gives 2. A price of 0, which
    // plan_upgrades passes for an unpriced swap, counts as 1 here to avoid dividing by zero.
    const double quotient = std::floor(budget_left / std::max(price, 1.0));
    if (!(quotient > 0)) return 0;
    return static_cast<size_t>(std::min(quotient, static_cast<double>(positions)));
}

}  // namespace

SingleSwapResult best_single_swaps(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                   const UpgradeSearchContext& context) {
    SingleSwapResult out{.base = compute_fit_stats(data, fit)};
    std::vector<int64_t> tried;
    for (size_t i = 0; i < fit.modules.size(); ++i) {
        const int64_t from = fit.modules[i].type_id;
        if (std::ranges::find(tried, from) != tried.end()) continue;
        tried.push_back(from);
        std::optional<SingleSwap> best;
        for (int64_t v : context.other_versions(from)) {
            if (v == from || !context.pilot_can_use(v)) continue;
            const std::optional<double> price = context.price_of(v);
            // The lookups and the price limit come before the stats, so a version they rule out
            // costs no evaluation.
            if (context.limit_each && !(price && *price <= context.max_each)) continue;
            const FitStats s = compute_fit_stats(data, fit_set_module_type(fit, i, v));
            if (!s.fits && out.base.fits) continue;
            const double w = score_fit_against(context.activity, out.base, s);
            // Written so that a score that is not a number is never suggested.
            if (!(w >= kMinSwapScore)) continue;
            // With a best of 0.0500, a score of 0.0502 wins outright, while 0.05005 lies within
            // the band and wins only on price. The band is measured from the current best, so the
            // order of the versions can matter.
            const bool replaces = !best || w > best->score + kScoreTieBand ||
                                  (std::abs(w - best->score) <= kScoreTieBand && wins_tie(*best, price.has_value(),
                                                                                          price.value_or(0)));
            if (replaces) best = SingleSwap{price.has_value(), price.value_or(0), s, i, from, v, w};
        }
        if (best) out.swaps.push_back(std::move(*best));
    }
    std::ranges::stable_sort(out.swaps, higher, &SingleSwap::score);
    return out;
}

UpgradePlan plan_upgrades(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                          const UpgradeSearchContext& context, bool budget_set, double budget, const FitStats& base,
                          std::vector<SingleSwap> swaps) {
    if (budget_set)
        std::ranges::stable_sort(swaps, [](const SingleSwap& a, const SingleSwap& b) {
            return higher(swap_value(a), swap_value(b));
        });
    UpgradePlan plan{.figures = base, .fit = copy_engine_fit(fit)};
    for (const SingleSwap& swap : swaps) {
        std::vector<size_t> positions;
        // Positions are looked up in the plan's fit, not the original: after a swap from A to B, a
        // later swap from B also finds the modules just changed.
        for (size_t i = 0; i < plan.fit.modules.size(); ++i)
            if (plan.fit.modules[i].type_id == swap.from) positions.push_back(i);
        const double p = swap.has_price ? swap.price : 0;
        size_t count = positions.size();
        if (budget_set) count = affordable_count(count, budget - plan.spent, p);
        for (; count > 0; --count) {
            EngineFit trial = copy_engine_fit(plan.fit);
            for (size_t k = 0; k < count; ++k) trial.modules[positions[k]].type_id = swap.to;
            FitStats t = compute_fit_stats(data, trial);
            // The gain is measured from the plan as it stands, so a swap that looked good alone is
            // skipped when earlier steps leave it too little to add. The negated comparison also
            // rejects a NaN score; continue then tries one module fewer.
            if (!(t.fits || !base.fits) || !(score_fit_against(context.activity, plan.figures, t) > kMinStepGain))
                continue;
            plan.spent += p * static_cast<double>(count);
            for (size_t k = 0; k < count; ++k) {
                // Each entry copies the single swap, so its score and after figures are those of
                // that swap alone; the plan's combined result is in figures.
                SingleSwap entry = swap;
                entry.position = positions[k];
                plan.entries.push_back(std::move(entry));
            }
            plan.fit = std::move(trial);
            plan.figures = std::move(t);
            break;
        }
    }
    // Scored from the starting figures to the final ones, not summed over the steps.
    plan.score = score_fit_against(context.activity, base, plan.figures);
    return plan;
}

EngineFit fit_set_module_type(const EngineFit& fit, size_t position, int64_t type) {
    EngineFit out = copy_engine_fit(fit);
    if (position < out.modules.size()) out.modules[position].type_id = type;
    return out;
}

EngineFit fit_swap_type(const EngineFit& fit, int64_t from, int64_t to, uint64_t n) {
    EngineFit out = copy_engine_fit(fit);
    uint64_t changed = 0;
    for (EngineModule& m : out.modules) {
        if (changed >= n) break;
        if (m.type_id != from) continue;
        m.type_id = to;
        ++changed;
    }
    return out;
}

EngineFit fit_without_modules(const EngineFit& fit, std::span<const size_t> positions) {
    EngineFit out = copy_engine_fit(fit);
    auto removed = [&](size_t i) { return std::ranges::find(positions, i) != positions.end(); };
    // Module ordinals shift as modules go, and a mutated value follows its module.
    std::vector<size_t> new_position(fit.modules.size());
    out.modules.clear();
    for (size_t i = 0; i < fit.modules.size(); ++i) {
        if (removed(i)) continue;
        new_position[i] = out.modules.size();
        out.modules.push_back(fit.modules[i]);
    }
    out.rolled.clear();
    for (const RolledValue& r : fit.rolled) {
        // Values of removed modules, or with a position past the module list, are dropped.
        // Removing position 1 of three modules moves module 2 to position 1, and its values are
        // renumbered to 1 with it.
        if (r.module >= fit.modules.size() || removed(r.module)) continue;
        out.rolled.push_back({new_position[r.module], r.attribute_id, r.value});
    }
    return out;
}

EngineFit fit_replace_modules(const EngineFit& fit, int64_t to, std::span<const size_t> positions) {
    EngineFit out = fit_without_modules(fit, positions);
    // Appending comes after the removal, so the new module takes the last position and the
    // renumbered mutated values still point at their own modules.
    out.modules.push_back({to, 1, std::nullopt});
    return out;
}

}  // namespace vantrel::domain
