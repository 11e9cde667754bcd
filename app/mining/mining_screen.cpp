/*
 * Builds the Mining page as one HTML string from the stored characters and the mining history. The
 * ice section and the library links come from callables kept behind a mutex, and the page does
 * without them until they are set. Rendering loads the history first and returns only an error
 * panel if that fails; otherwise it makes the table rows, joins the panels, inserts the chart and
 * puts the ice section in front.
 */
#include "app/mining/mining_screen.hpp"

#include "app/mining/mining_history.hpp"
#include "app/mining/ore_value_panel.hpp"
#include "app/pagekit/charts.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/screens.hpp"
#include "core/db/db.hpp"
#include "core/storage/character_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

// Ores past the first 30, in the summary's order, get no row; the totals at the top come from the
// summary and still count them.
constexpr size_t kOreRows = 30;
// Used both to open the pilots panel and to find the spot for the chart, so the two uses must
// share this exact text. It leaves the header open for the code that appends the table.
constexpr std::string_view kPilotsPanel = "<section class=\"panel\"><header><h2>Pilots</h2>";

// The mutex guards both callables, which may be set while a page renders.
struct Hooks {
    std::mutex mu;
    std::function<std::string()> ice;
    std::function<std::optional<std::string>(std::string_view)> library;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

// Copies the callable under the lock and runs it after the release. A slow render then doesn't
// hold up the setters, and one that calls a setter doesn't deadlock on this mutex.
std::string ice_section() {
    std::function<std::string()> render;
    {
        std::scoped_lock lock(hooks().mu);
        render = hooks().ice;
    }
    return render ? render() : std::string();
}

std::optional<std::string> library_entry_for_ore(std::string_view name) {
    std::function<std::optional<std::string>(std::string_view)> lookup;
    {
        std::scoped_lock lock(hooks().mu);
        lookup = hooks().library;
    }
    return lookup ? lookup(name) : std::nullopt;
}

// Inserts the cells as they are, which lets a cell hold a link or a span; callers must therefore
// escape names beforehand.
std::string row(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e) {
    return fmt::format("<tr><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
                       "class=\"num\">{}</td></tr>",
                       a, b, c, d, e);
}

// No timed hours gives a dash instead of a division by zero; 30 million over 1.5 hours gives the
// short text for 20 million.
std::string per_hour(double value, double hours) {
    return hours > 0 ? format_short_amount(value / hours) : "\u2014";
}

}  // namespace

void set_mining_ice_section(std::function<std::string()> render) {
    std::scoped_lock lock(hooks().mu);
    hooks().ice = std::move(render);
}

void set_library_entry_for_ore(std::function<std::optional<std::string>(std::string_view name)> lookup) {
    std::scoped_lock lock(hooks().mu);
    hooks().library = std::move(lookup);
}

std::string render_mining_screen() {
    std::vector<core::Character> characters;
    // An unreadable character store leaves the list empty, and the page is still built from the
    // ledger.
    if (auto store = core::load_characters()) characters = core::list_characters(*store);
    const double now = std::max(page_now(), 0.0);
    auto loaded = mining_history_load(core::db_path(), characters, now);
    if (!loaded) return panel_html("Mining", error_body_html(loaded.error()));
    const auto& h = loaded->history;

    std::string note(kMiningNoSessionNote);
    // Takes the first session with timed seconds, so the "last session" label relies on the
    // summary listing the newest first. The test also keeps the division for the hourly figure
    // away from zero.
    const auto timed = std::find_if(h.sessions.begin(), h.sessions.end(),
                                    [](const domain::MiningSession& s) { return s.rate_seconds > 0; });
    if (timed != h.sessions.end()) {
        // A current session without timed seconds is passed over above, so the note then describes
        // an earlier one as "last session".
        const bool running = h.current && *h.current == *timed;
        note = fmt::format("over {} h timed, last 7 days · {} {}/h", format_decimal(h.rate_hours, 1),
                           running ? "this session" : "last session",
                           format_short_amount(timed->rate_value / (timed->rate_seconds / 3600)));
    }

    std::string pilots;
    // A pilot without the mining scope gets a link to the access page, so a missing permission
    // isn't mistaken for the dash that means no timed mining.
    for (const auto& p : h.pilots)
        pilots += row(html_escape(p.name), html_escape(p.account), format_short_amount(p.today),
                      format_short_amount(p.week),
                      p.mining_scope ? per_hour(p.rate_value, p.rate_hours) : "<a href=\"/access\">No access</a>");

    std::string ores;
    for (size_t i = 0; i < h.ores.size() && i < kOreRows; ++i) {
        const auto& o = h.ores[i];
        // Escaped once here and then reused inside the link, so it must not be escaped again; the
        // library lookup gets the raw name.
        std::string type = html_escape(o.name);
        // The address goes into an attribute, so it is escaped like any text there.
        if (auto link = library_entry_for_ore(o.name))
            type = fmt::format("<a href=\"{}\" title=\"Open in the Library\">{}</a>", html_escape(*link), type);
        // An ore without a valuation gets an empty "Best sold as" cell, and a missing unit value
        // shows as 0.
        auto basis = loaded->ore_values.find(o.type_id);
        ores += row(type, basis == loaded->ore_values.end() ? "" : render_ore_value_basis(basis->second.basis),
                    format_decimal(static_cast<double>(o.quantity), 0), format_short_amount(o.unit_value.value_or(0)),
                    format_short_amount(o.value));
    }

    std::string page = fmt::format(
        "<div class=\"kpis\"><div class=\"kpi\"><h3>Today</h3><div class=\"big\">{}</div></div><div "
        "class=\"kpi\"><h3>7 days</h3><div class=\"big\">{}</div></div><div class=\"kpi\"><h3>30 days</h3><div "
        "class=\"big\">{}</div></div><div class=\"kpi\"><h3>ISK per hour</h3><div class=\"big\">{}</div><p "
        "class=\"muted small\">{}</p></div></div>",
        format_short_amount(h.today), format_short_amount(h.week), format_short_amount(h.month),
        per_hour(h.rate_value, h.rate_hours), note);
    page += "<div class=\"btn-row\"><form method=\"post\" action=\"/mining/sync\" class=\"inline\"><button class=\"btn "
            "sm\">Sync now</button></form><p class=\"muted small\">EVE updates the mining ledger about every 10 "
            "minutes</p></div>";
    page += fmt::format(
        "{}</header><div class=\"scroll\"><table><thead><tr><th>Pilot</th><th>Account</th><th "
        "class=\"num\">Today</th><th class=\"num\">Week</th><th class=\"num\">ISK/h</th></tr></thead><tbody>{}</tbody>"
        "</table></div></section>",
        kPilotsPanel, pilots);
    page += render_ore_value_page();
    page += fmt::format(
        "<section class=\"panel\"><header><h2>Ore</h2></header><div class=\"scroll\"><table><thead><tr><th>Type</th>"
        "<th title=\"What pays most for it\">Best sold as</th><th class=\"num\">Quantity</th><th class=\"num\" "
        "title=\"Best buy orders at your trade hub, after sales tax\">ISK each</th><th class=\"num\">ISK</th></tr>"
        "</thead><tbody>{}</tbody></table></div></section>",
        ores);

    std::vector<ChartPoint> series;
    series.reserve(h.days.size());
    for (const auto& d : h.days) series.push_back({d.date, d.value});
    // find takes the first match, so nothing placed earlier in the page may contain the marker
    // text. Without a match the chart is left out.
    if (auto at = page.find(kPilotsPanel); at != std::string::npos)
        page.insert(at, render_column_chart("ISK mined by day", series));
    return ice_section() + page;
}

}  // namespace vantrel::app
