/*
 * Searches for ways to bring a fit back within its CPU and power grid, by training skills or by
 * swapping modules. Each trial rebuilds the attribute model and is judged by resource_shortfall,
 * where 0 means the fit fits. The skill path narrows the candidates to those that move a figure,
 * raises them greedily, tries one skill alone, trims spare levels and puts the rest in training
 * order. PlanSearch carries one working copy of the fit through these steps, with its trained
 * levels back in place after each trial. The swap path works on fresh copies and ranks what fits
 * by score.
 */
#include "domain/fitting/overload_help.hpp"

#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_doc_limits.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <algorithm>
#include <compare>
#include <optional>

namespace vantrel::domain {

namespace {

constexpr int64_t kSkillRankAttr = 275;
constexpr int32_t kTopLevel = 5;

// Use of 110 against an output of 100 gives 0.1. The divisor is at least 1, so an output of 0 with
// 50 used gives 50 instead of a division by zero.
double over_share(double used, double output) {
    return output + kResourceSlack < used ? (used - output) / std::max(output, 1.0) : 0;
}

// Compared exactly, so even the smallest change counts as movement; both sides have to come from
// the same kind of model build.
bool same_cpu_and_grid(const FitResources& a, const FitResources& b) {
    return a.cpu_used == b.cpu_used && a.cpu_output == b.cpu_output && a.power_used == b.power_used &&
           a.power_output == b.power_output;
}

// Puts the levels into `work`'s skills for one model build, then puts back
// what was there (a level, or nothing), so one copy of the fit serves every
// trial. Restored last to first, so a skill listed twice gets its own level back.
FitResources evaluate_levels(const std::shared_ptr<const FittingData>& data, EngineFit& work,
                             std::span<const SkillLevel> levels) {
    std::vector<std::pair<int64_t, std::optional<int32_t>>> saved;
    saved.reserve(levels.size());
    for (const auto& [skill, level] : levels) {
        // try_emplace leaves an existing level alone, so `it->second` is still the old level when
        // it is saved; the trial level may only be written after that.
        auto [it, inserted] = work.skills.try_emplace(skill, level);
        saved.emplace_back(skill, inserted ? std::nullopt : std::optional(it->second));
        it->second = level;
    }
    FitResources out = fit_resource_usage(build_dogma_fit(data, work));
    for (auto s = saved.rbegin(); s != saved.rend(); ++s) {
        if (s->second)
            work.skills[s->first] = *s->second;
        else
            work.skills.erase(s->first);
    }
    return out;
}

std::vector<SkillLevel> all_at_five(std::span<const int64_t> skills) {
    std::vector<SkillLevel> out;
    out.reserve(skills.size());
    for (int64_t s : skills) out.emplace_back(s, kTopLevel);
    return out;
}

// Group testing by halves: one build with the whole group at five rules it out when no figure
// changes. With 64 skills of which one moves something, that takes 1 + 6 * 2 = 13 builds instead
// of 64. The left half goes first, which keeps `out` in the order of `skills`.
void collect_moving(const std::shared_ptr<const FittingData>& data, EngineFit& work, std::span<const int64_t> skills,
                    const FitResources& base, std::vector<int64_t>& out) {
    if (skills.empty()) return;
    if (same_cpu_and_grid(evaluate_levels(data, work, all_at_five(skills)), base)) return;
    // Ends the recursion: half of 1 is 0, so the second call would get the same single skill again
    // without end.
    if (skills.size() == 1) {
        out.push_back(skills.front());
        return;
    }
    const size_t half = skills.size() / 2;
    collect_moving(data, work, skills.first(half), base, out);
    collect_moving(data, work, skills.subspan(half), base, out);
}

int32_t level_in(const std::map<int64_t, int32_t>& skills, int64_t skill) {
    auto it = skills.find(skill);
    return it == skills.end() ? 0 : it->second;
}

// The plan's entries are training steps: `from` the trained level, `to` the
// planned one.
class PlanSearch {
public:
    PlanSearch(const std::shared_ptr<const FittingData>& data, const EngineFit& fit)
        : data_(data), work_(copy_engine_fit(fit)), trained_(work_.skills) {}

    const std::map<int64_t, int32_t>& trained() const { return trained_; }
    EngineFit& work() { return work_; }

    double shortfall(std::span<const SkillLevel> levels) {
        return resource_shortfall(evaluate_levels(data_, work_, levels));
    }
    // The plan as it stands with entry `i` at `level`.
    double shortfall_with(const std::vector<TrainingStep>& plan, size_t i, int32_t level) {
        // The other entries stand at their planned `to`, so a trial is measured on top of the
        // raises accepted so far.
        std::vector<SkillLevel> levels;
        levels.reserve(plan.size());
        for (size_t k = 0; k < plan.size(); ++k) levels.emplace_back(plan[k].skill, k == i ? level : plan[k].to);
        return shortfall(levels);
    }
    double points(int64_t skill, int32_t from, int32_t to) const {
        return skill_training_step(*data_, skill, from, to).skill_points;
    }

private:
    // A reference to the caller's pointer, which must outlive the search.
    const std::shared_ptr<const FittingData>& data_;
    EngineFit work_;
    // Declared after `work_` because it is initialised from it, and members are initialised in
    // declaration order. It stays the record of what the pilot has while trials change the skills
    // in `work_`.
    const std::map<int64_t, int32_t> trained_;
};

// Raises one entry a level range at a time, the most shortfall closed per
// skill point first, until the fit fits; false when no raise helps any more.
bool raise_greedily(PlanSearch& search, std::vector<TrainingStep>& plan, double current) {
    while (current > 0) {
        std::optional<size_t> best_entry;
        int32_t best_level = 0;
        double best_gain = 0, best_shortfall = 0;
        for (size_t i = 0; i < plan.size(); ++i) {
            // Jumps of several levels are tried too, each costed from the entry's planned level.
            // Closing 0.02 for 1000 points (0.00002 per point) beats closing 0.08 for 8000
            // (0.00001), so the cheaper raise goes first even though it closes less.
            for (int32_t level = plan[i].to + 1; level <= kTopLevel; ++level) {
                const double n = search.shortfall_with(plan, i, level);
                const double gain = (current - n) / std::max(search.points(plan[i].skill, plan[i].to, level), 1.0);
                // The strict comparison leaves a tie with the earlier entry, and within an entry
                // with the lower level. Each accepted raise lifts an entry by at least one level
                // towards five, so the outer loop ends.
                if (gain > 0 && (!best_entry || gain > best_gain)) {
                    best_entry = i;
                    best_level = level;
                    best_gain = gain;
                    best_shortfall = n;
                }
            }
        }
        if (!best_entry) return false;
        plan[*best_entry].to = best_level;
        current = best_shortfall;
    }
    return true;
}

// A single skill trained far enough on its own replaces the plan when that
// one step costs strictly fewer points.
void prefer_one_skill(PlanSearch& search, std::vector<TrainingStep>& plan, std::span<const int64_t> relevant) {
    for (int64_t skill : relevant) {
        // The other skills stay as trained here, not as planned, since the question is whether
        // this skill is enough by itself.
        const int32_t from = level_in(search.trained(), skill);
        for (int32_t level = from + 1; level <= kTopLevel; ++level) {
            const SkillLevel alone[] = {{skill, level}};
            if (search.shortfall(alone) > 0) continue;
            // Summed afresh for each skill because `plan` may already have been replaced; a later
            // skill then has to beat that single step.
            double plan_points = 0;
            for (const TrainingStep& e : plan) plan_points += search.points(e.skill, e.from, e.to);
            if (search.points(skill, from, level) < plan_points) plan = {TrainingStep{skill, 0, from, level}};
            // Only the lowest level that closes the shortfall is compared, as higher levels of the
            // same skill cost more.
            break;
        }
    }
}

// Each entry, most points first, lowered while the fit still fits without
// that level; entries left at their trained level are dropped.
void trim(PlanSearch& search, std::vector<TrainingStep>& plan) {
    // The raises change only `to`, so the points are filled in here for the sort. They are not
    // updated as levels come off below; training_order works them out again.
    for (TrainingStep& e : plan) e.skill_points = search.points(e.skill, e.from, e.to);
    std::ranges::stable_sort(plan, cmp_training_by_cost);
    // Each trial includes the levels already taken off, so the plan keeps fitting throughout. The
    // dearest entries come first and so get the first chance to shed levels.
    for (size_t i = 0; i < plan.size(); ++i)
        while (plan[i].to > plan[i].from && !(search.shortfall_with(plan, i, plan[i].to - 1) > 0)) --plan[i].to;
    // The plan starts with an entry for every relevant skill, so those never raised go here as
    // well.
    std::erase_if(plan, [](const TrainingStep& e) { return e.to <= e.from; });
}

// The plan's skills with the prerequisites the pilot lacks, each at the
// highest level asked, in order of how many prerequisites each still waits for.
std::vector<TrainingStep> training_order(const FittingData& data, const std::map<int64_t, int32_t>& trained,
                                         const std::vector<TrainingStep>& plan) {
    std::map<int64_t, int32_t> targets;
    for (const TrainingStep& e : plan) targets[e.skill] = e.to;
    struct Ordered {
        int64_t skill;
        size_t prerequisites;
    };
    std::vector<Ordered> order;
    auto add = [&](int64_t skill) {
        if (std::ranges::find(order, skill, &Ordered::skill) != order.end()) return;
        order.push_back({skill, missing_skills(data, std::span(&skill, 1), trained).size()});
    };
    for (const TrainingStep& e : plan) {
        // Prerequisites are looked up only for a skill not trained at all; one at level 1 or more
        // brings in none.
        if (level_in(trained, e.skill) == 0) {
            for (const auto& [prerequisite, level] : missing_skills(data, std::span(&e.skill, 1), trained)) {
                int32_t& target = targets.try_emplace(prerequisite, 0).first->second;
                // The highest demand wins: a skill planned to IV that another entry needs at III
                // stays at IV, and one needed at V goes up to V.
                target = std::max(target, level);
                add(prerequisite);
            }
        }
        add(e.skill);
    }
    // Skills that wait for nothing come first; equal counts keep the order in which they were
    // added.
    std::ranges::stable_sort(order, std::less<>{}, &Ordered::prerequisites);
    std::vector<TrainingStep> out;
    out.reserve(order.size());
    // Every skill in `order` has a target by now, either from the plan or from the prerequisite
    // loop, so the lookup below never invents a 0.
    for (const Ordered& o : order)
        out.push_back(skill_training_step(data, o.skill, level_in(trained, o.skill), targets[o.skill]));
    return out;
}

}  // namespace

// Adding the two shares lets a trial that eases one resource and strains the other be weighed as a
// whole: CPU 120 of 100 and grid 55 of 50 give 0.2 + 0.1 = 0.3.
double resource_shortfall(const FitResources& r) {
    return over_share(r.cpu_used, r.cpu_output) + over_share(r.power_used, r.power_output);
}

TrainingStep skill_training_step(const FittingData& data, int64_t skill, int32_t from, int32_t to) {
    const double rank = raw_type_attr(data, skill, kSkillRankAttr).value_or(1);
    return {skill, skill_points_for_level(rank, to) - skill_points_for_level(rank, from), from, to};
}

bool cmp_training_by_cost(const TrainingStep& a, const TrainingStep& b) {
    return std::strong_order(a.skill_points, b.skill_points) > 0;
}

FitResources resources_with_skill_levels(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                         std::span<const SkillLevel> levels) {
    EngineFit work = copy_engine_fit(fit);
    return evaluate_levels(data, work, levels);
}

// `base` must be this same fit's figures at its trained levels, since every trial is compared with
// it and a foreign base would make idle skills look as if they moved something.
std::vector<int64_t> skills_that_move_resources(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                                std::span<const int64_t> skills, const FitResources& base) {
    std::vector<int64_t> out;
    if (skills.empty()) return out;
    EngineFit work = copy_engine_fit(fit);
    collect_moving(data, work, skills, base, out);
    return out;
}

OverloadHelp fit_overload_help(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                               std::span<const int64_t> candidates) {
    PlanSearch search(data, fit);
    // An empty level list changes no skill, so this is the fit as trained.
    const FitResources base = evaluate_levels(data, search.work(), {});
    const double start = resource_shortfall(base);
    if (!(start > 0)) return {};

    std::vector<int64_t> open;
    // A skill already at five can't be raised, and leaving it out keeps the groups to be tested
    // small.
    for (const auto& [skill, level] : type_counts(candidates, search.trained()))
        if (level < kTopLevel) open.push_back(skill);
    std::vector<int64_t> relevant;
    collect_moving(data, search.work(), open, base, relevant);
    // Tests the ceiling before the search: if all relevant skills at five still leave a shortfall,
    // no plan is looked for. An empty `relevant` ends here too, since the fit is known to be over.
    if (search.shortfall(all_at_five(relevant)) > 0) return {OverloadHelp::Answer::CannotClose, {}};

    std::vector<TrainingStep> plan;
    // Entries start with `to` equal to `from`, a plan that costs nothing and closes nothing.
    for (int64_t skill : relevant) {
        const int32_t trained = level_in(search.trained(), skill);
        plan.push_back({skill, 0, trained, trained});
    }
    // Can fail even after the ceiling test, when no raise of a single skill lowers the shortfall
    // by itself.
    if (!raise_greedily(search, plan, start)) return {OverloadHelp::Answer::CannotClose, {}};
    prefer_one_skill(search, plan, relevant);
    trim(search, plan);
    return {OverloadHelp::Answer::Plan, training_order(*data, search.trained(), plan)};
}

SwapOptions module_swap_options(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                uint8_t activity, const VersionsLookup& versions, const CanUseLookup& can_use) {
    // The base figures are filled in before the early return, so a fit that is not over still gets
    // them, with no options.
    SwapOptions out{.base = compute_fit_stats(data, fit)};
    const FitResources resources = fit_resource_usage(build_dogma_fit(data, fit));
    const bool cpu_over = resources.cpu_used > resources.cpu_output + kResourceSlack;
    const bool power_over = resources.power_used > resources.power_output + kResourceSlack;
    if (!cpu_over && !power_over) return out;

    // Groups keep the order in which types first appear, and each holds its positions in fit
    // order, so a count of 2 means the first two such modules.
    std::vector<std::pair<int64_t, std::vector<size_t>>> groups;
    for (size_t i = 0; i < fit.modules.size(); ++i) {
        const int64_t type = fit.modules[i].type_id;
        auto group = std::ranges::find(groups, type, &std::pair<int64_t, std::vector<size_t>>::first);
        if (group == groups.end()) group = groups.emplace(groups.end(), type, std::vector<size_t>{});
        group->second.push_back(i);
    }
    auto need = [&](int64_t type, int64_t attr) { return raw_type_attr(*data, type, attr).value_or(0); };
    for (const auto& [from, positions] : groups) {
        std::optional<SwapOption> best;
        for (int64_t v : versions(from)) {
            if (v == from) continue;
            // A cheap test on unmodified attributes before any model is built. Saving on a
            // resource that is not over doesn't count, and a missing attribute reads as 0.
            const bool saves = (cpu_over && need(v, attrs::kCpuNeed) < need(from, attrs::kCpuNeed)) ||
                               (power_over && need(v, attrs::kPowerNeed) < need(from, attrs::kPowerNeed));
            if (!saves || !can_use(v)) continue;
            // One copy per version: the loop below adds swaps to it, one module more each time. If
            // one swap still leaves the fit over and the second closes it, the count is 2.
            EngineFit copy = copy_engine_fit(fit);
            for (size_t j = 0; j < positions.size(); ++j) {
                copy.modules[positions[j]].type_id = v;
                const FitResources r = fit_resource_usage(build_dogma_fit(data, copy));
                // Calibration is tested separately because resource_shortfall ignores it; a swap
                // that breaks it is not accepted.
                if (resource_shortfall(r) > 0 || !(r.calibration_used <= r.calibration_output + kResourceSlack))
                    continue;
                FitStats figures = compute_fit_stats(data, copy);
                const double score = score_fit_against(activity, out.base, figures);
                // The fewest swaps are found per version, but versions compete on score alone, so
                // a better score wins even with more modules swapped. A tie keeps the version
                // listed earlier.
                if (!best || score > best->score) best = SwapOption{std::move(figures), from, v, j + 1, score};
                break;
            }
        }
        if (best) out.options.push_back(std::move(*best));
    }
    // strong_order gives doubles a total order, and each `from` occurs at most once, so the result
    // doesn't depend on the order of the groups.
    std::ranges::stable_sort(out.options, [](const SwapOption& a, const SwapOption& b) {
        const auto by_score = std::strong_order(a.score, b.score);
        return by_score != 0 ? by_score > 0 : a.from < b.from;
    });
    return out;
}

}  // namespace vantrel::domain
