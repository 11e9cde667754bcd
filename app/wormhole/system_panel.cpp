/*
 * Builds the panel's HTML as separate strings and joins them in one format call at the end. The
 * way out is worked out first, because both the out line and the signature table depend on it.
 * Parts that can't do without the star map stay empty when it is absent, while the table, the
 * screen reading, the D-scans and the kills are still rendered. Text from the data is escaped at
 * the point where it enters the markup, so finished fragments are joined without a second
 * escaping.
 */
#include "app/wormhole/system_panel.hpp"

#include "app/pagekit/format.hpp"
#include "app/wormhole/library_links.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "app/wormhole/panel_dscans.hpp"
#include "app/wormhole/panel_kills.hpp"
#include "app/wormhole/panel_screen_reading.hpp"
#include "app/wormhole/panel_signatures.hpp"
#include "app/wormhole/panel_way_out.hpp"
#include "domain/wormhole/space_kinds.hpp"
#include "domain/wormhole/statics.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {

namespace wh = domain::wormhole;

// A null map, a system the map lacks and a system outside wormhole space all give the empty
// string, so the caller can insert the result without a check.
std::string render_system_facts(int64_t system, const wh::UniverseMap* map) {
    const wh::MapSystem* here = map ? map->system(system) : nullptr;
    if (!here || !wh::is_wormhole_space(*here)) return {};
    const std::string label = html_escape(wh::space_label(*here));
    const wh::WormholeSystemInfo* info = wh::wormhole_system_info(system);
    // The system can be on the map and still have no entry in the local list; the label is then
    // shown with a remark in place of effect, statics and Library link.
    if (!info) return fmt::format("<p class=\"facts\">{} · statics aren't in the local list</p>", label);

    // Each part is finished HTML, already escaped when it goes in, because the join at the end
    // adds it as it is.
    std::vector<std::string> parts{label};
    if (!info->effect.empty())
        parts.push_back(info->effect == kWolfRayetEffect ? std::string(kWolfRayetShort) : html_escape(info->effect));
    if (info->statics.empty()) {
        parts.emplace_back("no statics");
    } else {
        // Maps each static's code to the class it leads to. A code the map doesn't know gets no
        // entry here, but it is still passed on in `info->statics`.
        SiteClasses classes;
        for (const std::string& code : info->statics)
            if (const wh::WhType* type = map->wh_type(code)) classes.emplace(code, type->target_class);
        std::string statics = "statics ";
        const std::vector<std::string> cells = wormhole_site_cells(info->statics, classes);
        for (size_t i = 0; i < cells.size(); ++i) statics += (i ? ", " : "") + cells[i];
        parts.push_back(std::move(statics));
    }
    if (auto address = library_lookup("systems", here->name))
        parts.push_back(
            fmt::format("<a href=\"{}\">{} in the Library</a>", html_escape(*address), html_escape(here->name)));

    std::string line = "<p class=\"facts\">";
    // The separator goes before every part but the first, so a lone label carries no stray dot.
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? " · " : "") + parts[i];
    return line + "</p>";
}

// An empty group marks a signature not scanned yet. Rows the latest full paste left out don't
// count: three rows without a group, one of them missing, give "2 signatures still unscanned".
std::string render_unscanned_count(std::span<const wh::Sig> signatures) {
    const auto n = std::ranges::count_if(signatures, [](const wh::Sig& s) { return s.group.empty() && !s.missing; });
    if (n == 0) return {};
    if (n == 1) return "<p class=\"muted small\">1 signature still unscanned</p>";
    return fmt::format("<p class=\"muted small\">{} signatures still unscanned</p>", n);
}

void render_system_panel(std::string& out, int64_t system, std::string_view name, std::span<const wh::Sig> signatures,
                         const wh::UniverseMap* universe, std::span<const wh::Link> links, double now,
                         const wh::LinkMasses& masses) {
    // These keep their empty defaults without a star map; `hole` is still handed to the signature
    // table, which is rendered either way.
    PanelWayOut way;
    std::optional<WayOutHole> hole;
    std::optional<PanelShip> ship;
    if (universe) {
        way = panel_way_out(system, links, now, *universe);
        // Needs the finished `way`: it picks the hole that the signature table is given along with
        // its rows.
        hole = way_out_hole(system, way, links);
        ship = ship_in_system(system);
    }
    // Called without a check for the map, since it handles a null one itself; the routes and the
    // out line take the map by reference and are guarded here.
    const std::string facts = render_system_facts(system, universe);
    const std::string routes = universe ? render_hub_routes(system, links, now, *universe, ship, masses) : "";
    const std::string unscanned = render_unscanned_count(signatures);
    const std::string out_line = universe ? render_out_line(system, way, links, now, *universe, ship, masses) : "";
    const std::string rows = render_signature_rows(system, signatures, universe, links, hole, gas_values(signatures));
    const std::string remove_missing = render_remove_missing(system, signatures);
    const std::string screen = render_screen_reading_block(system, now);
    const std::string dscans = render_dscan_section(system);
    const std::string kills = render_who_lives_here(system);

    // The placeholders are numbered and don't follow the order of the page: {10} is the break used
    // four times, and {9} and {11} stand after the closing section tag. Adding or moving an
    // argument means renumbering the template. The name is escaped here; the other strings go in
    // as finished markup.
    fmt::format_to(
        std::back_inserter(out),
        "<section class=\"panel\"><header><h2>Signatures</h2><span class=\"sub\">{0}</span></header><div "
        "class=\"scroll\">{1}{2}{3}{4}<table><thead><tr><th>ID</th><th>Group</th><th>Name</th><th>Code</th><th>Leads "
        "to</th><th>Bookmark</th></tr></thead><tbody>{5}</tbody></table>{10}{6}{10}{7}{10}<details><summary "
        "class=\"small muted\">Paste the Probe Scanner instead</summary><form method=\"post\" action=\"/map/sigs\" "
        "class=\"body\"><input type=\"hidden\" name=\"system\" value=\"{8}\"><textarea name=\"text\" rows=\"8\" "
        "placeholder=\"Paste the probe scanner for this system\"></textarea><button class=\"btn sm\">Save "
        "signatures</button></form></details>{10}<p class=\"muted small\">Copy *1 LS onto the hole named next to it. "
        "Warp to that bookmark and jump. The number counts down until you are out. A name that starts with . is a "
        "different hole. A full paste marks rows it left out. A coded wormhole that a full paste drops is marked "
        "probably collapsed.</p></div></section>{9}{11}",
        html_escape(name), facts, unscanned, out_line, routes, rows, remove_missing, screen, system, dscans,
        kPanelBreak, kills);
}

}  // namespace vantrel::app
