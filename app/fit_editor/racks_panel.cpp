/*
 * Turns a fit document and its evaluation into one HTML string. render_racks_panel asks one block
 * function after another for its part, and a block with nothing to show returns an empty string. A
 * single Panel holds the evaluated ship model, so the blocks that read ship attributes share it,
 * while the overload and skill blocks work from the data and the evaluation directly. The rack,
 * pos, list and index numbers written into the controls are positions in the document as rendered,
 * so an edit fits only that document.
 */
#include "app/fit_editor/racks_panel.hpp"

#include "app/fit_editor/figure_lines.hpp"
#include "app/fit_editor/panel_text.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fit_editor/side_effect_buttons.hpp"
#include "app/fit_editor/skill_text.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/pagekit/format.hpp"
#include "base/text_pieces.hpp"
#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_doc_limits.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_problems.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/missing_skills.hpp"
#include "domain/fitting/module_versions.hpp"
#include "domain/fitting/overload_help.hpp"
#include "domain/fitting/weapon_profiles.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <compare>
#include <tuple>
#include <vector>

namespace vantrel::app {

using domain::DogmaModel;
using domain::Doc;
using domain::FitEvaluation;
using domain::FittingData;
using domain::Stack;

namespace {

namespace attrs = domain::attrs;

struct RackLook {
    std::string_view heading;
    std::string_view empty_word;   // what the part browser shows for an empty slot
};
// Indexed by the document's rack number, so this order must stay that of doc.racks and of
// attrs::kRackSlots.
constexpr std::array<RackLook, domain::kRackCount> kRacks = {{
    {"High", "high"}, {"Mid", "mid"}, {"Low", "low"}, {"Rigs", "rig"}, {"Subsystems", "subsystem"},
}};
// The place of "Rigs" in kRacks; the rack heading adds calibration there.
constexpr size_t kRigRack = 3;
constexpr size_t kFirstStatelessRack = 3;   // rigs and subsystems have no states

struct StateLook {
    std::string_view css;
    std::string_view label;
};
// Indexed by a fitted module's state number, 0 to 3. The css words "on" and "run" are also written
// by stack_row for drones, so renaming one here means renaming it there.
constexpr std::array<StateLook, 4> kStates = {{
    {"off", "Offline"}, {"on", "Online"}, {"run", "Running"}, {"hot", "Overheated"},
}};

// Upper limit on the swaps offered in the overload help; fewer are shown when fewer exist.
constexpr size_t kSwapCards = 3;

// What the panel reads of the fit: the data, its names and the evaluated ship.
class Panel {
public:
    // Keeps references to the data and the document, so both must outlive the Panel; only the
    // model is its own. The model is built from evaluation.fit rather than from doc, so ship()
    // answers for the fit that was evaluated.
    Panel(const FittingDataHandle& data, const Doc& doc, const FitEvaluation& evaluation)
        : data_(*data), doc_(doc), model_(domain::build_dogma_fit(data, evaluation.fit)) {}

    const FittingData& data() const { return data_; }
    const Doc& doc() const { return doc_; }
    const DogmaModel& model() const { return model_; }

    // The ship's value in the evaluated model, unlike raw(), which reads what the type itself
    // lists.
    double ship(int64_t attribute) const { return domain::dogma_attribute_value(model_, domain::kShipItem, attribute); }
    // An attribute the type doesn't list reads as 0, so bay_volume adds nothing for it and
    // takes_charges sees no charge group.
    double raw(int64_t type_id, int64_t attribute) const {
        return domain::raw_type_attr(data_, type_id, attribute).value_or(0);
    }
    // Already escaped, so callers put it straight into text and attributes and must not escape it
    // again.
    std::string name(int64_t type_id) const { return html_escape(domain::type_name_or_id(data_, type_id)); }

private:
    const FittingData& data_;
    const Doc& doc_;
    DogmaModel model_;
};

// Both arguments go in unescaped because callers pass markup as figures: the drones warning and
// the implants button.
std::string section_heading(std::string_view name, std::string_view figures) {
    return fmt::format("<h3>{}<span>{}</span></h3>", name, figures);
}

// The empty span stands where a filled row has its icon.
std::string bay_button(std::string_view kind, std::string_view text) {
    return fmt::format(R"(<button class="fe-slot empty" data-show="{}"><span></span><span class="n">{}</span></button>)",
                       kind, text);
}

// The doubled braces are how fmt prints single ones: list "cargo" and index 2 give
// {"do":"drop","list":"cargo","index":2}. The JSON uses double quotes, hence the single quotes
// around data-op. The name must come in escaped.
std::string remove_button(std::string_view list, size_t index, std::string_view name) {
    return fmt::format(
        R"(<button class="x" data-op='{{"do":"drop","list":"{}","index":{}}}' aria-label="Remove {}" title="Remove">×</button>)",
        list, index, name);
}

// ---- problems and overload help ----

std::string problems_block(const Panel& p, const FitEvaluation& e) {
    if (e.modules.empty()) return {};
    std::string out = "<ul class=\"fe-bad bad\">";
    // Gives the plain name, since the finished sentence is escaped as a whole below; p.name here
    // would escape it twice and show the entities.
    auto type_name = [&](int64_t type_id) { return domain::type_name_or_id(p.data(), type_id); };
    for (const domain::FitProblem& problem : e.modules)
        out += "<li>" + html_escape(domain::fit_problem_sentence(problem, type_name)) + "</li>";
    return out + "</ul>";
}

// Use above the output by no more than kResourceSlack still counts as fitting. overload_block and
// over_text both ask here, so the block can't open without naming a resource.
bool over(double used, double output) { return used > output + domain::kResourceSlack; }

// With 130.5 CPU used of 125 this gives "CPU by 5.5"; with the grid over as well, the two pieces
// are joined by " and ". The amount is the full excess, without the slack taken off.
std::string over_text(const domain::FitResources& r) {
    std::vector<std::string> pieces;
    if (over(r.cpu_used, r.cpu_output)) pieces.push_back("CPU by " + format_decimal(r.cpu_used - r.cpu_output, 1));
    if (over(r.power_used, r.power_output))
        pieces.push_back("power grid by " + format_decimal(r.power_used - r.power_output, 1));
    return join_texts(pieces, " and ");
}

// Offers every skill in the all-at-five table as a candidate and leaves the choice of skills and
// levels to fit_overload_help. Only the ids are used; the level in each pair is ignored.
std::string training_text(const FittingDataHandle& data, const Doc& doc, const FitEvaluation& e) {
    std::vector<int64_t> candidates;
    for (const auto& [skill, level] : domain::all_skills_at_five(data.get())) candidates.push_back(skill);
    const domain::OverloadHelp help = domain::fit_overload_help(data, e.fit, candidates);
    // Two answers return at once, so the training estimate below is asked for only when there is a
    // plan.
    switch (help.answer) {
        case domain::OverloadHelp::Answer::NotOver: return {};
        case domain::OverloadHelp::Answer::CannotClose:
            return "<p>No skill closes this: it doesn't fit even with all skills at V.</p>";
        case domain::OverloadHelp::Answer::Plan: break;
    }
    return fmt::format("<p>Train {}: then it fits. {}.</p>", join_texts(skill_need_text(*data, help.plan), " and "),
                       training_estimate(*data, doc.pilot, help.plan));
}

// The swaps are ranked for one activity: the one saved in the fitting limits when it parses,
// otherwise a guess from the fit and its stats.
std::string swap_text(const FittingDataHandle& data, const FitEvaluation& e) {
    const auto chosen = domain::parse_fit_purpose(fitting_limits_load().activity);
    const uint8_t activity = chosen ? *chosen : domain::guess_fit_activity(data, e.fit, e.stats);
    // The two callbacks bound the search: which other versions a module has, and whether the pilot
    // can use a version with the skills of the evaluated fit.
    const domain::SwapOptions swaps = domain::module_swap_options(
        data, e.fit, activity, [&](int64_t type_id) { return domain::other_versions(*data, type_id); },
        [&](int64_t type_id) { return domain::pilot_can_use(*data, e.fit.skills, type_id); });
    if (swaps.options.empty())
        return "<p>No single kind of module has a smaller version that makes it fit: take something off or put it "
               "offline.</p>";
    std::string out = "<p>Or swap one kind of module now, smallest loss first:</p>";
    // Relies on module_swap_options returning the options in order of loss, as the heading
    // promises; nothing is sorted here.
    for (size_t i = 0; i < std::min(kSwapCards, swaps.options.size()); ++i) {
        const domain::SwapOption& o = swaps.options[i];
        // A count shows only from two up: "2 x A to B", but plain "A to B" for one module.
        std::string title = o.count >= 2 ? fmt::format("{} x ", o.count) : std::string();
        title += fmt::format("{} to {}", domain::type_name_or_id(*data, o.from), domain::type_name_or_id(*data, o.to));
        // The edit the card posts. It carries the count as well as both types, so the posted swap
        // names the same number of modules as the title.
        const boost::json::object op{{"do", "swap"}, {"from", o.from}, {"to", o.to}, {"count", o.count}};
        // The changes are measured against swaps.base, the figures that came with the options, so
        // both sides come from the same calculation.
        out += render_tip(title, figure_changes(swaps.base, o.figures), op);
    }
    return out;
}

std::string overload_block(const FittingDataHandle& data, const Doc& doc, const FitEvaluation& e,
                           std::string_view pilot_name) {
    const domain::FitResources& r = e.resources;
    // Checked before anything else because the arguments below run the skill and swap searches.
    if (!over(r.cpu_used, r.cpu_output) && !over(r.power_used, r.power_output)) return {};
    return fmt::format(
        "<details class=\"fe-skills\" open><summary class=\"bad\">{} is over on {}: how to make it fit</summary>"
        "<div class=\"small\">{}{}</div></details>",
        html_escape(pilot_name), over_text(r), training_text(data, doc, e), swap_text(data, e));
}

// The levels shown are those the fit needs. The map is ordered by skill id, so the list is too,
// and the number in the summary counts skills, not levels. The estimate also gets the skills of
// the evaluated fit, through skill_lines.
std::string lacking_block(const FittingData& data, const Doc& doc, const FitEvaluation& e, std::string_view pilot_name,
                          const std::map<int64_t, int32_t>& lacking) {
    if (lacking.empty()) return {};
    std::vector<std::string> list;
    list.reserve(lacking.size());
    for (const auto& [skill, level] : lacking)
        list.push_back(fmt::format("{} {}", html_escape(domain::type_name_or_id(data, skill)), level));
    return fmt::format(
        "<details class=\"fe-skills\"><summary>Skills {} needs ({})</summary><p class=\"small\">{}. {}. The numbers use "
        "the skills trained now.</p></details>",
        html_escape(pilot_name), lacking.size(), join_texts(list, ", "),
        training_estimate(data, doc.pilot, skill_lines(data, lacking, e.fit.skills)));
}

// ---- stances and racks ----

// The stance's own word: "Confessor Defense Mode" on a Confessor shows "Defense".
std::string stance_label(std::string_view stance, std::string_view hull) {
    // The trailing space makes only the whole hull name match and keeps the prefix from being
    // empty, so the loop below ends. "Confessor Defense Mode" loses 10 characters, then the 5 of "
    // Mode", and leaves "Defense". A stance without these parts passes unchanged.
    const std::string prefix = std::string(hull) + " ";
    while (stance.starts_with(prefix)) stance.remove_prefix(prefix.size());
    while (stance.ends_with(" Mode")) stance.remove_suffix(5);
    return html_escape(stance);
}

std::string stance_block(const Panel& p) {
    const std::vector<int64_t> stances = domain::hull_stance_types(p.data(), p.doc().ship);
    if (stances.empty()) return {};
    const std::string hull = domain::type_name_or_id(p.data(), p.doc().ship);
    std::string out = "<h3>Stance</h3><div class=\"fe-chips\">";
    for (int64_t t : stances) {
        // Also printed into aria-pressed, where fmt writes a bool as true or false, the words the
        // attribute takes.
        const bool on = p.doc().stance == t;
        out += fmt::format(R"(<button data-op='{{"do":"put","t":{}}}' class="{}" aria-pressed="{}">{}</button>)", t,
                           on ? "on" : "", on, stance_label(domain::type_name_or_id(p.data(), t), hull));
    }
    return out + "</div>";
}

// One charge group attribute above 0 is enough. module_row uses this to tell an unloaded module
// from one that takes no charge.
bool takes_charges(const Panel& p, int64_t module) {
    return std::ranges::any_of(attrs::kChargeGroups, [&](int64_t attr) { return p.raw(module, attr) > 0; });
}

// Draws one filled slot. A position at or past the ship's slot count gets the class "over": with 4
// slots, position 4 is the fifth module and is marked. The module stays visible and removable.
std::string module_row(const Panel& p, size_t rack, size_t pos, uint64_t slots, const domain::Fitted& m) {
    const std::string name = p.name(m.t);
    std::string charge;
    if (m.c)
        charge = fmt::format(
            R"({} <button class="x" data-op='{{"do":"unload","rack":{},"pos":{}}}' aria-label="Unload" title="Unload">×</button>)",
            p.name(*m.c), rack, pos);
    else if (takes_charges(p, m.t))
        charge = "<span class=\"muted\">no charge</span>";
    // Racks without states keep this empty span, so every row has the same number of cells.
    std::string state = "<span></span>";
    if (rack < kFirstStatelessRack) {
        // A state number above 3 shows as Overheated instead of reading past the table.
        const StateLook& s = kStates[std::min<size_t>(m.s, kStates.size() - 1)];
        state = fmt::format(
            R"(<button class="st {}" data-state title="Click for the next state, Shift for every module like it, right-click to go back">{}</button>)",
            s.css, s.label);
    }
    return fmt::format(
        R"(<div class="fe-slot{}" draggable="true" tabindex="0" data-rack="{}" data-pos="{}" data-t="{}">{})"
        R"(<span class="n">{}{}</span><span class="c">{}</span>{})"
        R"(<button class="x" data-op='{{"do":"remove","rack":{},"pos":{}}}' aria-label="Remove {}" title="Remove">×</button></div>)",
        pos >= slots ? " over" : "", rack, pos, m.t, type_icon(m.t), name,
        m.r.empty() ? "" : " <span class=\"muted small\">rolled</span>", charge, state, rack, pos, name);
}

// Builds the figures beside the rack's name, for example "2 / 3 turrets · 5 / 6" for a high rack
// with five of six slots filled.
std::string rack_heading(const Panel& p, const FitEvaluation& e, size_t rack, uint64_t slots) {
    const domain::Rack& slots_list = p.doc().racks[rack];
    std::vector<std::string> pieces;
    // Turrets and launchers are counted in the high rack only.
    if (rack == 0) {
        for (auto [effect, hardpoints, word] : {std::tuple{domain::kTurretEffectId, attrs::kTurretHardpoints, "turrets"},
                                                std::tuple{domain::kLauncherEffectId, attrs::kLauncherHardpoints,
                                                           "launchers"}}) {
            // The slot is tested first because an empty one has no type to look up.
            const auto m = std::ranges::count_if(slots_list, [&](const domain::Slot& s) {
                return s && domain::type_has_effect(p.data(), s->t, effect);
            });
            const double h = p.ship(hardpoints);
            // A weapon on a hull without hardpoints for it still shows, as "1 / 0 launchers"; the
            // piece is left out only when both numbers are 0.
            if (h > 0 || m != 0) pieces.push_back(fmt::format("{} / {} {}", m, plain_number(h, 0), word));
        }
    }
    if (rack == kRigRack)
        pieces.push_back(fmt::format("{} / {} calibration", plain_number(e.resources.calibration_used, 0),
                                     plain_number(e.resources.calibration_output, 0)));
    // A rack can hold empty slots between modules, so its size is not the number fitted.
    const auto fitted = std::ranges::count_if(slots_list, [](const domain::Slot& s) { return s.has_value(); });
    pieces.push_back(fmt::format("{} / {}", fitted, slots));
    return section_heading(kRacks[rack].heading, join_texts(pieces, " · "));
}

std::string rack_block(const Panel& p, const FitEvaluation& e, size_t rack) {
    const domain::Rack& slots_list = p.doc().racks[rack];
    // Read from the evaluated ship, so whatever changes the slot count in the model counts here.
    const uint64_t slots = domain::round_to_u64(p.ship(attrs::kRackSlots[rack]));
    // Both must be empty: modules left in a rack the ship no longer has are still drawn, so the
    // player can take them off.
    if (slots == 0 && slots_list.empty()) return {};
    std::string out = rack_heading(p, e, rack, slots);
    // A document holds at most kMaxRackSlots slots a rack, so no more empty
    // places are offered however many the hull's attribute claims.
    const size_t shown = std::max<size_t>(slots_list.size(), std::min<uint64_t>(slots, domain::kMaxRackSlots));
    // With 4 slots and 6 document entries this runs to 6, and modules at positions 4 and 5 are
    // marked over. With 4 slots and 1 entry, positions 1 to 3 become empty places.
    for (size_t pos = 0; pos < shown; ++pos) {
        // The size check must come first, since the document's rack may be shorter than the number
        // of places shown.
        if (pos < slots_list.size() && slots_list[pos])
            out += module_row(p, rack, pos, slots, *slots_list[pos]);
        else
            out += fmt::format(
                R"(<button class="fe-slot empty" data-rack="{}" data-pos="{}" data-show="{}"><span></span><span class="n">Empty: drop a part here</span></button>)",
                rack, pos, kRacks[rack].empty_word);
    }
    return out;
}

// ---- bays, implants, boosters, cargo ----

std::string stack_row(const Panel& p, std::string_view list, size_t index, const Stack& s) {
    // The list name goes into both data-count and the remove button, so it must be the name the
    // edits use for that list. Only "drones" gets a launch button; other lists get an empty span
    // in its place.
    const std::string name = p.name(s.t);
    std::string launch = "<span></span>";
    if (list == "drones")
        launch = fmt::format(
            R"(<button class="st {}" data-op='{{"do":"launch","index":{}}}' title="Click to launch or recall">{}</button>)",
            s.on ? "run" : "on", index, s.on ? "Out" : "In bay");
    return fmt::format(
        R"(<div class="fe-slot">{}<span class="n">{}</span><span class="c"><input type="number" min="1" value="{}" )"
        R"(data-count="{}" data-index="{}" aria-label="How many {}"></span>{}{}</div>)",
        type_icon(s.t), name, s.n, list, index, name, launch, remove_button(list, index, name));
}

std::string stack_rows(const Panel& p, std::string_view list, const std::vector<Stack>& stacks) {
    std::string out;
    for (size_t i = 0; i < stacks.size(); ++i) out += stack_row(p, list, i, stacks[i]);
    return out;
}

// Counts the whole stack, launched or not: 5 drones of 10 m³ take 50. The volume is the type's
// own, not an evaluated one.
double bay_volume(const Panel& p, const std::vector<Stack>& stacks) {
    double volume = 0;
    for (const Stack& s : stacks) volume += static_cast<double>(s.n) * p.raw(s.t, attrs::kVolume);
    return volume;
}

// How many of the launched drones can be out at once: the lightest first, while
// the pilot's drone count and the ship's bandwidth allow.
uint64_t drones_that_can_be_out(const Panel& p) {
    std::vector<size_t> drones;
    for (size_t i = 0; i < p.model().items.size(); ++i)
        if (p.model().items[i].kind == domain::ItemKind::Drone) drones.push_back(i);
    std::vector<double> bandwidths = domain::fit_active_attr_collect(p.model(), drones);
    // strong_order ranks every double, NaN included, which the sort needs; plain < gives no valid
    // order once a NaN is present.
    std::ranges::sort(bandwidths, [](double a, double b) { return std::strong_order(a, b) < 0; });
    double remaining = p.ship(attrs::kShipBandwidth);
    const uint64_t limit = domain::allowed_drone_count(p.model());
    uint64_t count = 0;
    for (double b : bandwidths) {
        // With 25 bandwidth and drones of 5, 10, 10 and 25, the first three leave 20, 10 and 0,
        // and the last doesn't fit, so the answer is 3. The 1e-9 covers rounding left by the
        // repeated subtraction.
        if (count < limit && b <= remaining + 1e-9) {
            ++count;
            remaining -= b;
        }
    }
    return count;
}

std::string drones_block(const Panel& p) {
    const double capacity = p.ship(attrs::kDroneBay);
    const std::vector<Stack>& drones = p.doc().drones;
    // Written as a negation so that a NaN capacity counts as no bay. Drones in the document are
    // shown even then.
    if (!(capacity > 0) && drones.empty()) return {};
    double launched = 0;
    for (const Stack& s : drones)
        if (s.on) launched += static_cast<double>(s.n);
    const uint64_t out_limit = drones_that_can_be_out(p);
    std::string warning;
    // Five launched with room for three gives "only 3 can be out". The launched stacks are left as
    // they are.
    if (static_cast<double>(out_limit) < launched)
        warning = fmt::format("<b class=\"warnc\">only {} can be out</b> · ", out_limit);
    std::string out = section_heading(
        "Drones", fmt::format("{}{} / {} m³", warning, plain_number(bay_volume(p, drones), 0), plain_number(capacity, 0)));
    out += stack_rows(p, "drones", drones);
    // Needs the capacity test because rows can be drawn for a ship without a drone bay; such a
    // ship gets no drop place.
    if (drones.empty() && capacity > 0) out += bay_button("drone", "Empty: drop drones here");
    return out;
}

std::string fighters_block(const Panel& p) {
    const double capacity = p.ship(attrs::kFighterBay);
    const std::vector<Stack>& fighters = p.doc().fighters;
    if (!(capacity > 0) && fighters.empty()) return {};
    std::string out = section_heading(
        "Fighters", fmt::format("{} / {} m³", plain_number(bay_volume(p, fighters), 0), plain_number(capacity, 0)));
    out += stack_rows(p, "fighters", fighters);
    // No capacity test is needed: with no fighters, the early return has already left unless the
    // bay is above 0.
    if (fighters.empty()) out += bay_button("fighter", "Empty: drop fighters here");
    return out;
}

std::string implants_block(const Panel& p) {
    const Doc& doc = p.doc();
    // The preset all-skills pilot gets no button, as there is no character whose implants could be
    // read.
    std::string out = section_heading(
        "Implants and boosters",
        doc.pilot == kAllSkillsPilot
            ? ""
            : R"(<button class="btn sm" data-implants title="Replace these with what the pilot has plugged in">Use the pilot's implants</button>)");
    for (size_t i = 0; i < doc.implants.size(); ++i) {
        const int64_t t = doc.implants[i];
        const std::string name = p.name(t);
        out += fmt::format(R"(<div class="fe-slot">{}<span class="n">{}</span><span class="c"></span><span></span>{}</div>)",
                           type_icon(t), name, remove_button("implants", i, name));
    }
    for (size_t i = 0; i < doc.boosters.size(); ++i) {
        const domain::Drug& b = doc.boosters[i];
        const std::string name = p.name(b.t);
        // The index i goes to the side effect buttons and the remove button alike, so both point
        // at the same entry of doc.boosters.
        out += fmt::format(
            R"(<div class="fe-slot">{}<span class="n">{}</span><span class="c fe-sides">{}</span><span></span>{}</div>)",
            type_icon(b.t), name,
            booster_side_effect_buttons(p.data(), b, i, domain::booster_side_effect_ids(p.data(), b.t)),
            remove_button("boosters", i, name));
    }
    return out + bay_button("implant", "Drop an implant or booster here");
}

std::string cargo_block(const Panel& p) {
    const std::vector<Stack>& cargo = p.doc().cargo;
    if (cargo.empty()) return {};
    // The number counts stacks, not single items.
    return fmt::format("<details class=\"fe-cargo\"><summary>Cargo ({})</summary>{}</details>", cargo.size(),
                       stack_rows(p, "cargo", cargo));
}

}  // namespace

std::string render_racks_panel(const FittingDataHandle& data, const Doc& doc, const FitEvaluation& evaluation,
                               std::string_view pilot_name, const std::map<int64_t, int32_t>& lacking) {
    // Built once here for all the blocks that need it. The data handle is dereferenced straight
    // away, so it must hold data.
    const Panel p(data, doc, evaluation);
    std::string out = problems_block(p, evaluation);
    out += overload_block(data, doc, evaluation, pilot_name);
    out += lacking_block(*data, doc, evaluation, pilot_name, lacking);
    out += stance_block(p);
    for (size_t rack = 0; rack < domain::kRackCount; ++rack) out += rack_block(p, evaluation, rack);
    out += drones_block(p);
    out += fighters_block(p);
    out += implants_block(p);
    out += cargo_block(p);
    return out;
}

}  // namespace vantrel::app
