/*
 * Builds the settings form as one HTML string: small helpers each make a piece, and
 * render_industry_settings_tab strings the pieces together in display order. A control's name
 * attribute is the key the form posts it under, so it has to agree with whatever handles
 * /industry/settings. Names from the scan and the hub list are escaped before they enter the
 * markup, while the fixed texts go in as written. render_industry_settings_tab_now only gathers
 * the stored settings and the hub name, then calls the renderer.
 */
#include "app/industry/industry_settings_tab.hpp"

#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "domain/industry/industry_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

using Choice = std::pair<std::string_view, std::string_view>;
// The first string of a pair is the stored and posted value, the second the text shown. Changing a
// first string orphans settings already saved with it.
constexpr std::array<Choice, 4> kFacilities = {
    {{"npc", "None (NPC station)"}, {"raitaru", "Raitaru"}, {"azbel", "Azbel"}, {"sotiyo", "Sotiyo"}}};
constexpr std::array<Choice, 3> kRigs = {{{"none", "None"}, {"t1", "T1"}, {"t2", "T2"}}};
// The values here must stay equal to the strings make_rule_value returns, or the stored rule would
// match no option.
constexpr std::array<Choice, 3> kMakeRules = {
    {{"owned", "What you have blueprints for"}, {"all", "Every step it can"}, {"none", "Only the items you add"}}};
// The Automatic option and the chosen home come on top of this limit, so the list holds at most 27
// options.
constexpr size_t kHomePlaces = 25;
constexpr int64_t kFirstStationId = 60'000'000;   // ids below are systems and other places

// Owned and a value outside the enum both end at "owned". There is no default case, so a compiler
// that warns about unhandled enumerators can point here when a rule is added.
std::string_view make_rule_value(MakeRule rule) {
    switch (rule) {
        case MakeRule::All: return "all";
        case MakeRule::None: return "none";
        case MakeRule::Owned: break;
    }
    return "owned";
}

// Null means either no scan or an id the scan has no name for. The pointer leads into the scan's
// map, so it is good only while the scan lives, and the name is still unescaped.
const std::string* name_in(const IndustryScan* scan, int64_t id) {
    if (!scan) return nullptr;
    auto it = scan->names.find(id);
    return it == scan->names.end() ? nullptr : &it->second;
}

// The result is ready for HTML, so callers insert it without escaping it again. An unknown id such
// as 60000001 reads "station 60000001".
std::string place_name(const IndustryScan* scan, int64_t id) {
    if (const auto* name = name_in(scan, id)) return html_escape(*name);
    return fmt::format("station {}", id);
}

// The options come in a fixed order: Automatic, then the chosen home if there is one, then the
// other places by how many kinds of items they hold. Without a scan the list ends after the first
// two.
std::string home_options(const IndustrySettings& s, const IndustryScan* scan) {
    const std::string* built_at = scan ? name_in(scan, scan->build_station) : nullptr;
    // The scan's build station is named only while no home is chosen; once one is, that station
    // need not be what Automatic would pick.
    std::string html = fmt::format("<option value=\"0\">{}</option>",
                                   s.home < 1 && built_at ? fmt::format("Automatic ({})", html_escape(*built_at))
                                                          : std::string("Automatic"));
    // The chosen home has its own option even when it holds nothing, has no name or would fall
    // past the limit. Without it the browser would select Automatic, and the next save would lose
    // the choice.
    if (s.home >= 1) html += fmt::format("<option value=\"{}\" selected>{}</option>", s.home, place_name(scan, s.home));
    if (!scan) return html;
    std::vector<std::pair<int64_t, size_t>> places;   // id, kinds of items held
    // The chosen home is left out because it was added above. The size counts item types, not
    // units: 1,000 units of one type count as 1.
    for (const auto& [id, held] : scan->assets)
        if (id >= kFirstStationId && id != s.home) places.emplace_back(id, held.size());
    // The assets come from an unordered map, so equal counts need the id to keep the list in a
    // steady order. Places 60000005 with 12 kinds, 60000002 with 12 and 60000009 with 40 come out
    // as 9, 2, 5.
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Cutting after the sort drops the places with the fewest kinds.
    if (places.size() > kHomePlaces) places.resize(kHomePlaces);
    for (const auto& [id, kinds] : places)
        html += fmt::format("<option value=\"{}\">{}</option>", id, place_name(scan, id));
    return html;
}

std::string hub_options(int64_t buy_hub) {
    std::string html;
    for (const auto& hub : domain::trade_hub_list())
        html += fmt::format("<option value=\"{}\"{}>{}</option>", hub.station_id,
                            hub.station_id == buy_hub ? " selected" : "", html_escape(hub.station));
    return html;
}

// Text, title and control go in raw, so the caller escapes anything that isn't a fixed string. A
// title must hold no double quote, as it would end the attribute.
std::string label(std::string_view text, std::string_view title, const std::string& control) {
    if (title.empty()) return fmt::format("<label>{}{}</label>", text, control);
    return fmt::format("<label title=\"{}\">{}{}</label>", title, text, control);
}

std::string select(std::string_view name, const std::string& options) {
    return fmt::format("<select name=\"{}\">{}</select>", name, options);
}

// The attributes need their own leading space, as in the callers' " step=...", because the
// template puts none after the name.
std::string number(std::string_view name, std::string_view attributes, const std::string& value) {
    return fmt::format("<input type=\"number\" name=\"{}\"{} value=\"{}\">", name, attributes, value);
}

// Rounds to a whole number, which also hides binary noise: 0.07 * 100 is slightly above 7 and
// prints as 7.
std::string whole(double v) { return fmt::format("{:.0f}", v); }

// Expects the hub name already escaped, since it goes into the text twice as it is.
std::string help_text(const IndustryScan* scan, std::string_view hub) {
    const std::string* built_at = scan ? name_in(scan, scan->build_station) : nullptr;
    const std::string now = built_at ? fmt::format(" (now {})", html_escape(*built_at)) : "";
    std::string last;
    if (scan) {
        const auto& f = scan->structure;
        // One factor other than 1 is enough to list all three. Factors 0.99, 0.85 and 0.97 read
        // "materials x0.9900, job time x0.850, job fee x0.97".
        last = f.material == 1 && f.time == 1 && f.cost == 1
                   ? std::string(" The last scan built at NPC-station rates.")
                   : fmt::format(" The last scan used: materials x{:.4f}, job time x{:.3f}, job fee x{:.2f}.",
                                 f.material, f.time, f.cost);
    }
    // The bonus percentages are fixed wording, not read from the costing, so a change of the rates
    // there has to be repeated here.
    return fmt::format(
        "Build station: Automatic uses the NPC station of your newest manufacturing job{}, or the {} trade hub "
        "station when you have none. The courier rate is what you pay per high-sec jump from the materials hub to "
        "{}; your contracts on the Ledger show what you've actually paid. Own hauler 0 means you fly that leg "
        "yourself. Structure and rigs apply when the build station is a player structure: an engineering complex "
        "saves 1% materials and 15/20/30% time (Raitaru/Azbel/Sotiyo) and 3/4/5% of the job fee; material rigs save "
        "2% (T1) or 2.4% (T2), time rigs 20%/24%, both x1.9 in low-sec and x2.1 in null-sec or wormholes.{}",
        now, hub, hub, last);
}

}  // namespace

std::string render_industry_settings_tab(const IndustrySettings& s, const ProjectSettings& p, const IndustryScan* scan,
                                         std::string_view hub_name) {
    // Escaped once here for both uses, the share label and the help text.
    const std::string hub = html_escape(hub_name);
    std::string html =
        "<section class=\"panel\"><header><h2>Industry settings</h2></header><div class=\"body\"><form method=\"post\" "
        "action=\"/industry/settings\" class=\"settings-form\">";
    html += label("Build station ", "Stations and structures where your pilots keep things",
                  select("home", home_options(s, scan)));
    html += label("Materials hub ", "", select("buy_hub", hub_options(s.buy_hub)));
    html += label("Courier ISK per jump ", "", number("per_jump", " step=\"50000\"", whole(s.courier.per_jump)));
    html += label("Usual load (m³) ", "", number("load_m3", " step=\"500\"", whole(s.courier.load_m3)));
    html += label("Collateral cap per contract ", "",
                  number("collateral_cap", " style=\"width:130px\" step=\"100000000\"", whole(s.courier.collateral_cap)));
    html += label("Own hauler ISK per m³ ", "", number("own_per_m3", " step=\"10\"", shortest_plain_decimal(s.own_per_m3)));
    // The setting is a fraction and the form shows a percentage, so 0.05 appears as 5.
    html += label(fmt::format("Share of {} volume (%) ", hub), "",
                  number("share_pct", " min=\"1\" max=\"100\"", whole(s.share * 100)));
    html += label("Structure ", "Only used when the build station is a player structure",
                  select("facility", render_choice_options(kFacilities, s.facility)));
    html += label("Material rig ", "", select("me_rig", render_choice_options(kRigs, s.me_rig)));
    html += label("Time rig ", "", select("te_rig", render_choice_options(kRigs, s.te_rig)));
    // Tenths are allowed here, so the value doesn't go through whole(), which would show 2.5 as 2.
    html += label("Structure tax (%) ", "The structure owner's industry tax",
                  number("structure_tax_pct", " min=\"0\" max=\"50\" step=\"0.1\"",
                         shortest_plain_decimal(s.structure_tax * 100)));
    html += label("Projects make ", "What a project makes when you haven't picked Make or Buy for a step",
                  select("make_rule", render_choice_options(kMakeRules, make_rule_value(p.make_rule))));
    html += label("Longest job (hours) ", "Projects split runs into jobs no longer than this",
                  number("job_hours", " min=\"1\" max=\"720\"", whole(p.job_hours)));
    html += label("ME of blueprints you don't own ",
                  "Material efficiency assumed for a T1 blueprint none of your pilots owns (T2 copies count as ME 2)",
                  number("me_unowned", " min=\"0\" max=\"10\"", std::to_string(p.me_unowned)));
    html += "<button>Save and rescan</button></form><p class=\"muted small\">";
    html += help_text(scan, hub);
    html += "</p></div></section>";
    return html;
}

std::string render_industry_settings_tab_now(const IndustryScan* scan) {
    // The scan's own hub comes first, so the text names the hub its figures were made for even if
    // another one is in force by now.
    const std::string_view hub = scan ? scan->sell_hub.name : current_trade_hub().name;
    return render_industry_settings_tab(load_industry_settings(), read_project_settings(), scan, hub);
}

}  // namespace vantrel::app
