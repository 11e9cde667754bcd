/*
 * Answers one posted request with a piece of html and a success flag. Control runs from
 * render_fit_upgrades into upgrades_html, which reads the fit, evaluates it in its scene, stores
 * any posted limits and then builds either the planner or the quick tips. That evaluation is
 * shared: it is the baseline for cap_saving_suggestion, and its fit is what the swap search starts
 * from. Errors travel up as Result values, and the outermost render_fit_upgrades overloads turn
 * them into a failure answer.
 */
#include "app/fit_editor/upgrades_tab.hpp"

#include "app/fit_editor/figure_lines.hpp"
#include "app/fit_editor/panel_text.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fit_editor/posted_fit.hpp"
#include "app/fit_editor/scene_evaluation.hpp"
#include "app/fit_editor/upgrade_plan.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/pagekit/format.hpp"
#include "base/json_util.hpp"
#include "domain/fitting/damage_profiles.hpp"
#include "domain/fitting/fit_edit.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/swap_tips.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::Doc;
using domain::FitEvaluation;

namespace {

constexpr std::string_view kNoHullText = "<p class=\"muted\">Open a fit or pick a hull first.</p>";
constexpr std::string_view kNoTipsText =
    "<p class=\"muted small\">No other version of these modules does better within your limits.</p>";
constexpr std::string_view kWithoutCapEventsText =
    "<p class=\"muted small\">Swaps are compared without the neuts and transfers on you.</p>";

// A tip may cost this share of the damage or the repairs, no more.
constexpr double kKeptShare = 0.99;
// Lasting only a little longer is no reason to leave a module off.
constexpr double kLongerBy = 1.1;
// Any stable capacitor ranks above any that runs dry.
constexpr double kStableRank = 1'000'000'000;

json::object answer(bool ok, std::string html) { return json::object{{"html", std::move(html)}, {"ok", ok}}; }

// Escapes the text itself, so callers hand over plain error text; text escaped beforehand would
// show its entities literally. The html given to answer is passed on as it is.
json::object failure(std::string_view text) {
    return answer(false, fmt::format("<p class=\"bad\">{}</p>", html_escape(text)));
}

double damage_of(const FitEvaluation& e) {
    const domain::DamageTotals d = domain::fit_damage_totals(e.weapons);
    return d.turret_dps + d.missile_dps + d.drone_dps;
}

// Counts what the fit repairs on itself; output to others is held to the stricter
// same_remote_output.
double repairs_of(const FitEvaluation& e) {
    return e.repairs.shield_boost + e.repairs.armor_repair + e.repairs.hull_repair;
}

// Compares exactly, with no tolerance as for damage and own repairs: any change in remote output,
// even a small one, rules a trial out.
bool same_remote_output(const FitEvaluation& a, const FitEvaluation& b) {
    return a.repairs.remote_shield == b.repairs.remote_shield && a.repairs.remote_armor == b.repairs.remote_armor &&
           a.repairs.remote_hull == b.repairs.remote_hull;
}

// Gathers each type once, however many slots run it, so cap_saving_suggestion makes one trial per
// type. The set's ascending order also settles ties there in favour of the lowest id.
std::set<int64_t> running_types(const Doc& doc) {
    std::set<int64_t> out;
    for (const domain::Rack& rack : doc.racks)
        for (const domain::Slot& slot : rack)
            if (slot && slot->s > domain::kOnline) out.insert(slot->t);
    return out;
}

// Puts the turn-off tip ahead of the swap tips. Each tip carries a json action with the type ids
// it concerns, beside the text shown to the reader.
Result<std::string> quick_tips(const FittingDataHandle& data, const Doc& doc, const FitEvaluation& evaluation,
                               const std::map<int64_t, int32_t>& skills, const FittingLimits& limits) {
    std::string html;
    if (auto tip = TRY(cap_saving_suggestion(data, doc, evaluation, skills)))
        html += render_tip(fmt::format("Leave the {} off", domain::type_name_or_id(*data, tip->type_id)), tip->text,
                           json::object{{"do", "turn_off"}, {"t", tip->type_id}});

    const UpgradeSearch run = prepare_upgrade_search(data, evaluation.fit, skills, limits);
    // A copy, so that sorting and cutting leave the search result as it was; its base figures and
    // prices are still read below.
    std::vector<domain::SingleSwap> swaps = run.singles.swaps;
    domain::sort_by_tip_value(swaps);
    // The cut has to follow the sort, otherwise it would keep the first swaps found and not the
    // best ones.
    if (swaps.size() > kQuickSwapTips) swaps.resize(kQuickSwapTips);
    for (const domain::SingleSwap& s : swaps)
        html += render_tip(
            fmt::format("{} to {}", domain::type_name_or_id(*data, s.from), domain::type_name_or_id(*data, s.to)),
            fmt::format("{} · {}", html_escape(price_text(run.prices, s.to, 1)), figure_changes(run.singles.base, s.after)),
            json::object{{"do", "swap"}, {"from", s.from}, {"to", s.to}});

    // Without a single tip the reader gets a sentence in place of an empty panel. Returning here
    // also means the note on capacitor events is added only beneath at least one tip.
    if (html.empty()) return std::string(kNoTipsText);
    // The swaps' figures come from the fit alone, without the scene's capacitor events.
    if (!evaluation.scene.cap_events.empty()) html += kWithoutCapEventsText;
    return html;
}

// The planner's limits as the page posts them: each a text, anything else as
// the empty text, which changes nothing.
Status save_posted_limits(const json::value& limits) {
    return fitting_limits_save(json_string_or_empty(limits, "activity"), json_string_or_empty(limits, "max_each"),
                               json_string_or_empty(limits, "budget"));
}

// Both views need a hull, the pilot's skills and a scene evaluation, so these come first and any
// failure among them ends the request.
Result<std::string> upgrades_html(const FittingDataHandle& data, const json::value& body) {
    const Doc doc = TRY(read_posted_fit(body));
    if (doc.ship == 0) return std::string(kNoHullText);
    const PilotSkills pilot = TRY(cached_pilot_skills(doc.pilot));
    const FitEvaluation evaluation = TRY(evaluate_fit_in_scene(data, doc, pilot.skills));
    // Saving comes before loading, so limits sent with this request already shape its answer. It
    // comes after the evaluation, so a request without a hull, or one that can't be evaluated,
    // leaves the stored limits unchanged.
    if (const json::value* limits = json_member(body, "limits")) TRY_VOID(save_posted_limits(*limits));
    const FittingLimits limits = fitting_limits_load();

    const json::value* full = json_member(body, "full");
    // Only a JSON true asks for the planner; a missing member, a number or the text "true" gives
    // the quick tips.
    if (full && full->is_bool() && full->get_bool())
        return render_planner_form(limits) + render_upgrade_plan(data, evaluation.fit, pilot.skills, pilot.name, limits);
    return quick_tips(data, doc, evaluation, pilot.skills, limits);
}

}  // namespace

Result<std::optional<CapTip>> cap_saving_suggestion(const FittingDataHandle& data, const Doc& doc,
                                                    const FitEvaluation& evaluation,
                                                    const std::map<int64_t, int32_t>& skills) {
    // Without a time to run dry there is nothing to prolong, so this returns before any trial
    // evaluation is paid for.
    if (!evaluation.capacitor.lasts_s) return std::nullopt;
    const double lasts = *evaluation.capacitor.lasts_s;
    const double damage = damage_of(evaluation);
    const double repairs = repairs_of(evaluation);

    std::optional<CapTip> best;
    double best_key = 0;
    for (int64_t t : running_types(doc)) {
        // Every trial starts from a fresh copy; reusing one would pile up the modules turned off
        // in earlier rounds.
        Doc trial = doc;
        TRY_VOID(domain::fit_doc_apply_op(trial, data, domain::Op{domain::Op::TurnOff{t}}));
        // Uses the same scene and skills as the baseline, so a difference comes from the type
        // turned off.
        const FitEvaluation e = TRY(evaluate_fit_in_scene(data, trial, skills));
        // With a baseline of 500 damage a trial must keep at least 495. A fit with no damage or no
        // repairs has a bound of 0 there, which rules nothing out.
        if (damage_of(e) < kKeptShare * damage || repairs_of(e) < kKeptShare * repairs ||
            !same_remote_output(e, evaluation))
            continue;
        double key = 0;
        std::string text;
        if (e.capacitor.stable_pct) {
            // Puts both outcomes on one scale: stable at 30 % gives 1,000,000,030, far above a
            // capacitor lasting an hour with 3,600. Among stable trials the higher percentage
            // wins.
            key = *e.capacitor.stable_pct + kStableRank;
            text = fmt::format("capacitor becomes stable, never under {}%", plain_number(*e.capacitor.stable_pct, 0));
        } else if (e.capacitor.lasts_s && *e.capacitor.lasts_s > kLongerBy * lasts) {
            // From a baseline of 100 s, a trial lasting 105 s is passed over and one lasting 120 s
            // competes with the key 120.
            key = *e.capacitor.lasts_s;
            text = fmt::format("capacitor lasts {} instead of {}", clock_duration(*e.capacitor.lasts_s),
                               clock_duration(lasts));
        } else {
            continue;
        }
        // Must stay strictly greater: types come in ascending id order, so an equal key leaves the
        // lower id in place.
        if (!best || key > best_key) {
            best = CapTip{t, std::move(text)};
            best_key = key;
        }
    }
    return best;
}

json::object render_fit_upgrades(const json::value& body) {
    auto data = load_fitting_data();
    if (!data) return failure(data.error().text);
    return render_fit_upgrades(*data, body);
}

// Does the work for both overloads; the one above differs only in loading the data and answering a
// load error the same way.
json::object render_fit_upgrades(const FittingDataHandle& data, const json::value& body) {
    auto html = upgrades_html(data, body);
    if (!html) return failure(html.error().text);
    return answer(true, std::move(*html));
}

}  // namespace vantrel::app
