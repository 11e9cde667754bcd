/*
 * Searches for the cheapest extras that bring an over-budget fit within its outputs, by trial and
 * full recheck. Priced implants become combinations sorted by price, and the first that passes
 * wins, so the sort order is what makes the answer the cheapest. When implants alone fail, single
 * swaps of low-slot modules are tried, with the same combinations reused on top, and those results
 * compete on score and then cost. Each real check rebuilds the dogma fit, so a percentage test
 * screens combinations first.
 */
#include "domain/fitting/lab_solver.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/synchronizer.hpp"
#include "domain/fitting/upgrades.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>

namespace vantrel::domain {

namespace {

constexpr int64_t kCpuPenaltyAttr = 1138;
constexpr int64_t kPostPercentOperation = 6;
// Percent the quick test lets a combo fall short by: the full check decides.
constexpr double kQuickTestMargin = 0.5;
// Module trials closer in score than this count as equal, and the cheaper wins.
constexpr double kScoreBand = 1e-9;

FitResources resources_of(const std::shared_ptr<const FittingData>& data, const EngineFit& fit) {
    return fit_resource_usage(build_dogma_fit(data, fit));
}

bool calibration_over(const FitResources& r) { return r.calibration_used > r.calibration_output + kResourceSlack; }

// Percent over the output, at least 0; a hull with no output can't be helped by percentages.
double shortfall_percent(double used, double output) {
    if (output <= 0) return std::numeric_limits<double>::max();
    // 440 used of an output of 400 is 10 percent short; 380 of 400 works out at -5 and is raised
    // to 0.
    return std::max((used / output - 1) * 100, 0.0);
}

struct ComboBonus {
    double cpu = kQuickTestMargin;
    double power = kQuickTestMargin;
};

// An optimistic estimate for screening: percentages are simply added to the margin. Implants of 3
// and 5 percent CPU output give 0.5 + 3 + 5 = 8.5, above the 8.15 they reach when multiplied. A
// negative value on the CPU penalty attribute counts as one flat point, and modifiers with another
// operation are ignored.
ComboBonus combo_bonus(const FittingData& data, const ImplantCombo& combo) {
    ComboBonus b;
    for (int64_t implant : combo.implants) {
        for (int64_t effect_id : type_effect_ids(data, implant)) {
            auto effect = data.effects.find(effect_id);
            if (effect == data.effects.end()) continue;
            for (const Modifier& m : effect->second.modifiers) {
                if (m.operation != kPostPercentOperation) continue;
                const double v = type_attribute(data, implant, m.modifying_attribute_id);
                if (m.modified_attribute_id == attrs::kCpuOutput) b.cpu += v;
                else if (m.modified_attribute_id == attrs::kPowerOutput) b.power += v;
                else if (m.modified_attribute_id == kCpuPenaltyAttr && v < 0) b.cpu += 1;
            }
        }
    }
    return b;
}

LabExtra extra_of(const std::shared_ptr<const FittingData>& data, EngineFit fit, std::vector<int64_t> implants,
                  double cost, uint8_t activity, const FitStats& plain) {
    // The fit is moved into the record first, so the figures must be computed from x.fit and not
    // from the emptied parameter.
    LabExtra x{.fit = std::move(fit), .implants = std::move(implants), .cost = cost};
    x.figures = compute_fit_stats(data, x.fit);
    x.score = score_fit_against(activity, plain, x.figures);
    return x;
}

}  // namespace

int64_t implant_slot(const FittingData& data, int64_t type_id) {
    return truncate_to_i64(type_attribute(data, type_id, kImplantSlotAttr));
}

std::vector<ImplantCombo> implant_combos(const FittingData& data, std::span<const PricedType> candidates) {
    // Holds pointers into the caller's candidates. Unpriced ones are left out here, which the
    // price dereference below relies on; the map's key order gives the ascending slots.
    std::map<int64_t, std::vector<const PricedType*>> by_slot;
    for (const PricedType& c : candidates)
        if (const int64_t slot = implant_slot(data, c.type_id); c.price && slot > 0) by_slot[slot].push_back(&c);

    // Starts from the one empty combo, so the result is never empty, even without candidates. Each
    // slot then multiplies the list by its candidates plus one: slots with 2 and 3 candidates give
    // 3 * 4 = 12 combos.
    std::vector<ImplantCombo> combos = {ImplantCombo{}};
    for (const auto& [slot, in_slot] : by_slot) {
        std::vector<ImplantCombo> next;
        next.reserve(combos.size() * (in_slot.size() + 1));
        for (const ImplantCombo& combo : combos) {
            next.push_back(combo);
            for (const PricedType* c : in_slot) {
                ImplantCombo more = combo;
                more.implants.push_back(c->type_id);
                more.price += *c->price;
                next.push_back(std::move(more));
            }
        }
        combos = std::move(next);
    }
    // Strong order ranks all doubles, so an odd price can't break the sort, and stability keeps
    // equal prices in build order.
    std::ranges::stable_sort(combos, [](const ImplantCombo& a, const ImplantCombo& b) {
        return std::strong_order(a.price, b.price) < 0;
    });
    return combos;
}

void drop_implants_in_slots(const FittingData& data, std::vector<int64_t>& implants, std::span<const int64_t> slots) {
    std::erase_if(implants, [&](int64_t implant) {
        return std::ranges::find(slots, implant_slot(data, implant)) != slots.end();
    });
}

std::optional<ImplantFit> fit_with_implants(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                            std::span<const ImplantCombo> combos) {
    const FitResources r = resources_of(data, fit);
    if (calibration_over(r)) return std::nullopt;
    const double cpu_short = shortfall_percent(r.cpu_used, r.cpu_output);
    const double power_short = shortfall_percent(r.power_used, r.power_output);

    for (const ImplantCombo& combo : combos) {
        const ComboBonus bonus = combo_bonus(*data, combo);
        // Spares a full rebuild for combos that can't close the gap: a fit 10 percent short on CPU
        // skips a combo estimated at 8.5. Passing proves nothing yet, as the rebuilt trial below
        // decides.
        if (cpu_short > bonus.cpu || power_short > bonus.power) continue;
        EngineFit trial = copy_engine_fit(fit);
        std::vector<int64_t> slots;
        for (int64_t implant : combo.implants) slots.push_back(implant_slot(*data, implant));
        // Implants already in the combo's slots go first, or two would share a slot and both would
        // count. Those in other slots stay.
        drop_implants_in_slots(*data, trial.implants, slots);
        trial.implants.insert(trial.implants.end(), combo.implants.begin(), combo.implants.end());
        if (within_outputs(resources_of(data, trial))) return ImplantFit{combo.implants, combo.price, std::move(trial)};
    }
    return std::nullopt;
}

std::optional<LabExtra> find_what_it_takes(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                           std::span<const PricedType> implants,
                                           std::span<const PricedType> fitting_modules, uint8_t activity,
                                           const FitStats& plain) {
    if (within_outputs(resources_of(data, fit))) return std::nullopt;
    // Built once, since the list depends on the implants alone and serves each module swap below
    // as well.
    const std::vector<ImplantCombo> combos = implant_combos(*data, implants);

    if (auto with = fit_with_implants(data, fit, combos))
        return extra_of(data, std::move(with->fit), std::move(with->implants), with->price, activity, plain);

    std::vector<int64_t> replaceable;
    for (const EngineModule& m : fit.modules)
        if (is_low_slot_module(*data, m.type_id)) replaceable.push_back(m.type_id);
    // Sorted and made distinct, because swapping one of three identical modules is the same trial
    // whichever is taken.
    std::ranges::sort(replaceable);
    replaceable.erase(std::unique(replaceable.begin(), replaceable.end()), replaceable.end());

    std::optional<LabExtra> held;
    for (int64_t from : replaceable) {
        for (const PricedType& candidate : fitting_modules) {
            if (!candidate.price || candidate.type_id == from) continue;
            // Swaps a single module, even where the fit carries several of the type.
            EngineFit swapped = fit_swap_type(fit, from, candidate.type_id, 1);
            LabExtra trial;
            if (within_outputs(resources_of(data, swapped))) {
                trial = extra_of(data, std::move(swapped), {}, *candidate.price, activity, plain);
            } else {
                auto with = fit_with_implants(data, swapped, combos);
                if (!with) continue;
                trial = extra_of(data, std::move(with->fit), std::move(with->implants), *candidate.price + with->price,
                                 activity, plain);
            }
            trial.module_swap = true;
            trial.swap_old = from;
            trial.swap_new = candidate.type_id;
            // A gain must exceed the band to win on score; within it a lower cost decides, and at
            // equal cost the earlier trial stays.
            const bool better = !held || trial.score > held->score + kScoreBand ||
                                (std::fabs(trial.score - held->score) <= kScoreBand && trial.cost < held->cost);
            if (better) held = std::move(trial);
        }
    }
    return held;
}

}  // namespace vantrel::domain
