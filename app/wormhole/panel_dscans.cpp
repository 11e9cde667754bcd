/*
 * Draws the system panel's D-scan section: a status line on screen reading, the saved scans and
 * the paste form. Each saved scan is kept as text and parsed again on every draw, then summarised
 * and written as one list item from the ship, category and screen parts. The helpers escape names
 * as they add them, and the outer formats insert those pieces as they are, so a new piece must
 * arrive already escaped. One type lookup and one clock reading serve all items of a draw.
 */
#include "app/wormhole/panel_dscans.hpp"

#include "app/pagekit/format.hpp"
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/dscan_store.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "app/wormhole/panel_screen_reading.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/type_lookups.hpp"
#include "domain/scan/dscan_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel::app {

namespace {

namespace scan = domain::scan;

// "3x Loki, 1x Gila", names escaped, in the summary's order.
std::string counted_names(const scan::TypeCounts& counts) {
    std::string out;
    for (const auto& [name, count] : counts) {
        if (!out.empty()) out += ", ";
        fmt::format_to(std::back_inserter(out), "{}x {}", count, html_escape(name));
    }
    return out;
}

// Gives the headline of a scan. Two cruisers with one near and a lone frigate read "3 ships, 1 on
// grid: 2 Cruiser (1 on grid) · 1 Frigate", with the type counts on a second line. The style is
// "bad" once a ship is near, otherwise "warnc".
std::string ships_line(const scan::ScanSummary& s, const std::optional<scan::ScreenScanHeader>& header, size_t own) {
    if (s.ships > 0) {
        std::string groups;
        for (const auto& [group, n] : s.ship_groups) {
            if (!groups.empty()) groups += " · ";
            if (n.near > 0)
                fmt::format_to(std::back_inserter(groups), "{} {} ({} on grid)", n.count, html_escape(group), n.near);
            else
                fmt::format_to(std::back_inserter(groups), "{} {}", n.count, html_escape(group));
        }
        return fmt::format("<b class=\"{}\">{} ship{}</b>, {} on grid: {}<br><span class=\"muted small\">{}</span>",
                           s.ships_near > 0 ? "bad" : "warnc", s.ships, s.ships == 1 ? "" : "s", s.ships_near, groups,
                           counted_names(s.ship_types));
    }
    // Own ships were taken out before the summary, so "other" tells the reader that the scan did
    // hold ships.
    const std::string_view other = own > 0 ? "other " : "";
    // Rows below the visible list or hidden by the filter may be ships, so an empty result is then
    // worded as partial and not shown as good. A scan without a header counts as complete.
    const bool partial = header && (header->more_below || header->filtered.value_or(0) != 0);
    if (partial) return fmt::format("No {}ships in the part that could be read.", other);
    return fmt::format("<b class=\"good\">No {}ships.</b>", other);
}

// Lists what else the scan held, alerts first, and leaves out empty kinds. The order of the calls
// below is the order on the page.
std::string category_line(const scan::ScanSummary& s, size_t own) {
    std::vector<std::string> parts;
    // Zero adds nothing; 1 takes the singular wording and 3 the plural.
    auto count = [&](uint64_t n, std::string_view one, std::string_view many) {
        if (n > 0) parts.push_back(fmt::format("{} {}", n, n == 1 ? one : many));
    };
    auto list = [&](std::string_view label, const scan::TypeCounts& counts) {
        if (!counts.empty()) parts.push_back(fmt::format("{}: {}", label, counted_names(counts)));
    };
    if (!s.alerts.empty()) parts.push_back(fmt::format("<b class=\"warnc\">{}</b>", counted_names(s.alerts)));
    count(own, "ship of your own left out", "ships of your own left out");
    list("Structures", s.structures);
    count(s.force_fields, "force field (a tower is online)", "force fields (towers online)");
    list("Deployed", s.deployables);
    list("NPCs", s.npcs);
    count(s.drones, "drone or fighter", "drones or fighters");
    count(s.wrecks, "wreck", "wrecks");
    count(s.corpses, "corpse", "corpses");
    count(s.containers, "container", "containers");
    count(s.tower_modules, "tower gun or array", "tower guns and arrays");
    count(s.celestials, "planet, moon, belt, gate or station", "planets, moons, belts, gates and stations");
    list("Other", s.others);
    list("Not recognised", s.unrecognised);
    // Returns nothing at all, so the item doesn't end in a line break and an empty span.
    if (parts.empty()) return {};
    std::string out = "<br><span class=\"small\">";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += " · ";
        out += parts[i];
    }
    return out + "</span>";
}

std::string screen_part(const std::optional<scan::ScreenScanHeader>& header) {
    if (!header) return {};
    std::string out = fmt::format(" · {}'s screen", header->pilot.empty() ? "your pilot" : html_escape(header->pilot));
    // A missing filter count and a count of 0 are treated alike; past this test the optional
    // surely holds a value, so it can be dereferenced.
    if (header->filtered.value_or(0) != 0)
        fmt::format_to(std::back_inserter(out), " · {} hidden by the window's filter", *header->filtered);
    if (header->more_below) out += " · <b class=\"warnc\">the list goes on below: scroll it and the rest is added</b>";
    return out;
}

}  // namespace

std::string dscan_age_text(double at, double now) {
    // A scan time later than now gives a negative age, which is shown as 0 minutes.
    double minutes = (now - at) / 60;
    if (!(minutes > 0)) minutes = 0;   // also a time that is no number
    // Capped before the cast, because converting a double beyond the int64_t range is undefined.
    // Rounding comes before the hour split: 3570 seconds is 59.5 minutes, rounds to 60 and reads
    // "1h 0m ago".
    const auto m = static_cast<int64_t>(std::min(std::round(minutes), 9.0e18));
    if (m > 59) return fmt::format("{}h {}m ago", m / 60, m % 60);
    return fmt::format("{}m ago", m);
}

std::string render_dscan_item(std::string_view text, double at, double now, const scan::TypeLookup& lookup) {
    const std::vector<scan::ScanObject> objects = scan::parse_dscan_text(text);
    const std::optional<scan::ScreenScanHeader> header = scan::screen_scan_header(text);
    size_t own = 0;
    std::vector<scan::ScanObject> kept;
    // Only a screen reading carries the own ship types, so a scan without a header is summarised
    // whole. The object count in the item's first line still includes the own ships.
    if (header) std::tie(kept, own) = scan::remove_own_ships(objects, header->own_ship_types);
    const scan::ScanSummary summary = scan::scan_summary(header ? kept : objects, lookup);
    return fmt::format("<li><span class=\"muted small\">{} · {} {}{}</span><br>{}{}</li>", dscan_age_text(at, now),
                       objects.size(), objects.size() == 1 ? "object" : "objects", screen_part(header),
                       ships_line(summary, header, own), category_line(summary, own));
}

std::string render_dscan_section(int64_t system) {
    const std::vector<StoredDscan> scans = dscans_for_system(system);
    auto universe = core::universe_db_connect();
    // Without a universe database the lookups get a null pointer, and the section is still drawn.
    // The lambda below holds this object by reference, so it must not outlive this function.
    core::TypeLookups types(universe ? &*universe : nullptr);
    const scan::TypeLookup lookup = [&](const scan::ScanObject& o) {
        return types.type_group_category(o.type_id, o.type_name);
    };
    const double now = chain_now();
    const std::vector<ScanWatchRow> rows = scan_watch_snapshot();
    // Takes the first watched pilot whose D-scan window was seen and whose entry is fresh for this
    // system.
    const auto entry = std::ranges::find_if(
        rows, [&](const ScanWatchRow& r) { return r.dscan_seen && fresh_screen_entry(r, system, now); });

    std::string status;
    // Reading being switched off is checked first, so it outranks a pilot entry that is still
    // fresh.
    if (!scanner_watch_on()) status = "Reading the screen is off (From your screen, above): paste your scans.";
    else if (entry != rows.end())
        status = fmt::format("Reading {}'s D-scan: press Scan in EVE and it shows here.", html_escape(entry->name));
    else
        status = "Press Scan in EVE with the D-scan window open and nothing over it: what it finds shows here by "
                 "itself. A scan in one direction (under 180°) is left out.";

    std::string list;
    if (scans.empty()) {
        list = "<p class=\"muted small\">No D-scans saved for this system.</p>";
    } else {
        list = "<ul class=\"dscans\">";
        for (const StoredDscan& s : scans) list += render_dscan_item(s.text, s.at, now, lookup);
        list += "</ul>";
    }
    // The keep time is turned from seconds into whole days, so 172800 would read as 2. The hidden
    // field carries the system's id, which ties a pasted scan to the system shown.
    return fmt::format(
        "<section class=\"panel\"><header><h2>D-scan</h2><span class=\"sub\">last {}, kept {} days</span></header><div "
        "class=\"scroll body\"><p class=\"muted small\">{}</p>{}{}<details><summary class=\"small muted\">Paste a D-scan "
        "instead</summary><form method=\"post\" action=\"/map/dscan\"><input type=\"hidden\" name=\"system\" "
        "value=\"{}\"><textarea name=\"text\" rows=\"4\" placeholder=\"In game: D-scan window, select all, copy, paste "
        "here\"></textarea> <button class=\"btn sm\">Save D-scan</button></form></details>{}<p class=\"muted "
        "small\">On grid = within {} km; the D-scan gives no distance for ships further off. Cloaked ships and combat "
        "recons never show.</p></div></section>",
        kDscansPerSystem, static_cast<int>(kDscanKeepSeconds / 86400), status, list, kPanelBreak, system, kPanelBreak,
        format_decimal(scan::kNearKm, 0));
}

}  // namespace vantrel::app
