/*
 * Builds the fit editor's HTML on the server as one string, appended from top to bottom. Small
 * helpers turn the constant tables, the fitting data, the stored characters and the remembered
 * settings into option lists and buttons, and render_fit_editor_page sets them into the markup.
 * The query only decides the starting tab and hull, which travel as data attributes on the outer
 * block. Element ids and data attributes are the link to the browser script, which is written
 * last, after the elements it works on.
 */
#include "app/fit_editor/fit_editor_page.hpp"

#include "app/fit_editor/hull_picker.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/fittings/mining_fits.hpp"
#include "app/pagekit/format.hpp"
#include "app/records/settings_values.hpp"
#include "base/assets.hpp"
#include "base/utf8.hpp"
#include "core/storage/character_store.hpp"
#include "domain/fitting/damage_profiles.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

namespace vantrel::app {

namespace {

// Types of this group are the candidates for the "Space" list; system_effect_label then decides
// which of them are shown.
constexpr int64_t kSystemEffectGroup = 920;

// In most tables value goes into an attribute and text is what the user reads. The target hull
// table is different: there value is the class shown first and text is the hull name used for the
// lookup.
struct Choice {
    std::string_view value;
    std::string_view text;
};

// The empty value stands for no boost, so it is a real choice and not a missing one.
constexpr std::array<Choice, 6> kBoostChoices = {{
    {"", "None"},
    {"shield", "Shield, best possible"},
    {"armor", "Armor, best possible"},
    {"skirmish", "Skirmish, best possible"},
    {"information", "Information, best possible"},
    {"mining", "Mining, best possible"},
}};

// These values are compared with the activity in the stored fitting limits to preselect one, so
// changing a word here also loses the match with limits saved before.
constexpr std::array<Choice, 4> kActivityChoices = {{
    {"auto", "Guess from the fit"},
    {"pve", "PvE (missions, ratting, sites)"},
    {"pvp", "PvP"},
    {"mining", "Mining"},
}};

// The values here and in the ship class table below are matched against the stored mining
// setting's "kind" and "class" members.
constexpr std::array<Choice, 5> kMineChoices = {{
    {"ore", "Ore (asteroid belts, anomalies)"},
    {"moon", "Moon ore"},
    {"ice", "Ice"},
    {"gas", "Gas"},
    {"mercoxit", "Mercoxit"},
}};

constexpr std::array<Choice, 5> kMinerClassChoices = {{
    {"all", "All mining ships"},
    {"frigates", "Mining frigates"},
    {"barges", "Mining barges"},
    {"exhumers", "Exhumers"},
    {"command", "Industrial command ships"},
}};

constexpr std::array<Choice, 9> kKindChoices = {{
    {"high", "High"},
    {"mid", "Mid"},
    {"low", "Low"},
    {"rig", "Rig"},
    {"subsystem", "Subsystem"},
    {"drone", "Drone"},
    {"fighter", "Fighter"},
    {"implant", "Implant"},
    {"booster", "Booster"},
}};

constexpr std::array<Choice, 4> kSourceChoices = {{
    {"ships", "My ships"},
    {"saved", "Saved in game"},
    {"popular", "Popular"},
    {"mining", "Mining"},
}};

// The part list's filters; only the first starts on.
constexpr std::array<Choice, 3> kOnlyChoices = {{
    {"fits", "Fits this ship"},
    {"own", "I own it"},
    {"use", "Pilot can use it"},
}};

// Each name serves as both the option's value and its text, so rewording one also changes what the
// page sends.
constexpr std::array<std::string_view, 9> kCompareFactions = {
    "Imperial Navy", "Caldari Navy", "Federation Navy", "Republic Fleet", "Dark Blood",
    "True Sansha", "Dread Guristas", "Shadow Serpentis", "Domination",
};

// The hulls a target can be picked from: (class, hull name).
constexpr std::array<Choice, 7> kTargetHulls = {{
    {"Frigate", "Rifter"},
    {"Destroyer", "Thrasher"},
    {"Cruiser", "Thorax"},
    {"Battlecruiser", "Hurricane"},
    {"Battleship", "Megathron"},
    {"Dreadnought", "Naglfar"},
    {"Citadel", "Fortizar"},
}};

// The modules a scene's "used on you" counts stand for: (key, label, module name).
struct OnYouRow {
    // Goes into the input's data-onyou attribute and so names the count for the script.
    std::string_view key;
    std::string_view label;
    // On this page the module name is only the tooltip of the label.
    std::string_view module;
};
constexpr std::array<OnYouRow, 10> kOnYouRows = {{
    {"web", "Webs", "Stasis Webifier II"},
    {"painter", "Target painters", "Target Painter II"},
    {"td", "Tracking disruptors", "Tracking Disruptor II"},
    {"gd", "Guidance disruptors", "Guidance Disruptor II"},
    {"damp", "Sensor dampeners", "Remote Sensor Dampener II"},
    {"neut_m", "Medium neuts", "Medium Energy Neutralizer II"},
    {"neut_h", "Heavy neuts", "Heavy Energy Neutralizer II"},
    {"rep_s", "Large shield reps", "Large Remote Shield Booster II"},
    {"rep_a", "Large armor reps", "Large Remote Armor Repairer II"},
    {"cap", "Large cap transfers", "Large Remote Capacitor Transmitter II"},
}};

// Escapes both value and text, so callers pass plain text; passing text that is already escaped
// would show the entities.
std::string option(std::string_view value, std::string_view text, bool selected = false) {
    return fmt::format("<option value=\"{}\"{}>{}</option>", html_escape(value), selected ? " selected" : "",
                       html_escape(text));
}

// No selection and an empty selection differ: nullopt marks nothing, while an empty text would
// mark a choice whose value is empty, such as "None" among the boosts. A selection that matches no
// choice marks nothing either.
template <size_t N>
std::string options(const std::array<Choice, N>& choices, std::optional<std::string_view> selected = std::nullopt) {
    std::string out;
    for (const Choice& c : choices) out += option(c.value, c.text, selected && *selected == c.value);
    return out;
}

// The pilot list starts with "all5", which is no character and carries no id. The list of pilots
// to save for leaves it out, because a fit can only be saved to a real character.
struct PilotLists {
    std::string pilots = option("all5", "All skills V");
    std::string savers;
};

// An unreadable characters file lists no characters.
PilotLists pilot_lists() {
    PilotLists out;
    auto store = core::load_characters();
    if (!store) return out;
    for (const core::Character& c : core::list_characters(*store)) {
        const std::string one = option(std::to_string(c.character_id), c.name);
        out.pilots += one;
        out.savers += one;
    }
    return out;
}

// Hulls are looked up by name, so their type ids come from the loaded data, and a hull the data
// doesn't know is left out of the list. A row reads like "Frigate (Rifter)" with the type id as
// its value.
std::string target_hull_options(const domain::FittingData& data) {
    std::string out;
    for (const Choice& row : kTargetHulls)
        if (auto id = domain::type_id_by_exact_name(data, row.text))
            out += fmt::format("<option value=\"{}\">{} ({})</option>", *id, html_escape(row.value),
                               html_escape(row.text));
    return out;
}

// The empty value stands for space without an effect; the other values are the effects' type ids.
std::string space_options(const domain::FittingData& data) {
    std::string out = option("", "Normal");
    for (const auto& [id, label] : system_effect_options(data)) out += option(std::to_string(id), label);
    return out;
}

std::string incoming_options() {
    std::string out = option("", "Even");
    for (const domain::FactionDamageProfile& p : domain::faction_damage_profiles()) out += option(p.word, p.name);
    return out;
}

// "all" is marked as selected and is added here because it is no faction and doesn't belong in the
// table.
std::string compare_options() {
    std::string out = option("all", "All factions, best first", true);
    for (std::string_view faction : kCompareFactions) out += option(faction, faction);
    return out;
}

// The table's texts go into the markup unescaped, so a new row must not contain quotes, angle
// brackets or ampersands. Each count starts at 0 and the browser's number field is bounded at 20.
std::string on_you_inputs() {
    std::string out;
    for (const OnYouRow& row : kOnYouRows)
        out += fmt::format(
            "<label title=\"{}\">{}<input type=\"number\" min=\"0\" max=\"20\" value=\"0\" data-onyou=\"{}\"></label>",
            row.module, row.label, row.key);
    return out;
}

// The panels' search fields: the browser's own suggestions would hide the list below.
std::string search_field(std::string_view id, std::string_view placeholder, std::string_view label) {
    // All three arguments are inserted as they are, so they need to be literals that are ready for
    // an attribute.
    return fmt::format("<input type=\"search\" id=\"{}\" placeholder=\"{}\" aria-label=\"{}\" autocomplete=\"off\">", id,
                       placeholder, label);
}

// Toggle buttons carrying their value in `attr`; `on` is the value pressed from the start.
template <size_t N>
std::string chip_buttons(std::string_view attr, const std::array<Choice, N>& choices, std::string_view on = {}) {
    std::string out;
    // The test for an empty `on` keeps a choice with an empty value from looking pressed when the
    // caller asked for none. The class and aria-pressed are set together so that the look and the
    // spoken state agree.
    for (const Choice& c : choices)
        out += fmt::format("<button {}=\"{}\"{}>{}</button>", attr, c.value,
                           !on.empty() && c.value == on ? " class=\"on\" aria-pressed=\"true\"" : " aria-pressed=\"false\"",
                           c.text);
    return out;
}

// A member of the mining fits' setting, when it is text.
std::optional<std::string_view> mining_choice(const boost::json::value& setting, std::string_view key) {
    // The returned view points into the setting, so the setting must outlive it and must not be a
    // temporary. A setting that is no object, or a member that is missing or no text, gives
    // nullopt and so no preselection.
    const boost::json::object* o = setting.if_object();
    if (!o) return std::nullopt;
    const boost::json::value* v = o->if_contains(key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_string());
}

std::string mining_form() {
    // Kept in a local because the views from mining_choice refer to it until both lists are
    // rendered.
    const boost::json::value setting = settings_get(kFittingMiningKey);
    return fmt::format(R"(<label>Mining<select id="feMine">{}</select></label><label>Ships<select id="feClass">{}</select></label>)",
                       options(kMineChoices, mining_choice(setting, "kind")),
                       options(kMinerClassChoices, mining_choice(setting, "class")));
}

// Returns one of the literals below or the empty text, not the query's own text. The result goes
// unescaped into data-tab, so this list is also what keeps other text out of the attribute. "lab"
// is accepted as another word for "sets".
std::string_view page_tab(const QueryMap& query) {
    auto it = query.find("tab");
    if (it == query.end()) return {};
    const std::string_view tab = it->second;
    if (tab == "lab") return "sets";
    for (std::string_view kept : {"sets", "ships", "saved", "mining", "popular"})
        if (tab == kept) return kept;
    return {};
}

// 0 means no hull was asked for or the name is unknown. Blanks around the name are trimmed, but
// otherwise it has to match exactly.
int64_t page_hull(const domain::FittingData& data, const QueryMap& query) {
    auto it = query.find("ship");
    if (it == query.end()) return 0;
    return domain::type_id_by_exact_name(data, trim_white_space(it->second)).value_or(0);
}

// The source is placed inside the script element as it is, so it must not contain a closing script
// tag. When the asset isn't found the page is still rendered, just without a script.
std::string editor_script() {
    const auto source = assets::find(kFitEditorScriptAsset);
    return source ? fmt::format("<script>{}</script>", *source) : std::string();
}

}  // namespace

// The kinds of names are tested in order and the first match decides. Anything that matches none
// gives the empty text, which system_effect_options takes as a sign to skip the type.
std::string system_effect_label(std::string_view name) {
    constexpr std::string_view kClass = "Class ";
    constexpr std::string_view kEnding = " Effects";
    if (name.starts_with(kClass)) {
        const std::string_view rest = name.substr(kClass.size());
        const size_t blank = rest.find(' ');
        // After the class there must be a blank and the ending, or the name isn't listed.
        if (blank == std::string_view::npos || !rest.ends_with(kEnding)) return {};
        // For "Class 5 Pulsar Effects" the rest is "5 Pulsar Effects", 16 characters with the
        // blank at 1. That makes from 2 and to 16 - 8 = 8, so the six characters of "Pulsar" are
        // kept behind "C5".
        const size_t from = blank + 1;
        const size_t to = rest.size() - kEnding.size();
        // "Class 5 Effects" passes the checks above with from 2 and to 1. Without this line to -
        // from would wrap around, as both are unsigned, and the label would become "C5 Effects".
        if (to <= from) return {};
        return fmt::format("C{} {}", rest.substr(0, blank), rest.substr(from, to - from));
    }
    // Has to stay above the storm test, so that a name containing both words is still left out.
    if (name.find("Yoiul") != std::string_view::npos) return {};
    // Removes each occurrence of the piece and keeps the text between them. The piece must not be
    // empty, since the search would then find it at the same place forever.
    const auto without = [](std::string_view text, std::string_view piece) {
        std::string out;
        for (size_t at = 0;;) {
            const size_t hit = text.find(piece, at);
            out += text.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at);
            if (hit == std::string_view::npos) return out;
            at = hit + piece.size();
        }
    };
    // The search is case-sensitive, so "Firestorm" with its small s isn't covered by "Storm" and
    // needs its own test.
    if (name.find("Storm") != std::string_view::npos || name.find("Firestorm") != std::string_view::npos)
        return without(name, "Metaliminal ");
    if (name.starts_with("Triglavian Invasion")) return without(name, " System Effects");
    return {};
}

std::vector<std::pair<int64_t, std::string>> system_effect_options(const domain::FittingData& data) {
    std::vector<std::pair<int64_t, std::string>> out;
    for (const auto& [id, name] : data.type_names) {
        if (domain::type_group_of(data, id).group_id != kSystemEffectGroup) continue;
        if (std::string label = system_effect_label(name); !label.empty()) out.emplace_back(id, std::move(label));
    }
    // The pairs hold the id first, so the default order would sort by id. The id only breaks ties
    // between equal labels, which keeps the list the same on each rendering.
    std::ranges::sort(out, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}

// A failed load ends here with its reason escaped into the page. On success the first star opens
// the result and the second the shared data handle.
std::string render_fit_editor_page(const QueryMap& query) {
    auto data = load_fitting_data();
    if (!data) return fmt::format("<p class=\"bad\">{}</p>", html_escape(data.error().text));
    return render_fit_editor_page(**data, query);
}

std::string render_fit_editor_page(const domain::FittingData& data, const QueryMap& query) {
    const PilotLists pilots = pilot_lists();
    // Kept in a local because the view passed to the activity list near the end refers to it.
    const std::string activity = fitting_limits_load().activity;

    // This block stays open until the last append, so everything added in between lies inside it.
    std::string out = fmt::format("<div class=\"fe\" id=\"fe\" data-tab=\"{}\" data-hull=\"{}\">", page_tab(query),
                                  page_hull(data, query));
    // The pilot list is inserted as finished HTML, its names already escaped by option. Undo
    // starts disabled because there is no change yet to take back.
    out += fmt::format(
        "<div class=\"fe-bar\">"
        "<select id=\"feHull\" aria-label=\"Hull\">{}</select>"
        "<select id=\"fePilot\" aria-label=\"Pilot\">{}</select>"
        "<input type=\"text\" id=\"feName\" maxlength=\"50\" placeholder=\"Name this fit\" aria-label=\"Fit name\">"
        "<span class=\"sp\"></span>"
        "<button class=\"btn sm\" id=\"feUndo\" disabled>Undo</button>"
        "<button class=\"btn sm\" id=\"fePaste\">Paste a fit</button>"
        "<button class=\"btn sm\" id=\"feCopy\">Copy</button>"
        "<button class=\"btn sm primary\" id=\"feSave\">Save to game</button>"
        "</div>",
        hull_picker_options(data, 0, {}), pilots.pilots);
    // Appended without fmt, so braces in this text would stand for themselves. The &#10; entities
    // are line breaks inside the placeholder attribute.
    out +=
        "<div class=\"fe-drawer\" id=\"fePasteBox\" hidden>"
        "<textarea id=\"feText\" rows=\"8\" aria-label=\"Fit text\" "
        "placeholder=\"[Rifter, My Rifter]&#10;Damage Control II&#10;...\"></textarea>"
        "<p><button class=\"btn sm primary\" id=\"feLoad\">Load this fit</button> "
        "<button class=\"btn sm\" id=\"feAim\">Shoot at this fit instead</button></p>"
        "<p class=\"muted small\">In game: the fitting window's Copy to clipboard. Pyfa: Export, EFT.</p>"
        "</div>";
    // The select stays empty when no characters could be read, as this list has no entry of its
    // own.
    out += fmt::format(
        "<div class=\"fe-drawer\" id=\"feSaveBox\" hidden>"
        "<p>Save <b id=\"feSaveName\"></b> to the fittings of "
        "<select id=\"feSaver\" aria-label=\"Save for\">{}</select> "
        "<button class=\"btn sm primary\" id=\"feSaveGo\">Save</button></p>"
        "<p class=\"muted small\">It shows in that pilot's fitting window in game. Implants and boosters aren't part "
        "of a saved fit.</p>"
        "</div>",
        pilots.savers);
    out += "<p class=\"fe-msg\" id=\"feMsg\" role=\"status\" hidden></p>";

    out += "<div class=\"fe-grid\">";
    // Both left panels carry this same tab strip, and only one panel is visible at a time. The
    // first slot marks "Fits", the second "Parts". The text is passed through fmt::runtime, so a
    // slot without an argument would throw while rendering instead of failing the build.
    constexpr std::string_view kLeftTabs =
        "<header><div class=\"fe-seg\" role=\"tablist\">"
        "<button role=\"tab\" data-left=\"fits\"{}>Fits</button>"
        "<button role=\"tab\" data-left=\"parts\"{}>Parts</button>"
        "</div></header>";
    constexpr std::string_view kOn = " class=\"on\" aria-selected=\"true\"";
    constexpr std::string_view kOff = " aria-selected=\"false\"";
    out += "<section class=\"panel\" id=\"feFits\">" + fmt::format(fmt::runtime(kLeftTabs), kOn, kOff);
    out += fmt::format(
        "<div class=\"scroll body\">{}"
        "<div class=\"fe-chips\" id=\"feSrc\">{}</div>"
        "<div class=\"fe-form\" id=\"feMining\" hidden>{}</div>"
        "<div id=\"feFound\"></div>"
        "</div></section>",
        search_field("feHullFind", "Find a ship or a fit", "Find a ship or a fit"), chip_buttons("data-src", kSourceChoices),
        mining_form());
    // The marks are swapped compared with the panel above, so each panel shows its own tab as the
    // chosen one.
    out += "<section class=\"panel\" id=\"feParts\" hidden>" + fmt::format(fmt::runtime(kLeftTabs), kOff, kOn);
    out += fmt::format(
        "<div class=\"scroll body\">{}"
        "<div class=\"fe-chips\" id=\"feKinds\">{}</div>"
        "<div class=\"fe-chips\" id=\"feOnly\">{}</div>"
        "<div id=\"feList\"></div>"
        "<p class=\"muted small\">Drag a part onto a slot, or double-click it for the first free one. Drop it on a "
        "fitted module to swap. Drag a module back here to remove it.</p>"
        "</div></section>",
        search_field("feFind", "Find a module, charge, drone, implant", "Find a part"), chip_buttons("data-kind", kKindChoices),
        chip_buttons("data-only", kOnlyChoices, "fits"));
    out +=
        "<section class=\"panel\" id=\"feFit\">"
        "<header><h2 id=\"feTitle\">Fit</h2><span class=\"sub\" id=\"feFly\"></span></header>"
        "<div class=\"scroll body\"><div id=\"feRacks\"><p class=\"muted\">Loading…</p></div></div>"
        "</section>";
    // The section and its scrolling body are left open here; the three panes are appended next and
    // the closing tags follow after the last of them.
    out +=
        "<section class=\"panel\" id=\"feSide\">"
        "<header><div class=\"fe-seg\" role=\"tablist\">"
        "<button role=\"tab\" data-side=\"numbers\" class=\"on\" aria-selected=\"true\">Numbers</button>"
        "<button role=\"tab\" data-side=\"improve\" aria-selected=\"false\">Improve</button>"
        "<button role=\"tab\" data-side=\"sets\" aria-selected=\"false\">Faction sets</button>"
        "</div></header>"
        "<div class=\"scroll body\">";
    // The arguments fill the slots by position: target hulls, boosts, space, incoming damage, then
    // the "used on you" inputs. The target's values correspond to the kinds apply_fit_target
    // takes: a hull's type id, "eft" for a pasted fit, or "own" for the fit's own numbers. "eft"
    // starts hidden because no fit has been pasted yet.
    out += fmt::format(
        "<div id=\"feNumbers\"><div id=\"feStats\"></div>"
        "<h3>Target</h3><div class=\"fe-form\">"
        "<label>Against<select id=\"feAgainst\"><option value=\"own\">My own numbers</option>{}"
        "<option value=\"eft\" hidden>The pasted fit</option></select></label>"
        "<label>Distance, km<input type=\"number\" id=\"feDist\" min=\"0\" step=\"1\"></label>"
        "<label>Signature, m<input type=\"number\" id=\"feSig\" min=\"1\" step=\"1\"></label>"
        "<label>Speed, m/s<input type=\"number\" id=\"feSpeed\" min=\"0\" step=\"10\"></label>"
        "<label>Across, %<input type=\"number\" id=\"feAcross\" min=\"0\" max=\"100\" step=\"10\" title=\"How much of "
        "its speed is across your guns: 100 = it circles you, 0 = straight at or away from you\"></label>"
        "</div>"
        "<h3>Conditions</h3><div class=\"fe-form\">"
        "<label>Fleet boosts<select id=\"feBoosts\">{}</select></label>"
        "<label>Space<select id=\"feSpace\">{}</select></label>"
        "<label>Incoming damage<select id=\"feIncoming\">{}</select></label>"
        "</div>"
        "<details id=\"feOnYou\"><summary>Used on you</summary><div class=\"fe-form\">{}</div></details>"
        "</div>",
        target_hull_options(data), options(kBoostChoices), space_options(data), incoming_options(), on_you_inputs());
    out +=
        "<div id=\"feImprovePane\" hidden><h3>Best value first</h3><div id=\"feImprove\"></div>"
        "<div id=\"feFull\"></div></div>";
    // A stored activity outside the table marks nothing, and the browser then shows the first
    // choice, "Guess from the fit".
    out += fmt::format(
        "<div id=\"feSetsPane\" hidden><div class=\"fe-form\">"
        "<label>Compare<select id=\"feFaction\">{}</select></label>"
        "<label>For<select id=\"feFor\">{}</select></label>"
        "</div><div id=\"feSets\"></div></div>",
        compare_options(), options(kActivityChoices, std::string_view(activity)));
    // Closes the side panel's scrolling body, its section and the grid, in that order.
    out += "</div></section></div>";
    // An inline script runs as soon as it is parsed, so it has to follow the markup it looks up.
    out += editor_script();
    out += "</div>";
    return out;
}

}  // namespace vantrel::app
