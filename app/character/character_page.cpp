/*
 * Turns one pilot's summary into the HTML of a single tab. A request goes from the screen table to
 * character_screen, which reads the pilot id, tab and refresh flag, and on to
 * render_character_page, which gets the summary first and only then picks the tab. The overview
 * and skills tabs are built here from the summary; the others are handed by pilot id to renderers
 * that read ESI. Names and other outside text go through html_escape before they enter the markup.
 */
#include "app/character/character_page.hpp"

#include "app/character/character_summary.hpp"
#include "app/character/esi_panels.hpp"
#include "app/character/fittings_tab.hpp"
#include "app/character/role_panels.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {
namespace {

// "2026-01-05T12:34:56Z" shows as "2026-01-05 12:34": minutes are all a queue needs.
std::string finish_cell(const QueueItem& q) {
    if (q.finish_date.empty()) return "paused";
    std::string shown = truncate_chars(q.finish_date, 16);
    std::replace(shown.begin(), shown.end(), 'T', ' ');
    return html_escape(shown);
}

std::string overview_tab(const CharacterSummary& s) {
    // A dash means the balance wasn't read. An empty wallet holds the value 0 and is formatted as
    // an amount.
    const std::string wallet = s.wallet ? format_short_amount(*s.wallet) : "-";
    // In space there is no station or structure name, so the solar system's name takes its place.
    const std::string where = html_escape(s.location.empty() ? s.system : s.location);

    std::string notices;
    for (const auto& n : s.notices) notices += fmt::format("<li class=\"{}\">{}</li>", n.kind, html_escape(n.text));
    std::string queue;
    // A queue of 12 entries shows its first 8, while the notices above it were worked out from all
    // 12.
    for (size_t i = 0; i < std::min(s.queue.size(), kQueueRowsShown); ++i) {
        const QueueItem& q = s.queue[i];
        queue += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td>{}</td></tr>", html_escape(q.skill),
                             q.finished_level, finish_cell(q));
    }
    std::string attributes;
    for (const auto& a : s.attributes)
        attributes += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td></tr>", html_escape(capitalize_first(a.name)),
                                  a.value);
    const std::string role = s.role.empty() ? std::string("no role") : html_escape(s.role);

    // The pieces depend on their order: the first opens the row of key figures that the sixth
    // closes, and the section opened after it stays open, with its scroll area, until the last
    // piece.
    const std::string lines[] = {
        "<div class=\"kpis\">",
        fmt::format("<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">{}</div></div>", wallet),
        fmt::format("<div class=\"kpi\"><h3>SP</h3><div class=\"big\">{}</div></div>", format_int_grouped(s.total_sp)),
        fmt::format("<div class=\"kpi\"><h3>Ship</h3><div class=\"big\">{}</div></div>", html_escape(s.ship)),
        fmt::format("<div class=\"kpi\"><h3>Where</h3><div class=\"big\">{}</div></div>", where),
        "</div>",
        fmt::format("<section class=\"panel\"><header><h2>{}</h2></header><div class=\"scroll\">", html_escape(s.name)),
        fmt::format("<p>{} {} \u00B7 {} \u00B7 {}</p>", html_escape(s.corporation), html_escape(s.alliance),
                    html_escape(s.account), role),
        fmt::format("<ul>{}</ul>", notices),
        fmt::format("<table><thead><tr><th>Skill</th><th class=\"num\">Level</th><th>Finishes (EVE time)</th></tr>"
                    "</thead><tbody>{}</tbody></table>",
                    queue),
        fmt::format("<table><tbody>{}</tbody></table>", attributes),
        fmt::format("<p class=\"muted small\">{} unallocated SP. {} available.</p>", format_int_grouped(s.unallocated_sp),
                    format_count(s.bonus_remaps, "remap")),
        "</div></section>",
    };
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

// Rows keep the order of the summary, which is already sorted by name.
std::string skills_tab(const CharacterSummary& s) {
    std::string rows;
    for (const auto& k : s.skills)
        rows += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td></tr>", html_escape(k.name),
                            k.level, format_int_grouped(k.skillpoints));
    return panel_html("Skills", "<table><thead><tr><th>Skill</th><th class=\"num\">Level</th><th class=\"num\">SP</th>"
                                "</tr></thead><tbody>" +
                                    rows + "</tbody></table>");
}

std::string character_screen(const ScreenRequest& request) {
    if (!request.character_id) return panel_html("Character", error_body_html(kPilotNotLoggedInText));
    auto refresh = request.query.find("refresh");
    return render_character_page(*request.character_id, request.tab.value_or("overview"),
                                 refresh != request.query.end() && refresh->second == "1");
}

}  // namespace

std::string render_character_page(int64_t character_id, std::string_view tab, bool refresh) {
    // The drop must come before the cached lookup. After it, a summary younger than 120 seconds
    // would still be the one drawn.
    if (refresh) summary_cache_drop(character_id);
    auto summary = character_summary_cached(character_id);
    if (!summary) return panel_html("Character", error_body_html(summary.error().text));
    if (tab == "skills") return skills_tab(*summary);
    // No value lets the choice go on to the fittings tab and then to the overview, which also
    // catches tab names nobody knows.
    if (auto panel = render_esi_tab(character_id, tab)) return std::move(*panel);
    if (tab == "fittings") return render_fittings_tab(character_id);
    std::string html = overview_tab(*summary);
    // Role labels compare exactly: "Trader" is a label the player typed, not the role.
    if (summary->role == "trader") html += render_trade_skills_panel(*summary).value_or("");
    if (summary->role == "missions") html += render_mission_hulls_panel(*summary);
    return html;
}

void add_character_routes(Router&, ScreenTable& screens) { screens.add("character", character_screen); }

}  // namespace vantrel::app
