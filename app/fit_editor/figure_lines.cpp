/*
 * Compares a fit's figures before and after a change, renders the planner's limit choices, and
 * runs the search for single-module swaps. The comparison pairs two arrays from figure_lines by
 * index, so both sides share one order. The search goes in steps that depend on each other:
 * collect candidate versions, price them in one lookup, settle the activity, then build the
 * context that best_single_swaps works with. That context reads from the UpgradeSearch being
 * filled, so prices and activity have to be in place first.
 */
#include "app/fit_editor/figure_lines.hpp"

#include "app/fit_editor/panel_text.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "base/text_pieces.hpp"
#include "domain/fitting/missing_skills.hpp"
#include "domain/fitting/module_versions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel::app {

namespace {

// A figure whose base is nearer to zero than this counts as unmoved, which keeps the division in
// figure_changes away from zero.
constexpr double kTinyBase = 1e-9;
constexpr double kSmallestChange = 0.005;
constexpr double kCapScoreChange = 0.01;

struct ActivityChoice {
    std::string_view value;
    uint8_t activity;
};
constexpr std::array<ActivityChoice, 3> kActivityChoices = {{
    {"pve", domain::kPveActivity}, {"pvp", domain::kPvpActivity}, {"mining", domain::kMiningActivity},
}};

// The leading blank lets the result follow the closing quote of the value attribute directly.
std::string_view selected_if(bool on) { return on ? " selected" : ""; }

}  // namespace

// Weapon range is divided by 1000 here because its unit is shown as km. Align and Signature are
// the two lines where a smaller number is the better one.
std::array<FigureLine, 8> figure_lines(const domain::FitStats& f) {
    return {{
        {"DPS", f.dps, 0, false, ""},
        {"Repairs", f.tank_rate, 1, false, " EHP/s"},
        {"EHP", f.ehp, 0, false, ""},
        {"Speed", f.speed, 0, false, " m/s"},
        {"Align", f.align_s, 1, true, " s"},
        {"Signature", f.signature, 0, true, " m"},
        {"Weapon range", f.weapon_range / 1000, 1, false, " km"},
        {"Mining", f.mining_rate, 2, false, " m3/s"},
    }};
}

// The change is relative to the old figure. DPS from 200 to 215 gives 0.075 and shows as "+7.5%"
// in a good span, while 200 to 200.8 gives 0.004 and is left out.
std::string figure_changes(const domain::FitStats& before, const domain::FitStats& after) {
    std::vector<std::string> pieces;
    const auto was = figure_lines(before);
    const auto now = figure_lines(after);
    for (size_t i = 0; i < was.size(); ++i) {
        const double rel = std::fabs(was[i].value) < kTinyBase ? 0 : (now[i].value - was[i].value) / was[i].value;
        if (std::fabs(rel) < kSmallestChange) continue;
        // The comparison flips the colour for lines where lower is better: Signature from 40 to 42
        // m is a rise of 5%, and true != true is false, so the span is "bad". Only the plus sign
        // is added here, since a negative number brings its own.
        pieces.push_back(fmt::format("<span class=\"{}\">{} {}{}%</span>",
                                     (rel > 0) != was[i].lower_is_better ? "good" : "bad", was[i].label,
                                     rel > 0 ? "+" : "", plain_number(rel * 100, 1)));
    }
    // The capacitor is compared by plain difference instead of percentage, and its state is shown
    // as text because the score itself is no figure to read.
    if (std::fabs(after.cap_score - before.cap_score) > kCapScoreChange)
        pieces.push_back(fmt::format("<span class=\"{}\">cap {}</span>",
                                     after.cap_score > before.cap_score ? "good" : "bad",
                                     html_escape(cap_state_text(after))));
    return join_texts(pieces, " · ");
}

// Labels go in unescaped, so they have to be ready for HTML. A current value that matches no
// option leaves all of them unselected.
std::string render_value_options(std::span<const ValueOption> options, double current) {
    std::string out;
    for (const ValueOption& o : options)
        out += fmt::format("<option value=\"{}\"{}>{}</option>", shortest_plain_decimal(o.value),
                           selected_if(std::fabs(o.value - current) < 1), o.label);
    return out;
}

std::string render_planner_form(const FittingLimits& limits) {
    std::string activities =
        fmt::format("<option value=\"{}\"{}>Guess from the fit</option>", kAutoActivity,
                    selected_if(limits.activity == kAutoActivity));
    for (const ActivityChoice& a : kActivityChoices)
        activities += fmt::format("<option value=\"{}\"{}>{}</option>", a.value, selected_if(limits.activity == a.value),
                                  domain::activity_texts(a.activity).name);
    return fmt::format(
        "<div class=\"fe-form\"><label>For<select name=\"activity\">{}</select></label>\n          "
        "<label>Most per module<select name=\"max_each\">{}</select></label>\n          "
        "<label>Total<select name=\"budget\">{}</select></label></div>",
        activities, render_value_options(kMaxEachOptions, limits.max_each),
        render_value_options(kBudgetOptions, limits.budget));
}

UpgradeSearch prepare_upgrade_search(const FittingDataHandle& data, const domain::EngineFit& fit,
                                     const std::map<int64_t, int32_t>& skills, const FittingLimits& limits) {
    const domain::FitStats figures = domain::compute_fit_stats(data, fit);

    // Sorting has to come first because std::unique drops only neighbouring repeats. Two modules
    // of the same type list the same versions twice, and each id should be priced once.
    std::vector<int64_t> candidates = upgrade_candidate_ids(*data, fit);
    std::ranges::sort(candidates);
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    UpgradeSearch out;
    out.prices = lookup_item_prices(current_trade_hub().station_id, candidates);
    // A purpose that parses wins; otherwise the guess uses the figures computed above, and the
    // guessed flag records that the choice wasn't the pilot's.
    if (auto activity = domain::parse_fit_purpose(limits.activity)) {
        out.activity = *activity;
    } else {
        out.activity = domain::guess_fit_activity(data, fit, figures);
        out.guessed = true;
    }

    // The context copies the activity when it is built, so this call must stay below the block
    // that sets it.
    out.singles = domain::best_single_swaps(data, fit, upgrade_search_context(data, skills, limits, out));
    return out;
}

std::vector<int64_t> upgrade_candidate_ids(const domain::FittingData& data, const domain::EngineFit& fit) {
    std::vector<int64_t> out;
    for (const domain::EngineModule& m : fit.modules)
        for (int64_t version : domain::other_versions(data, m.type_id)) out.push_back(version);
    return out;
}

// The lambdas hold references, so prices are looked up in the search at the time of each call. A
// max_each of 0 turns the per-module limit off. The total budget plays no part here.
domain::UpgradeSearchContext upgrade_search_context(const FittingDataHandle& data,
                                                    const std::map<int64_t, int32_t>& skills,
                                                    const FittingLimits& limits, const UpgradeSearch& search) {
    domain::UpgradeSearchContext context;
    context.limit_each = limits.max_each > 0;
    context.max_each = limits.max_each;
    context.other_versions = [&data](int64_t type_id) { return domain::other_versions(*data, type_id); };
    context.pilot_can_use = [&data, &skills](int64_t type_id) { return domain::pilot_can_use(*data, skills, type_id); };
    context.price_of = [&search](int64_t type_id) { return domain::price_of(search.prices, type_id); };
    context.activity = search.activity;
    return context;
}

}  // namespace vantrel::app
