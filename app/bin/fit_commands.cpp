/*
 * Works out a ship fit's figures from a file and checks the fits that a finder page lists. A file
 * goes through fit_check, which sends JSON requests to the scene evaluation and other text to the
 * plain figure list; both load the fitting data first and then the pilot's skills. The finder side
 * turns words into a query, takes the page's HTML, strips it to text and tries to open each fit it
 * refers to. The functions that take data, skills or loaders as parameters do the actual work, and
 * thin wrappers pass in the real ones.
 */
#include "app/bin/fit_commands.hpp"

#include "app/fit_editor/fit_keys.hpp"
#include "app/fit_editor/scene_evaluation.hpp"
#include "app/fittings/fit_finder.hpp"
#include "base/json_read.hpp"
#include "base/json_text.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/storage/file_io.hpp"
#include "domain/fitting/capacitor.hpp"
#include "domain/fitting/damage_profiles.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/fit_problems.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/scene_rules.hpp"
#include "domain/fitting/weapon_profiles.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace vantrel::app::cli {

namespace {

namespace json = boost::json;
using domain::TankLayer;

constexpr std::string_view kNotUtf8Text = "the file is not UTF-8 text";
constexpr int64_t kDroneControlRangeAttr = 458;
// High, mid, low, rig and subsystem slots of the hull.
constexpr std::pair<std::string_view, int64_t> kSlotAttrs[] = {
    {"high", 14}, {"mid", 13}, {"low", 12}, {"rig", 1137}, {"subsystem", 1367}};

void figure(std::string& out, std::string_view label, double value) {
    out += fmt::format("{}: {:.4f}\n", label, value);
}

void layer_figures(std::string& out, std::string_view name, const TankLayer& layer) {
    figure(out, fmt::format("{} hp", name), layer.hp);
    const std::pair<std::string_view, double> resists[] = {{"em", layer.resist_em},
                                                           {"thermal", layer.resist_thermal},
                                                           {"kinetic", layer.resist_kinetic},
                                                           {"explosive", layer.resist_explosive}};
    for (const auto& [kind, value] : resists) figure(out, fmt::format("{} {} resist", name, kind), value);
    figure(out, fmt::format("{} ehp", name), layer.ehp);
}

// Falls back to the number, so a line can still be written for a type the data doesn't name.
std::string type_name_or_id(const domain::FittingData& data, int64_t type_id) {
    auto it = data.type_names.find(type_id);
    return it == data.type_names.end() ? std::to_string(type_id) : it->second;
}

// One value per buff the data knows, the weakest or strongest as the buff says,
// in ascending buff id: what the fleet boost actually applies.
std::map<int64_t, double> boosts_in_effect(const domain::FittingData& data, std::span<const domain::BuffValue> buffs) {
    // emplace leaves an existing entry alone, so a repeated buff reaches the comparison. With
    // values -10 and -25, a buff marked lowest keeps -25 and another keeps -10. Buffs the data
    // doesn't know are passed over.
    std::map<int64_t, double> kept;
    for (const auto& b : buffs) {
        auto info = data.buffs.find(b.buff_id);
        if (info == data.buffs.end()) continue;
        auto [it, fresh] = kept.emplace(b.buff_id, b.value);
        if (!fresh) it->second = info->second.lowest ? std::fmin(it->second, b.value) : std::fmax(it->second, b.value);
    }
    return kept;
}

// Null tells the reader of the answer that there is no such figure, which a 0 would hide.
json::value number_or_null(std::optional<double> v) {
    if (!v) return nullptr;
    return *v;
}

// The values carry no labels, so their order is part of the answer's format: em, thermal, kinetic,
// explosive.
json::array resists_json(const TankLayer& layer) {
    return json::array{layer.resist_em, layer.resist_thermal, layer.resist_kinetic, layer.resist_explosive};
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text isn't replaced again. The searched text must not be empty, as it would match at every
    // position and the loop would never end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

Result<std::string> fit_check(std::string_view text, std::string_view character_id) {
    // The very first byte decides, so a space before the brace sends the text to the plain import.
    // The character id is dropped for JSON, because the request names its own pilot.
    if (text.starts_with('{')) return fit_check_json(text);
    return fit_check_report(text, character_id);
}

Result<std::string> fit_check_report(std::string_view text, std::string_view pilot) {
    // The order decides which error is seen: missing data comes before a bad text, and a bad text
    // before an unknown pilot.
    const FittingDataHandle data = TRY(load_fitting_data());
    const domain::ImportedFit imported = TRY(domain::import_fit_text(*data, text));
    const PilotSkills skills = TRY(skills_for_pilot(pilot));
    return fit_check_figures(data, imported, skills);
}

std::string fit_check_figures(const FittingDataHandle& data, const domain::ImportedFit& imported,
                              const PilotSkills& pilot) {
    // Works on a copy, since the skills and the burst modifiers are added to it. The skills have
    // to be in place before the first model is built from it.
    domain::EngineFit fit = imported.fit;
    fit.skills = pilot.skills;
    // The fit's own command bursts act on the fit itself.
    const auto own_model = domain::build_dogma_fit(data, fit);
    // The bursts' strength is read from a model without their effect. Their modifiers then go into
    // the fit and a second model is built, and the figures below must come from that one or the
    // boosts would be missing.
    const auto buffs = domain::burst_buffs(*data, own_model);
    for (auto& m : domain::burst_buff_modifiers(*data, buffs)) fit.fixed_modifiers.push_back(std::move(m));
    const auto model = domain::build_dogma_fit(data, fit);

    // This takes the fit and not the model, so it sees the boosts only because the modifiers were
    // pushed into the fit above.
    const auto stats = domain::compute_fit_stats(data, fit);
    const auto res = domain::fit_resource_usage(model);
    const auto weapons = domain::fit_weapon_stats(*data, model);
    const auto damage = domain::fit_damage_totals(weapons);
    const auto cap = domain::cap_stability_compute(*data, model, {});
    const auto reps = domain::fit_repair_rates(*data, model);
    const auto sensors = domain::ship_sensor_figures(model);

    std::string out;
    figure(out, "cpu used", res.cpu_used);
    figure(out, "cpu", res.cpu_output);
    figure(out, "power used", res.power_used);
    figure(out, "power", res.power_output);
    figure(out, "calibration used", res.calibration_used);
    layer_figures(out, "shield", res.shield);
    layer_figures(out, "armor", res.armor);
    layer_figures(out, "hull", res.hull);
    figure(out, "ehp", res.shield.ehp + res.armor.ehp + res.hull.ehp);
    figure(out, "turret dps", damage.turret_dps);
    figure(out, "missile dps", damage.missile_dps);
    figure(out, "drone dps", damage.drone_dps);
    figure(out, "dps", damage.turret_dps + damage.missile_dps + damage.drone_dps);
    figure(out, "dps with reloads", damage.sustained_dps);
    figure(out, "volley", damage.volley);
    figure(out, "capacitor", cap.capacity);
    figure(out, "capacitor recharge s", cap.recharge_s);
    figure(out, "capacitor use", cap.use_rate);
    // A figure that doesn't exist is printed as -1, which keeps the line present and numeric. The
    // same goes for the time below.
    figure(out, "capacitor stable pct", cap.stable_pct.value_or(-1));
    figure(out, "capacitor lasts s", cap.lasts_s.value_or(-1));
    figure(out, "own shield hp/s", reps.shield_boost);
    figure(out, "own armor hp/s", reps.armor_repair);
    figure(out, "own hull hp/s", reps.hull_repair);
    figure(out, "own shield hp/s with reloads", reps.shield_boost_sustained);
    figure(out, "own armor hp/s with reloads", reps.armor_repair_sustained);
    figure(out, "remote shield hp/s", reps.remote_shield);
    figure(out, "remote armor hp/s", reps.remote_armor);
    figure(out, "remote cap gj/s", reps.remote_cap);
    figure(out, "neut gj/s", reps.neut);
    figure(out, "speed", stats.speed);
    figure(out, "align s", stats.align_s);
    figure(out, "signature", stats.signature);
    figure(out, "warp au/s", sensors.warp_speed);
    figure(out, "target range m", sensors.target_range);
    figure(out, "scan resolution", sensors.scan_resolution);
    figure(out, "max targets", sensors.max_locked);
    figure(out, "sensor strength", sensors.sensor_strength);
    figure(out, "drone range m", domain::dogma_attribute_value(model, domain::kCharacterItem, kDroneControlRangeAttr));
    for (const auto& [kind, attr] : kSlotAttrs) {
        const double slots = domain::dogma_attribute_value(model, domain::kShipItem, attr);
        // Negative results are raised to 0 and the rest rounded to whole slots: -1 prints as 0 and
        // 6.9996 as 7.
        figure(out, fmt::format("{} slots", kind), std::round(std::max(0.0, slots)));
    }

    out += fmt::format("pilot: {}\n", pilot.name);
    for (const auto& [buff_id, value] : boosts_in_effect(*data, buffs)) {
        // The lookup can't miss, because boosts_in_effect keeps only buffs found in this same
        // table.
        auto info = data->buffs.find(buff_id);
        out += fmt::format("fleet boost: {} {:.2f}\n", info->second.name, value);
    }
    // The problem sentences get their type names through this function, so they share the fallback
    // to the id.
    auto name_of = [&](int64_t type_id) { return type_name_or_id(*data, type_id); };
    for (const auto& problem : domain::fit_problems(fit, model))
        out += fmt::format("problem: {}\n", domain::fit_problem_sentence(problem, name_of));
    for (const auto& line : imported.unmatched) out += fmt::format("not recognised: {}\n", line);
    return out;
}

Result<std::string> fit_check_json(std::string_view text) {
    const FittingDataHandle data = TRY(load_fitting_data());
    return fit_check_json_over(data, text, cached_pilot_skills);
}

Result<std::string> fit_check_json_over(const FittingDataHandle& data, std::string_view text,
                                        const std::function<Result<PilotSkills>(std::string_view)>& skills) {
    const json::value request = TRY(parse_json(text));
    // The request is read as a full document even when it carries an "eft" text, because pilot,
    // aim and scene are taken from it below.
    domain::Doc doc = TRY(domain::fit_doc_from_json(request));
    // An "eft" member that isn't a string is ignored, and the request's own fit is used.
    if (const json::value* eft = json_member(request, "eft"); eft && eft->is_string()) {
        std::vector<std::string> notes;
        domain::Doc imported = TRY(domain::fit_paste_import(data, std::string_view(eft->as_string()), notes));
        // The text brings the fit; who flies it and where stay the request's.
        imported.pilot = doc.pilot;
        imported.aim = doc.aim;
        imported.scene = doc.scene;
        // Racks, boosters and whatever else the request held are replaced by the pasted fit. The
        // two switches below come after this, so they act on the fit that is really evaluated.
        doc = std::move(imported);
    }
    if (json_bool_or(request, "heat", false)) {
        for (auto& rack : doc.racks)
            for (auto& slot : rack) {
                // Empty slots stay empty, and a module that can't be overheated keeps the state it
                // had.
                if (!slot) continue;
                const auto states = domain::allowed_module_states(*data, slot->t);
                if (std::ranges::find(states, domain::kOverheated) != states.end()) slot->s = domain::kOverheated;
            }
    }
    if (json_bool_or(request, "sides", false)) {
        // Replaces the booster's list with all the side effect ids the data gives for it, whatever
        // the request had chosen.
        for (auto& booster : doc.boosters) booster.sides = domain::booster_side_effect_ids(*data, booster.t);
    }
    // An empty pilot means one with all skills, so a request without a pilot still gets an answer.
    const std::string pilot = doc.pilot.empty() ? std::string(kAllSkillsPilot) : doc.pilot;
    const PilotSkills flown_by = TRY(skills(pilot));
    const domain::FitEvaluation e = TRY(evaluate_fit_in_scene(data, doc, flown_by.skills));
    const auto damage = domain::fit_damage_totals(e.weapons);

    json::array curve;
    // Each point is a pair of distance and damage per second, in that order.
    for (const auto& p : e.curve) curve.push_back(json::array{p.distance, p.dps});
    json::object answer;
    answer["dps"] = damage.turret_dps + damage.missile_dps + damage.drone_dps;
    answer["lands"] = e.applied_dps;
    answer["ehp"] = e.resources.shield.ehp + e.resources.armor.ehp + e.resources.hull.ehp;
    answer["shield hp"] = e.resources.shield.hp;
    answer["armor hp"] = e.resources.armor.hp;
    answer["shield resists"] = resists_json(e.resources.shield);
    answer["armor resists"] = resists_json(e.resources.armor);
    answer["speed"] = e.stats.speed;
    answer["align"] = e.stats.align_s;
    answer["signature"] = e.stats.signature;
    answer["cap stable"] = number_or_null(e.capacitor.stable_pct);
    answer["cap lasts"] = number_or_null(e.capacitor.lasts_s);
    answer["capacitor"] = e.capacitor.capacity;
    answer["cap recharge"] = e.capacitor.recharge_s;
    answer["own shield"] = e.repairs.shield_boost;
    answer["own armor"] = e.repairs.armor_repair;
    answer["target range"] = e.targeting.target_range;
    answer["scan resolution"] = e.targeting.scan_resolution;
    answer["sensor"] = e.targeting.sensor_strength;
    answer["warp"] = e.targeting.warp_speed;
    answer["curve"] = std::move(curve);
    // Sorted keys give the same text for the same figures, whatever the order of the assignments
    // above.
    return json_text(answer, {.sort_keys = true});
}

QueryMap fit_find_query(std::span<const std::string> words) {
    QueryMap query;
    // The first word is the source, so pairs start at the second. "pilot=5" sets pilot to "5", a
    // word without "=" is skipped, and a repeated key keeps its last value.
    for (size_t i = 1; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos) continue;
        query.insert_or_assign(words[i].substr(0, eq), words[i].substr(eq + 1));
    }
    // Set after the loop, so a later "src=..." can't displace the first word.
    query.insert_or_assign("src", words.empty() ? std::string() : words[0]);
    if (!query.contains("pilot")) query.emplace("pilot", std::string(kAllSkillsPilot));
    return query;
}

std::string fit_page_text(std::string_view html) {
    std::string text(html);
    // The line breaks have to be put in before the tags are stripped, since these tags are the
    // only trace of the layout. "<h3>Ships</h3>" ends up as a blank line and "# Ships". The match
    // is exact, so a changed class or an added attribute in the page loses its break.
    replace_all(text, "<small>", "\n    ");
    replace_all(text, "<h3>", "\n\n# ");
    replace_all(text, "<div class=\"fe-fit\">", "\n- ");
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            out += text[i];
            continue;
        }
        const size_t close = text.find('>', i);
        // A "<" never closed drops the rest of the text, as a tag would.
        if (close == std::string::npos) break;
        // Leaves the index on the ">", and the loop's own step moves past it.
        i = close;
    }
    return out;
}

std::vector<std::string> fit_page_loads(std::string_view html) {
    constexpr std::string_view kAttr = "data-load=\"";
    std::vector<std::string> out;
    // Collects the values in page order and keeps duplicates, so the count of fits is the count of
    // attributes.
    for (size_t at = html.find(kAttr); at != std::string_view::npos; at = html.find(kAttr, at + 1)) {
        const size_t start = at + kAttr.size();
        const size_t end = html.find('"', start);
        // A value without a closing quote isn't collected.
        if (end == std::string_view::npos) continue;
        out.emplace_back(html.substr(start, end - start));
    }
    return out;
}

std::string fit_find_page(std::string_view html, const FitOpening& opening) {
    const auto loads = fit_page_loads(html);
    std::vector<std::string> problems;
    if (!loads.empty()) {
        // The data is loaded only when the page lists a fit, so an empty page costs nothing and
        // can't fail here.
        auto data = opening.load_data();
        if (!data) {
            problems.push_back(data.error().text);
        } else {
            for (const auto& key : loads) {
                auto text = opening.fit_text(**data, key);
                if (!text) {
                    // One fit that can't be read becomes a line in the report, and the others are
                    // still tried.
                    problems.push_back(fmt::format("{}: {}", key, text.error().text));
                    continue;
                }
                auto imported = domain::import_fit_text(**data, *text);
                // An import error without a text adds no line, so that fit isn't counted among the
                // problems.
                if (!imported && !imported.error().text.empty())
                    problems.push_back(fmt::format("{}: {}", key, imported.error().text));
            }
        }
    }
    // The test keeps the unsigned subtraction from wrapping below 0. With 5 fits listed and 2 of
    // them failing, 3 are open.
    const size_t open = problems.size() >= loads.size() ? 0 : loads.size() - problems.size();
    return fmt::format("{}\n\n{} fits listed, {} open\n{}\n", fit_page_text(html), loads.size(), open,
                       fmt::join(problems, "\n"));
}

std::string fit_find_text(const QueryMap& query) {
    const json::object reply = fit_finder_task(query);
    const json::value* html = reply.if_contains("html");
    // Missing or non-string HTML becomes an empty page, which reports 0 fits. The view points into
    // the reply, so the reply must live until the page is built.
    const std::string_view page = html && html->is_string() ? std::string_view(html->as_string()) : std::string_view();
    return fit_find_page(page, {.load_data = load_fitting_data,
                                .fit_text = [](const domain::FittingData& data, std::string_view key)
                                    -> Result<std::string> { return TRY(fit_text_for_key(data, key)).text; }});
}

std::string fit_find(std::span<const std::string> words) { return fit_find_text(fit_find_query(words)); }

int run_fit_check(Args args, Streams io) {
    if (args.empty()) return print_usage(io, kFitCheckUsage);
    const std::string& file = args[0];
    auto text = core::read_whole_file(file);
    if (!text) return print_error(io, fmt::format("{}: {}", file, text.error().text));
    // Checked before the text reaches a parser, so a binary file gets a clear message with its
    // name.
    if (!is_valid_utf8(*text)) return print_error(io, fmt::format("{}: {}", file, kNotUtf8Text));
    // Without a second argument the pilot is passed on as empty text, and skills_for_pilot settles
    // what that means.
    return print_report(io, fit_check(*text, args.size() > 1 ? std::string_view(args[1]) : std::string_view()));
}

int run_fit_find(Args args, Streams io) {
    io.out << fit_find(args);
    // The status is 0 even when fits fail to open, because the problems are part of the printed
    // text.
    return kExitOk;
}

}  // namespace vantrel::app::cli
