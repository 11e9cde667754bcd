/*
 * Turns one request of the fit editor into its whole answer: the document, its EFT text, the
 * rendered panels and a message. requested_doc first settles which document is meant, then
 * run_fit_edit applies implants, target and pilot, evaluates the fit and remembers it. The steps
 * that import text add to one shared list of notes, which becomes the message. A failure passed up
 * through TRY ends the run before anything is remembered, and fit_editor_op_task turns it into an
 * answer with ok false.
 */
#include "app/fit_editor/edit_request.hpp"

#include "app/fit_editor/fit_keys.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fit_editor/posted_fit.hpp"
#include "app/fit_editor/racks_panel.hpp"
#include "app/fit_editor/scene_evaluation.hpp"
#include "app/fit_editor/stats_panel.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/pagekit/format.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/logger.hpp"
#include "domain/fitting/damage_profiles.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_edit.hpp"
#include "domain/fitting/fit_import.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_op.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/fit_text.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cmath>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;
using domain::Doc;

namespace {

std::string joined_notes(const std::vector<std::string>& notes) { return fmt::format("{}", fmt::join(notes, " ")); }

// The text a member holds; the empty text when it is missing or no text.
std::string member_text(const json::value& request, std::string_view key) {
    return json_string_or_empty(request, key);
}

// Step 3: the posted document with its one change.
Result<Doc> edited_doc(const FittingDataHandle& data, const json::value& request) {
    Doc doc = TRY(read_posted_fit(request));
    // A request without an op is valid: the posted document comes back unchanged and simply gets
    // evaluated again.
    const json::value* op_value = json_member(request, "op");
    if (!op_value) return doc;
    auto op = domain::deserialize_fit_op(*op_value);
    if (!op) return fail(std::string(domain::kUnreadableEditText));
    TRY_VOID(domain::fit_doc_apply_op(doc, data, *op));
    // A stance belongs to its hull, so a change of hull replaces the old one with the new hull's
    // first. This has to follow the edit, because it reads the ship the edit has just set.
    if (std::holds_alternative<domain::Op::Hull>(op->kind)) doc.stance = domain::first_hull_stance(*data, doc.ship);
    return doc;
}

// The posted document is read first, though only its pilot, aim and scene are used. If it is
// unreadable the paste fails, however good the pasted text is.
Result<Doc> pasted_doc(const FittingDataHandle& data, const json::value& request, std::vector<std::string>& notes) {
    const Doc current = TRY(read_posted_fit(request));
    const Doc imported = TRY(domain::fit_paste_import(data, posted_text(request), notes));
    return carry_editor_settings(imported, current);
}

// Step 5: an unreadable stored fit is no failure; the editor opens empty and says why.
Doc last_doc(const FittingDataHandle& data, std::vector<std::string>& notes) {
    const json::value stored = settings_get(kFittingLastKey);
    Doc doc;
    // Tries the stored document first, then the EFT text stored with it, and ends with an empty
    // document whose ship is 0. Blank EFT text is passed over silently, so an editor with nothing
    // stored opens without a complaint.
    if (auto kept = read_posted_fit(stored)) {
        doc = std::move(*kept);
    } else {
        const std::string eft = member_text(stored, "eft");
        doc = domain::new_fit_doc(0);
        if (!trim_white_space(eft).empty()) {
            if (auto imported = domain::fit_paste_import(data, eft, notes))
                doc = std::move(*imported);
            else
                notes.push_back(std::move(imported.error().text));
        }
    }
    // Comes after the branches so that the stored pilot holds whichever way the document was
    // obtained; an import on its own wouldn't bring it back.
    if (const json::value* pilot = json_member(stored, "pilot"); pilot && pilot->is_string())
        doc.pilot = std::string(pilot->get_string());
    return doc;
}

Result<Doc> listed_doc(const FittingDataHandle& data, const json::value& request, std::vector<std::string>& notes) {
    const Doc current = TRY(read_posted_fit(request));
    const FitByKey listed = TRY(fit_text_for_key(*data, member_text(request, "key")));
    Doc doc = carry_editor_settings(TRY(domain::fit_paste_import(data, listed.text, notes)), current);
    // Must come after carry_editor_settings, which would otherwise put the current pilot back over
    // the fit's owner.
    if (listed.owner) doc.pilot = fmt::format("{}", *listed.owner);
    return doc;
}

// Steps 2 to 6: the document this request is about.
Result<Doc> requested_doc(const FittingDataHandle& data, const json::value& request, std::vector<std::string>& notes) {
    // No load word means an ordinary edit. An unknown one is refused with the advice to reload,
    // not treated as an edit.
    const std::string load = member_text(request, "load");
    if (load.empty()) return edited_doc(data, request);
    if (load == "eft") return pasted_doc(data, request, notes);
    if (load == "last") return last_doc(data, notes);
    if (load == "start") return listed_doc(data, request, notes);
    return fail(std::string(kReloadThePageText));
}

// The share of each damage kind, EM first, that passes the target's resists,
// weighted by the hit points of its three layers.
std::array<double, 4> damage_through(const FittingDataHandle& data, const domain::EngineFit& target) {
    const domain::FitResources layers = domain::fit_resource_usage(domain::build_dogma_fit(data, target));
    // A kind keeps the value 1, everything passes, when the target has no effective hit points to
    // divide by.
    std::array<double, 4> through{1, 1, 1, 1};
    const double hp = layers.shield.hp + layers.armor.hp + layers.hull.hp;
    // Measures each kind alone: the effective hit points against a pure profile of that kind are
    // summed over the layers, and the raw total is divided by them. Layers of 2000 hit points that
    // amount to 3000 effective ones against EM give 2000 / 3000, about 0.67. The order of the
    // resists in the braces must match the order of the kinds in the profile.
    for (size_t kind = 0; kind < through.size(); ++kind) {
        domain::DamageProfile only{};
        only[kind] = 1;
        double ehp = 0;
        for (const domain::TankLayer* layer : {&layers.shield, &layers.armor, &layers.hull})
            ehp += domain::effective_hp_factor(layer->hp,
                                               {layer->resist_em, layer->resist_thermal, layer->resist_kinetic,
                                                layer->resist_explosive},
                                               only)
                       .ehp;
        if (ehp > 0) through[kind] = hp / ehp;
    }
    return through;
}

// Failing to store the fit costs only a log line; the user still gets the answer.
void remember_or_warn(const json::value& doc, std::string_view eft, std::string_view pilot) {
    if (auto kept = remember_fitting_last(doc, eft, pilot); !kept)
        core::log_warn(kFitEditorLogTarget, "fit not kept: {}", kept.error().text);
}

}  // namespace

std::string posted_text(const json::value& request) { return member_text(request, "text"); }

// Whatever isn't named here, stance and implants included, comes from the import.
Doc carry_editor_settings(const Doc& imported, const Doc& current) {
    Doc doc = imported;
    doc.pilot = current.pilot;
    doc.aim = current.aim;
    doc.scene = current.scene;
    return doc;
}

// A pilot that isn't a number, a missing client, a failed call and an unexpected reply all give an
// empty list, so the caller can't tell them from a pilot without implants. Members of the reply
// that aren't integers are skipped.
std::vector<int64_t> pilot_implants(std::string_view pilot) {
    const std::optional<int64_t> id = parse_decimal_i64(pilot);
    if (!id) return {};
    auto client = core::esi_client_for_character(*id);
    if (!client) return {};
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/implants", *id));
    if (!reply || !reply->is_array()) return {};
    std::vector<int64_t> out;
    for (const json::value& v : reply->get_array())
        if (auto t = json_opt_i64(v)) out.push_back(*t);
    return out;
}

// The kind is "eft" for a pasted fit or the decimal type id of a known hull; any other value sets
// the aim back to "own", leaving signature and speed as they were. The aim is written only after
// the import has succeeded, so unreadable text doesn't leave it half changed.
Status apply_fit_target(const FittingDataHandle& data, domain::Aim& aim, std::string_view kind, std::string_view text) {
    domain::EngineFit target;
    if (kind == "eft") {
        target = TRY(domain::import_fit_text(*data, text)).fit;
    } else if (auto hull = parse_decimal_i64(kind); hull && data->type_names.contains(*hull)) {
        target.ship = *hull;
    } else {
        aim.kind = "own";
        aim.radius = 0;
        aim.through = {1, 1, 1, 1};
        return {};
    }
    // The skills must be set before the figures are computed, as signature and speed are taken
    // from that result.
    target.skills = domain::all_skills_at_five(data.get());
    const domain::FitStats figures = domain::compute_fit_stats(data, target);
    aim.kind = std::string(kind);
    aim.signature = std::round(figures.signature);
    aim.speed = std::round(figures.speed);
    aim.radius = domain::raw_type_attr(*data, target.ship, domain::attrs::kRadius).value_or(0);
    // Only a pasted fit has its resists counted; a bare hull lets all four kinds through in full.
    aim.through = kind == "eft" ? damage_through(data, target) : std::array<double, 4>{1, 1, 1, 1};
    return {};
}

// The most serious finding wins: modules that can't be fitted, then resources, then skills. A fit
// that is over on CPU and also lacks skills therefore mentions only the CPU.
std::string fit_status_line(const domain::FitEvaluation& evaluation, std::string_view pilot_name, size_t lacking) {
    if (!evaluation.modules.empty()) return "<span class=\"bad\">This fit can't be built as it is.</span>";
    const domain::FitResources& r = evaluation.resources;
    std::vector<std::string_view> over;
    // The slack keeps a rounding remainder from reporting a fit that uses exactly its whole output
    // as over.
    if (r.cpu_used > r.cpu_output + domain::kResourceSlack) over.push_back("CPU");
    if (r.power_used > r.power_output + domain::kResourceSlack) over.push_back("power grid");
    if (r.calibration_used > r.calibration_output + domain::kResourceSlack) over.push_back("calibration");
    if (!over.empty())
        return fmt::format("<span class=\"bad\">Over on {}: not everything can be online.</span>",
                           html_escape(fmt::format("{}", fmt::join(over, " and "))));
    if (lacking > 0)
        return fmt::format("<span class=\"warnc\">It fits. {} needs {} more skill level{}.</span>",
                           html_escape(pilot_name), lacking, lacking == 1 ? "" : "s");
    return fmt::format("<span class=\"good\">It fits. {} can fly it.</span>", html_escape(pilot_name));
}

Result<json::object> run_fit_edit(const json::value& request) {
    return run_fit_edit(TRY(load_fitting_data()), request);
}

Result<json::object> run_fit_edit(const FittingDataHandle& data, const json::value& request) {
    std::vector<std::string> notes;
    Doc doc = TRY(requested_doc(data, request, notes));

    // Runs once the document is chosen, since it needs that document's pilot. The old implants are
    // replaced even when none are found, and the note then tells the user why they are gone.
    if (member_text(request, "implants") == "pilot") {
        doc.implants = pilot_implants(doc.pilot);
        if (doc.implants.empty()) notes.emplace_back(kNoImplantsFoundText);
    }
    // The target's text comes from the same "text" member that a paste is read from. An aim that
    // isn't a string leaves the document's aim alone.
    if (const json::value* aim = json_member(request, "aim"); aim && aim->is_string())
        TRY_VOID(apply_fit_target(data, doc.aim, aim->get_string(), posted_text(request)));
    if (doc.pilot.empty()) doc.pilot = kAllSkillsPilot;

    // Serialised after the last change to doc, so that the document sent back, the one remembered
    // and the one evaluated are the same.
    const json::value doc_value = domain::serialize_fit_doc(doc);
    // Without a hull there is nothing to evaluate. The answer still has the same members as a full
    // one, and the empty document is remembered, so a cleared editor reopens empty.
    if (doc.ship == 0) {
        remember_or_warn(doc_value, "", doc.pilot);
        return json::object{{"doc", doc_value}, {"eft", ""},      {"fit", kNoHullHint},     {"fly", ""},
                            {"message", joined_notes(notes)},    {"ok", true},             {"stats", ""},
                            {"title", "Fit"}};
    }

    // A fit is remembered only once its answer is ready: one that fails to
    // evaluate would otherwise reopen, failing, on every visit.
    const PilotSkills pilot = TRY(cached_pilot_skills(doc.pilot));
    const domain::FitEvaluation evaluation = TRY(evaluate_fit_in_scene(data, doc, pilot.skills));
    const std::map<int64_t, int32_t> lacking =
        domain::missing_skills(*data, domain::fit_type_ids_collect(evaluation), pilot.skills);
    const std::string eft = domain::fit_doc_to_eft(doc, *data);
    json::object answer{{"doc", doc_value},
                        {"eft", eft},
                        {"fit", render_racks_panel(data, doc, evaluation, pilot.name, lacking)},
                        {"fly", fit_status_line(evaluation, pilot.name, lacking.size())},
                        {"message", joined_notes(notes)},
                        {"ok", true},
                        {"stats", render_stats_panel(doc, evaluation)},
                        {"title", domain::type_name_or_id(*data, doc.ship)}};
    remember_or_warn(doc_value, eft, doc.pilot);
    return answer;
}

// The caller gets an object either way: on failure it holds only the message and ok false, with no
// doc or panels.
json::object fit_editor_op_task(const json::value& request) {
    auto answer = run_fit_edit(request);
    if (!answer) return json::object{{"message", std::move(answer.error().text)}, {"ok", false}};
    return std::move(*answer);
}

}  // namespace vantrel::app
