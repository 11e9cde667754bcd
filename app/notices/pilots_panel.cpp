/*
 * Turns pilot rows into the HTML of a table panel. render_pilots_panel walks the rows in their
 * given order, and append_row joins each one with its status by character id, then fills the cells
 * through small helpers that return finished markup. A row without a status still gets a full row,
 * with placeholders where the status would show. Nothing is kept between calls; all data comes in
 * through the input struct.
 */
#include "app/notices/pilots_panel.hpp"

#include "app/pagekit/format.hpp"
#include "app/server/request_layers.hpp"
#include "domain/notices/pilot_row_rules.hpp"

#include <fmt/format.h>

namespace vantrel::app {

namespace {

// No status and a status with an empty system both give the dash. The security span brings its own
// trailing space, so an unknown system leaves just the name.
std::string location_cell(const PilotsPanelInput& in, const PilotBrief* brief) {
    if (!brief || brief->system.empty()) return "<span class=\"muted\">-</span>";
    return security_span(in.map, brief->solar_system_id) + html_escape(brief->system);
}

// A running client wins over the account: Play appears only when no client carries the pilot's
// name. With neither, the cell stays empty.
std::string action_cell(const PilotSummary& row, const ClientNames& clients) {
    if (clients.contains(row.name))
        return fmt::format("<button type=\"button\" class=\"btn sm\" data-focus=\"{}\">Switch</button>",
                           html_escape(row.name));
    if (row.account && !row.account->empty())
        return fmt::format("<button type=\"button\" class=\"btn sm go\" data-play=\"{}\">Play</button>",
                           html_escape(*row.account));
    return {};
}

void append_row(std::string& out, const PilotsPanelInput& in, const PilotSummary& row) {
    // One lookup serves all cells; null means no status.
    auto found = in.briefs.find(row.character_id);
    const PilotBrief* brief = found == in.briefs.end() ? nullptr : &found->second;
    const std::string_view account =
        row.account && !row.account->empty() ? std::string_view(*row.account) : std::string_view("Unassigned");
    // The numbered placeholders follow the argument order, so a new cell means renumbering.
    // Arguments 6, 9 and 11 are already markup and must not be escaped again.
    out += fmt::format(
        "<tr><td><a class=\"pl\" href=\"/character/{0}\"><img src=\"{1}\" width=\"24\" height=\"24\" alt=\"\" "
        "loading=\"lazy\"><span><b>{2}{3}</b><span class=\"muted small\">{4}</span></span></a></td>"
        "<td><span class=\"dot {5}\"></span>{6}</td><td>{7}</td><td>{8}</td><td class=\"num\">{9}</td>"
        "<td class=\"num\">{10}</td><td class=\"acts\">{11}</td></tr>",
        row.character_id, html_escape(portrait_url(row.character_id)), html_escape(row.name),
        row.main ? " \u2605" : "", html_escape(account), brief && brief->online ? "on" : "off",
        location_cell(in, brief), brief ? html_escape(brief->ship) : std::string(),
        brief ? html_escape(brief->training) : std::string(), queue_cell(brief),
        brief && brief->wallet ? html_escape(format_short_amount(*brief->wallet)) : std::string("\u2014"),
        action_cell(row, in.clients));
}

}  // namespace

ClientNames collect_client_names(std::span<const platform::game_clients::GameClient> clients) {
    ClientNames out;
    // Two clients with the same pilot name collapse into one entry.
    for (const auto& client : clients) out.insert(client.pilot);
    return out;
}

// The address is returned raw; append_row escapes it for the attribute.
std::string portrait_url(int64_t character_id) {
    return fmt::format("{}/characters/{}/portrait?size=64", kImageServerOrigin, character_id);
}

std::string queue_cell(const PilotBrief* brief) {
    if (!brief) return "<span class=\"muted\">\u2014</span>";
    const std::string text = domain::queue_cell_text(brief->queue_paused, brief->queue_minutes_left);
    // Paused, 0 or negative minutes get the warning style; 1 minute does not.
    if (brief->queue_paused || brief->queue_minutes_left <= 0) return "<span class=\"warnc\">" + text + "</span>";
    return html_escape(text);
}

std::string security_span(const domain::wormhole::UniverseMap* map, int64_t system_id) {
    const domain::wormhole::MapSystem* system = map ? map->system(system_id) : nullptr;
    if (!system) return {};
    return fmt::format("<span class=\"pl-sec {}\">{}</span> ", domain::security_word(system->security),
                       domain::security_text(system->security));
}

std::string render_pilots_panel(const PilotsPanelInput& in) {
    std::string body;
    bool missing = false;
    for (const PilotSummary& row : in.rows) {
        append_row(body, in, row);
        // Once set, the flag stays set: one pilot without a status is enough for the heading note.
        missing = missing || !in.briefs.contains(row.character_id);
    }
    // The colspan must match the seven header cells below.
    if (in.rows.empty())
        body = "<tr><td colspan=\"7\">No characters yet. Add one on <a href=\"/access\">EVE access</a>.</td></tr>";
    std::string out = "<section class=\"panel\"><header><h2>Pilots</h2>";
    if (missing) out += fmt::format("<span class=\"muted small\">{}</span>", kPilotsReadingNote);
    out += "<a class=\"btn sm\" href=\"/access\">Add pilot</a></header><div class=\"scroll\"><table class=\"cmd-pilots\">"
           "<thead><tr><th>Pilot</th><th>Location</th><th>Ship</th><th>Training</th><th class=\"num\">Queue</th>"
           "<th class=\"num\">Wallet</th><th></th></tr></thead><tbody>";
    out += body;
    out += "</tbody></table></div></section>";
    return out;
}

}  // namespace vantrel::app
