/*
 * Builds the item lab's variants by turning a starting fit into a plain one and trying the hull's
 * faction rigs on it. For each rig it picks a place, finds the best faction version of each module
 * type, and records the fully swapped fit, a reduced one when that is over its outputs, and the
 * same modules without the rig. Overall scores are measured against the plain fit's figures, so
 * that fit and the activity must be settled before any group is built. The list of swaps is shared
 * by a group's variants and stays sorted best first, because the reduction removes from its end.
 */
#include "domain/fitting/lab_variants.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/module_versions.hpp"
#include "domain/fitting/synchronizer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <compare>

namespace vantrel::domain {

namespace {

FitResources resources_of(const std::shared_ptr<const FittingData>& data, const EngineFit& fit) {
    return fit_resource_usage(build_dogma_fit(data, fit));
}

// Descending by the IEEE total order, equal keys in their order.
template <class T, class Key>
void stable_sort_descending(std::vector<T>& items, Key key) {
    std::ranges::stable_sort(items, [&](const T& a, const T& b) { return std::strong_order(key(a), key(b)) > 0; });
}

// Takes figures the caller has already computed, so they are not worked out twice; they must
// belong to this very fit. The rig's count and bonus are filled in only when both a faction and a
// rig are given, so a variant without the rig keeps 0 and no bonus.
LabVariant finish_variant(const std::shared_ptr<const FittingData>& data, VariantKind kind,
                          std::optional<SynchronizerFaction> faction, std::optional<int64_t> rig, EngineFit fit,
                          uint64_t swapped, uint8_t activity, const FitStats& base, FitStats figures) {
    LabVariant v{.synchronizer = rig, .fit = std::move(fit), .figures = figures, .faction = faction,
                 .swaps = swapped, .kind = kind};
    if (faction && rig) {
        // Searched in v.fit, since the parameter has been moved from.
        auto at = std::ranges::find(v.fit.modules, *rig, &EngineModule::type_id);
        if (at != v.fit.modules.end()) {
            const DogmaModel model = build_dogma_fit(data, v.fit);
            // The model's items put modules from kFirstModuleItem on in fit order, so a rig at
            // module index 7 is item kFirstModuleItem + 7.
            const size_t item = kFirstModuleItem + static_cast<size_t>(at - v.fit.modules.begin());
            v.matching = dogma_attribute_value(model, item, faction->counter_attr);
            // Of the bonuses that scale with matching modules, the largest positive one is kept.
            for (const RigBonus& b : synchronizer_rig_bonuses(model, item))
                if (b.scales && b.value > 0 && (!v.rig_bonus || b.value > *v.rig_bonus)) v.rig_bonus = b.value;
        }
    }
    v.overall = score_fit_against(activity, base, v.figures);
    return v;
}

// One faction version for all `count` modules of a type.
struct Swap {
    int64_t from = 0;
    int64_t to = 0;
    uint64_t count = 0;
    double score = 0;
};

// The order of the swaps can't chain them: each replaced type lacks the faction's marker and each
// new type has it, so no later swap picks up a module that an earlier one put in.
EngineFit with_swaps(const EngineFit& fit, std::span<const Swap> swaps) {
    EngineFit out = copy_engine_fit(fit);
    for (const Swap& s : swaps) out = fit_swap_type(out, s.from, s.to, s.count);
    return out;
}

uint64_t swapped_count(std::span<const Swap> swaps) {
    uint64_t n = 0;
    for (const Swap& s : swaps) n += s.count;
    return n;
}

struct Placement {
    EngineFit fit;
    FitStats figures;
    double score = 0;
    size_t removed = 0;
};

// The rig in each place that leaves calibration enough; the one that fits,
// then takes fewer rigs out, then scores strictly higher is kept.
std::optional<Placement> place_rig(const std::shared_ptr<const FittingData>& data, int64_t rig, const EngineFit& plain,
                                   uint64_t rig_slots, uint8_t activity, const FitStats& base) {
    std::optional<Placement> held;
    for (const std::vector<size_t>& set : rig_removal_sets(*data, plain, rig_slots)) {
        EngineFit candidate = fit_replace_modules(plain, rig, set);
        const FitResources r = resources_of(data, candidate);
        // Calibration alone rules a place out. One over CPU or power grid stays in the running, as
        // it may be the best there is.
        if (r.calibration_used > r.calibration_output + kResourceSlack) continue;
        Placement p{.fit = std::move(candidate), .removed = set.size()};
        p.figures = compute_fit_stats(data, p.fit);
        p.score = score_fit_against(activity, base, p.figures);
        // Fitting outranks the number of rigs removed, which outranks score: a place that fits
        // with two rigs out beats one that is over with a single rig out. On a full tie the
        // earlier set stays.
        const bool better = !held || (p.figures.fits && !held->figures.fits) ||
                            (p.figures.fits == held->figures.fits &&
                             (p.removed < held->removed || (p.removed == held->removed && p.score > held->score)));
        if (better) held = std::move(p);
    }
    return held;
}

// Per distinct module type of the placed fit that is not the faction's own
// already, the faction version scoring best on all of its modules.
std::vector<Swap> faction_swaps(const std::shared_ptr<const FittingData>& data, const SynchronizerFaction& faction,
                                int64_t rig, const Placement& placed, const VersionsLookup& versions,
                                uint8_t activity) {
    const FittingData& d = *data;
    std::vector<int64_t> types;
    for (const EngineModule& m : placed.fit.modules) types.push_back(m.type_id);
    // Distinct types, so that all modules of one type are judged and swapped together.
    std::ranges::sort(types);
    types.erase(std::unique(types.begin(), types.end()), types.end());

    std::vector<Swap> swaps;
    for (int64_t type : types) {
        if (type == rig || !is_swappable_module(d, type) || type_attribute(d, type, faction.marker_attr) > 0) continue;
        const uint64_t count = static_cast<uint64_t>(std::ranges::count(placed.fit.modules, type, &EngineModule::type_id));
        std::optional<Swap> best;
        for (int64_t version : versions(type)) {
            if (!(type_attribute(d, version, faction.marker_attr) > 0)) continue;
            const FitStats figures = compute_fit_stats(data, fit_swap_type(placed.fit, type, version, count));
            // Scored against the placed fit, not the plain one, so the score shows what this swap
            // adds by itself, without the rig's own effect.
            const double score = score_fit_against(activity, placed.figures, figures);
            // With equal scores the later version in the lookup's order wins.
            if (!best || score >= best->score) best = Swap{type, version, count, score};
        }
        if (best) swaps.push_back(*best);
    }
    // Best first. The reduction below takes from the back and so gives up the least useful swap
    // first; types with equal scores stay in ascending id order.
    stable_sort_descending(swaps, [](const Swap& s) { return s.score; });
    return swaps;
}

// Backs the swaps out one module at a time from the least useful, down to
// none, until the rebuilt fit fits.
std::optional<LabVariant> most_that_fits(const std::shared_ptr<const FittingData>& data,
                                         const SynchronizerFaction& faction, int64_t rig, const Placement& placed,
                                         std::vector<Swap> swaps, uint8_t activity, const FitStats& base) {
    // The list is a private copy that this loop uses up. The full set was already found to be
    // over, so one module is taken out before the first test. With A on 3 modules and B on 2, it
    // tries A3 B1, A3, A2, A1 and then the placed fit with no swaps, since the pass that empties
    // the list still runs its check.
    while (!swaps.empty()) {
        // Counts start at 1 or more, as each comes from a type present in the fit; removing the
        // entry at 1 keeps a zero count from arising.
        if (swaps.back().count == 1) swaps.pop_back();
        else --swaps.back().count;
        EngineFit fit = with_swaps(placed.fit, swaps);
        const FitStats figures = compute_fit_stats(data, fit);
        if (figures.fits)
            return finish_variant(data, VariantKind::MostThatFits, faction, rig, std::move(fit), swapped_count(swaps),
                                  activity, base, figures);
    }
    return std::nullopt;
}

// Changes type ids in place and neither adds nor removes modules, so each position still matches
// the starting fit, which putting upgrades back depends on. A swappable module without a tech two
// version becomes its variation parent.
EngineFit plain_version_of(const FittingData& data, const EngineFit& starting) {
    EngineFit plain = copy_engine_fit(starting);
    for (EngineModule& m : plain.modules)
        if (is_swappable_module(data, m.type_id))
            m.type_id = tech_two_version(data, m.type_id).value_or(variation_parent(data, m.type_id));
    return plain;
}

// Puts the starting fit's modules back where the plain fit's upgrades cost
// the most extra fitting, one at a time, until the plain fit fits.
void back_out_upgrades(const std::shared_ptr<const FittingData>& data, const EngineFit& starting,
                       const FitResources& starting_resources, EngineFit& plain) {
    // Both lists have the same length here, so each position returned can be used to index either
    // one.
    std::vector<size_t> positions = changed_positions(starting.modules, plain.modules, 0, plain.modules.size());
    stable_sort_descending(positions, [&](size_t i) {
        return upgrade_cost_key(*data, starting_resources, plain.modules[i].type_id, starting.modules[i].type_id);
    });
    // The caller has checked that the starting fit is within its outputs. Should every position be
    // put back, the plain fit equals that one again, so the loop ends with a fit that fits.
    for (size_t i : positions) {
        plain.modules[i].type_id = starting.modules[i].type_id;
        if (within_outputs(resources_of(data, plain))) return;
    }
}

std::vector<int64_t> synchronizer_types(const FittingData& data) {
    std::vector<int64_t> out;
    for (const auto& [type, group] : data.type_groups)
        if (group.group_id == kSynchronizerGroupId) out.push_back(type);
    // Ascending ids fix the order of the rigs tried, and so of the groups shown, however the type
    // table iterates.
    std::ranges::sort(out);
    return out;
}

}  // namespace

std::string no_synchronizer_for_faction_text(std::string_view faction) {
    return fmt::format("No {} Synchronizer for this hull's rig size.", faction);
}

// Names that are not found are skipped, so the result can be shorter than the input and its
// indexes need not line up with the names.
std::vector<int64_t> lookup_type_ids_by_name(const FittingData& data, std::span<const std::string_view> names) {
    std::vector<int64_t> out;
    for (std::string_view name : names)
        if (auto id = type_id_by_exact_name(data, name)) out.push_back(*id);
    return out;
}

void drop_synchronizers(const FittingData& data, EngineFit& fit) {
    // All positions are gathered before anything is removed, so they refer to the same unshifted
    // module list.
    std::vector<size_t> positions;
    for (size_t i = 0; i < fit.modules.size(); ++i)
        if (type_group_of(data, fit.modules[i].type_id).group_id == kSynchronizerGroupId) positions.push_back(i);
    if (!positions.empty()) fit = fit_without_modules(fit, positions);
}

std::vector<size_t> changed_positions(std::span<const EngineModule> a, std::span<const EngineModule> b, size_t from,
                                      size_t to) {
    std::vector<size_t> out;
    // The end is cut to the longer list, and a position that just one list has counts as changed.
    // Types {1, 2} against {1, 3, 4} from 0 to 10 give positions 1 and 2.
    to = std::min(to, std::max(a.size(), b.size()));
    for (size_t i = from; i < to; ++i)
        if (i >= a.size() || i >= b.size() || a[i].type_id != b[i].type_id) out.push_back(i);
    return out;
}

// Adds up the extra share of each output that the plain type takes. With outputs of 400 CPU and
// 1000 power, going from 30 to 40 CPU and from 50 to 100 power gives 0.025 + 0.05 = 0.075. A
// cheaper plain type gives a negative key. Outputs below 1 count as 1, which avoids dividing by
// zero.
double upgrade_cost_key(const FittingData& data, const FitResources& outputs, int64_t plain_type,
                        int64_t starting_type) {
    auto cost = [&](int64_t t) {
        return type_attribute(data, t, attrs::kCpuNeed) / std::max(outputs.cpu_output, 1.0) +
               type_attribute(data, t, attrs::kPowerNeed) / std::max(outputs.power_output, 1.0) +
               type_attribute(data, t, attrs::kCalibrationNeed) / std::max(outputs.calibration_output, 1.0);
    };
    return cost(plain_type) - cost(starting_type);
}

LabVariant make_lab_variant(const std::shared_ptr<const FittingData>& data, VariantKind kind,
                            std::optional<SynchronizerFaction> faction, std::optional<int64_t> rig, EngineFit fit,
                            uint64_t swapped, uint8_t activity, const FitStats& base) {
    // Must come before the call below, which moves the fit away.
    const FitStats figures = compute_fit_stats(data, fit);
    return finish_variant(data, kind, faction, rig, std::move(fit), swapped, activity, base, figures);
}

std::optional<FactionGroup> build_faction_variants(const std::shared_ptr<const FittingData>& data, int64_t rig,
                                                   const EngineFit& plain, const VersionsLookup& versions,
                                                   uint8_t activity) {
    const std::optional<SynchronizerFaction> faction = synchronizer_faction(*data, rig);
    if (!faction) return std::nullopt;
    uint64_t rig_slots = 0;
    {
        const DogmaModel model = build_dogma_fit(data, plain);
        // The rig's size has to equal the hull's exactly; otherwise this faction gets no group.
        if (type_attribute(*data, rig, kRigSizeAttr) != dogma_attribute_value(model, kShipItem, kRigSizeAttr))
            return std::nullopt;
        rig_slots = truncate_to_u64(dogma_attribute_value(model, kShipItem, kRigSlotsLeftAttr));
    }
    const FitStats base = compute_fit_stats(data, plain);
    const std::optional<Placement> placed = place_rig(data, rig, plain, rig_slots, activity, base);
    if (!placed) return std::nullopt;

    const std::vector<Swap> swaps = faction_swaps(data, *faction, rig, *placed, versions, activity);
    const uint64_t swapped = swapped_count(swaps);
    FactionGroup group;
    // The maxed variant goes in first even when it is over, as the caller reads the faction from
    // the front and looks for extras to make this one fly.
    group.variants.push_back(make_lab_variant(data, VariantKind::MaxedRig, faction, rig, with_swaps(placed->fit, swaps),
                                              swapped, activity, base));
    const bool maxed_fits = group.variants.front().fits();
    // A reduced variant is sought only when the plain fit itself fits. The swaps are passed as a
    // copy, because the last variant needs the full list again.
    if (!maxed_fits && base.fits)
        if (auto most = most_that_fits(data, *faction, rig, *placed, swaps, activity, base))
            group.variants.push_back(std::move(*most));
    // The faction is given without a rig, so the swaps alone are scored on the plain fit, which
    // shows how much of the gain is the rig's.
    group.variants.push_back(make_lab_variant(data, VariantKind::SameModules, faction, std::nullopt,
                                              with_swaps(plain, swaps), swapped, activity, base));
    return group;
}

Result<LabRun> run_item_lab(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                            std::string_view activity_text, std::string_view faction_text,
                            std::span<const PricedType> implants, std::span<const PricedType> fitting_modules) {
    if (data->variants.empty()) return std::unexpected(Error{std::string(kLabNeedsVersionsText)});

    EngineFit starting = copy_engine_fit(fit);
    // Synchronizers come out first, so the plain fit carries none and each rig is tried from the
    // same base.
    drop_synchronizers(*data, starting);
    LabRun run;
    run.plain_fit = plain_version_of(*data, starting);
    // Upgrades are undone only if they caused the overrun. A starting fit that is already over
    // keeps them all, since putting its modules back would not promise a fit within the outputs.
    if (const FitResources starting_resources = resources_of(data, starting);
        within_outputs(starting_resources) && !within_outputs(resources_of(data, run.plain_fit)))
        back_out_upgrades(data, starting, starting_resources, run.plain_fit);

    const FitStats plain_figures = compute_fit_stats(data, run.plain_fit);
    // Text that names no activity leads to a guess from the plain fit. The choice is made once and
    // used for every score in the run, so the variants stay comparable.
    const std::optional<uint8_t> chosen = parse_fit_purpose(activity_text);
    run.activity = chosen ? *chosen : guess_fit_activity(data, run.plain_fit, plain_figures);
    run.plain = LabVariant{.fit = run.plain_fit,
                           .figures = plain_figures,
                           .overall = score_fit_against(run.activity, plain_figures, plain_figures),
                           .kind = VariantKind::Plain};

    const VersionsLookup versions = [&](int64_t type) { return other_versions(*data, type); };
    std::vector<FactionGroup> groups;
    for (int64_t rig : synchronizer_types(*data))
        if (auto group = build_faction_variants(data, rig, run.plain_fit, versions, run.activity))
            groups.push_back(std::move(*group));
    // Set before the faction filter, so it speaks for the hull and not for the chosen faction.
    // Without any group the run still returns successfully with its plain variant.
    run.hull_takes_synchronizer = !groups.empty();
    if (groups.empty()) return run;

    // Groups are moved out, so the local list is not to be read after this loop. The name must
    // match exactly, and "all" can't lead to the error below because at least one group exists
    // here.
    for (FactionGroup& g : groups)
        if (faction_text == "all" || g.variants.front().faction->name == faction_text)
            run.groups.push_back(std::move(g));
    if (run.groups.empty()) return std::unexpected(Error{no_synchronizer_for_faction_text(faction_text)});

    for (FactionGroup& g : run.groups) {
        // A group has one maxed variant, so at most one search runs for it. Its extras stay empty
        // when that variant fits or when nothing found makes it fit.
        auto over = std::ranges::find_if(g.variants, [](const LabVariant& v) {
            return v.kind == VariantKind::MaxedRig && !v.fits();
        });
        if (over != g.variants.end())
            g.extras = find_what_it_takes(data, over->fit, implants, fitting_modules, run.activity, plain_figures);
    }
    return run;
}

}  // namespace vantrel::domain
