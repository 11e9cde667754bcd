/*
 * Renders parts of the planetary report page as HTML strings: the bar of system modes, the
 * layouts, the pilots table and the table of chains. closing_sections joins the last three, taking
 * the best chain's net figure into pilot_rows and the finished rows into one large template. The
 * functions only read the report and settings. Text is put into the templates as it stands, so
 * names have to be escaped before they get there, and the arguments must follow the order of the
 * placeholders.
 */
#include "app/planetary/pi_report_sections.hpp"

#include "app/pagekit/format.hpp"
#include "app/planetary/pi_fragments.hpp"
#include "app/planetary/pi_layout.hpp"
#include "app/planetary/pi_planning.hpp"
#include "app/planetary/pi_system_sections.hpp"
#include "app/server/request_layers.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {

namespace {

// The name is escaped once and used twice through {0}: as the visible text and as the hidden value
// the Remove button posts to /pi/systems.
std::string no_such_system_chip(std::string_view name) {
    const std::string n = html_escape(name);
    return fmt::format(R"( &nbsp; <span class="nowrap warnc">{0}: no such system <form method="post" action="/pi/systems" )"
                       R"(class="inline"><input type="hidden" name="system" value="{0}"><input type="hidden" name="mode" )"
                       R"(value="remove"><button class="btn sm">Remove</button></form></span>)",
                       n);
}

// Returns finished HTML with the names already escaped. Until the planet's name is known its type
// stands in, so a barren colony of level 4 with 10 pins shows as "Barren (L4, 10 pins)".
std::string colony_place(const PilotColony& c) {
    if (c.planet_name.empty())
        return fmt::format("{} (L{}, {} pins)", html_escape(capitalize_first(c.planet_type)), c.upgrade_level, c.num_pins);
    return fmt::format("<b>{}</b> (L{}, {} pins)", html_escape(c.planet_name), c.upgrade_level, c.num_pins);
}

// The label must arrive escaped, as it is inserted unchanged; chain_rows sees to that. The cells
// must keep the column order of the table head in closing_sections: "Sells for/day" shows
// isk_a_day, and "ISK/day" shows chain_row_net.
std::string chain_row(const PiReport& report, const PiSettings& settings, const std::string& label,
                      const ChainCandidate& k) {
    const domain::ColonyLayout& layout = k.option.figures.layout;
    return fmt::format(
        R"(<tr><td>{}</td><td><img src="{}/types/{}/icon?size=32" width="20" height="20" alt="" loading="lazy"> {}</td>)"
        R"(<td class="num">P{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td><td class="num">{}</td>)"
        R"(<td class="num"><b class="good">{}</b></td><td class="num">{}</td><td class="muted small">{}<br>Power grid {} / {} · )"
        R"(CPU {} / {}<details><summary>Show layout</summary>{}{}</details></td></tr>)",
        label, kImageServerOrigin, k.option.type_id, html_escape(k.option.name), k.option.tier,
        format_decimal(k.option.units_a_day, 1), format_short_amount(k.option.price),
        format_short_amount(k.option.isk_a_day), format_short_amount(k.customs_tax),
        format_short_amount(domain::chain_row_net(k)), format_decimal(k.option.other_price, 0),
        html_escape(layout_summary(k, report)), format_decimal(layout.power_used, 0),
        format_decimal(layout.power_limit, 0), format_decimal(layout.cpu_used, 0), format_decimal(layout.cpu_limit, 0),
        render_pi_diagram_svg(k, report), pi_setup_steps_html(k, report, settings));
}

}  // namespace

std::string plan_as_bar(const PiReport& report, const PiSettings& settings) {
    std::vector<std::string> names;
    for (const PiSystem& s : report.systems) names.push_back(s.name);
    std::string chips;
    // A chip appears when the scan warnings hold exactly the text pi_no_system_note gives for this
    // name, so the scan has to word its warning through the same function. The names come from the
    // settings, while the mode controls use the systems in the report.
    for (const std::string& name : settings.systems)
        if (std::ranges::find(report.scan_warnings, pi_no_system_note(name)) != report.scan_warnings.end())
            chips += no_such_system_chip(name);
    return fmt::format(R"(<div class="ind-bar"><span class="muted small">Plan as</span> {}{}</div>)",
                       fmt::join(pi_system_mode_controls(names, settings), " &nbsp; "), chips);
}

// The system is named only when there are two or more to tell apart: "barren" alone for one
// system, "Alpha barren" when Alpha is one of several. An index outside the list also falls back
// to the bare type. The result is plain text, not yet escaped.
std::string pi_type_label(const PiReport& report, size_t system_index, std::string_view planet_type) {
    if (report.systems.size() < 2 || system_index >= report.systems.size()) return std::string(planet_type);
    return fmt::format("{} {}", report.systems[system_index].name, planet_type);
}

std::string layouts_section(const PiReport& report, const PiSettings& settings) {
    // Labelled within each system, so the map keeps the order of the type words.
    PiLayoutMap layouts;
    for (const auto& [key, chains] : report.chains_by_type) {
        // An empty list has no front to take. The lists are ordered best first, so front is the
        // one chain shown for this system and planet type.
        if (chains.empty()) continue;
        layouts.emplace(std::pair{key.first, pi_type_label(report, key.first, key.second)}, chains.front());
    }
    return pi_layout_blocks(layouts, report, settings, false);
}

PilotRows pilot_rows(const PiReport& report, double best_a_day) {
    PilotRows out;
    for (const PiPilot& p : report.pilots) {
        std::vector<std::string> places;
        for (const PilotColony& c : p.colonies) places.push_back(colony_place(c));
        const std::string where =
            places.empty() ? R"(<span class="muted">none</span>)" : fmt::format("{}", fmt::join(places, ", "));
        std::string slots = R"(<span class="muted">train Command Center Upgrades</span>)";
        if (p.command_center_level > 0) {
            // Counts every slot the pilot may have, including those already in use: a limit of 6
            // at 10 million a day gives 60 million. A pilot at level 0 keeps the training hint and
            // adds nothing to the total.
            const double figure = static_cast<double>(p.colony_limit) * best_a_day;
            slots = format_short_amount(figure);
            // Adds the unrounded figure, so the total can differ slightly from the sum of the
            // shortened amounts in the cells.
            out.slot_total += figure;
        }
        out.rows += fmt::format(
            R"(<tr><td><b>{}</b></td><td class="num">{}</td><td class="num">{} / {}</td><td>{}</td><td class="num">{}</td></tr>)",
            html_escape(p.name), p.command_center_level, p.colonies.size(), p.colony_limit, where, slots);
    }
    return out;
}

std::string chain_rows(const PiReport& report, const PiSettings& settings) {
    std::string rows;
    for (const auto& [key, chains] : report.chains_by_type) {
        // Escaped here once for the whole group, because chain_row inserts the label unchanged.
        const std::string label = html_escape(pi_type_label(report, key.first, key.second));
        for (const ChainCandidate& k : chains) rows += chain_row(report, settings, label, k);
    }
    return rows;
}

std::string closing_sections(const PiReport& report, const PiSettings& settings) {
    const auto best = best_planet_chain(report);
    // Without a best chain the figure is 0, so each pilot above level 0 shows a zero amount. The
    // rows are built before the page text because the total they yield stands above the table.
    const PilotRows pilots = pilot_rows(report, best ? domain::chain_row_net(*best->chain) : 0);
    const std::string hub = html_escape(report.hub_name);
    // The hub name is passed twice, for the price and the sold/day column heads. A placeholder
    // added to this text needs its argument at the same place in the list below.
    return fmt::format(
        R"(<section class="panel pi-sec"><details data-pi="how-to-lay-it-out"><summary><h2>How to lay it out</h2><span class="sub">the best chain for each planet type here; not to scale, place it on the hotspots</span></summary>)"
        R"(<div class="pi-layouts">{}</div></details></section>)"
        R"(<section class="panel pi-sec"><details data-pi="your-pilots"><summary><h2>Your pilots</h2><span class="sub">each can run 1 + Interplanetary Consolidation planets; several pilots can share a planet</span></summary>)"
        R"(<p class="summary">Every planet slot on the best chain here: about <b class="good">{}</b> a day. <span class="muted">Pilots sharing one planet split its resources, so spread them over the {} planets.</span></p>)"
        R"(<div class="scroll"><table><thead><tr><th>Pilot</th><th class="num" title="Command Center Upgrades: the highest command center level">CC level</th><th class="num">Colonies</th><th>Where</th><th class="num">If every slot ran the best chain</th></tr></thead><tbody>{}</tbody></table></div></details></section>)"
        R"(<section class="panel pi-sec"><details data-pi="every-chain-by-planet-type"><summary><h2>Every chain by planet type</h2><span class="sub">all profitable self-contained P2+ products and the layout that fits</span></summary>)"
        R"(<div class="scroll"><table class="sortable"><thead><tr><th>Planet type</th><th>Product</th><th class="num">Tier</th><th class="num">Units/day</th><th class="num">{} price</th><th class="num">Sells for/day</th><th class="num">Export tax/day</th><th class="num">ISK/day</th><th class="num">{} sold/day</th><th>Layout</th></tr></thead><tbody>{}</tbody></table></div></details></section>)",
        layouts_section(report, settings), format_short_amount(pilots.slot_total), report.planets.size(), pilots.rows,
        hub, hub, chain_rows(report, settings));
}

}  // namespace vantrel::app
