/*
 * Renders the gank watch page from one snapshot: read_page_data gathers settings, state,
 * characters, ganker rows and names into a PageData, and the section helpers turn that into HTML
 * without changing it. Only the alert panel and the loading progress are read separately while
 * rendering. The helpers return finished markup, so render_gank_watch joins their results without
 * escaping them, and each helper has to escape the plain text it inserts. A failed read shows up
 * as a message or an emptier panel. The element ids and data-gw attributes written here are the
 * ones kGankWatchScript looks up, so both must change together.
 */
#include "app/gankwatch/gank_watch_page.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/gank_targets.hpp"
#include "app/gankwatch/gank_watch_script.hpp"
#include "app/gankwatch/history_sweep.hpp"
#include "app/gankwatch/killboard_links.hpp"
#include "app/gankwatch/watch_panel.hpp"
#include "app/pagekit/format.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/utf8.hpp"
#include "core/storage/character_store.hpp"
#include "domain/gankwatch/contact_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vantrel::app {

using domain::GankerRow;
using domain::Kind;

namespace {

constexpr std::string_view kOrangeHtml = "<span class=\"warnc\">Orange</span>";
constexpr std::string_view kRedHtml = "<span class=\"bad\">Red</span>";
constexpr std::string_view kGankerNotMarkedHtml =
    "<span class=\"muted\" title=\"No contact from this tool yet: the contact list is full (most ganks are marked "
    "first), it is already one of your own contacts, or the next sync hasn't run\">Not marked</span>";
constexpr std::string_view kManualNotMarkedHtml =
    "<span class=\"muted\" title=\"Not on your contacts yet: gank watch is off, the next sync hasn't run, or it is "
    "already one of your own contacts\">Not marked</span>";
// The colspan has to equal the number of columns in the table head of gankers_section.
constexpr std::string_view kNoGankersRow = "<tr><td colspan=\"8\" class=\"muted\">No gankers on the list yet.</td></tr>";
// Four columns, matching the cells manual_rows writes for each entry.
constexpr std::string_view kNoManualRow =
    "<tr><td colspan=\"4\" class=\"muted\">None yet. Type a full name above.</td></tr>";
constexpr std::string_view kLoginAgainHtml = "<a href=\"/access\" class=\"warn\">log in again to allow contacts</a>";

// The gank threshold and the -5 and -10 standings are typed out in this text, while
// ganker_standings takes them from domain constants. A change to those constants needs this text
// changed too.
constexpr std::string_view kSettingsNote =
    "Each pilot is marked by their own ganks; corps and alliances are never marked, so members who don't gank stay "
    "neutral. One gank in the window is bad standing (-5, orange). Two or more is terrible standing (-10, red). Your "
    "own characters, corps, and alliances are never marked, and neither is anyone in one of your player corps or "
    "alliances today (whoever they ganked for at the time), or anyone any of your characters, corps or alliances has "
    "set blue. Only contacts added here are ever removed, and your own contacts are left alone. A contact already on "
    "the list changes colour when its gank count crosses that line. Gank data: zKillboard.";
constexpr std::string_view kManualNote =
    "Written on the same characters as the gankers and first in line, so the contact cap never drops them. A corp or "
    "alliance colours every member in local. Your own characters, corps and alliances, and NPC corps, can't be "
    "marked.";

// Everything one rendering reads, gathered once.
struct PageData {
    domain::Cfg cfg;
    domain::State state;
    std::vector<core::Character> characters;
    // Holds a failure only until read_page_data assigns the result of watch_area. A failure that
    // remains after that is printed in the Area box.
    Result<domain::WatchArea> area = fail("");
    // Can include rows with a fixed standing; ganker_rows leaves those out of its table, but
    // list_counts counts them.
    std::vector<GankerRow> rows;
    NameTable names;
    std::shared_ptr<const UniverseMap> map;
    std::unordered_map<int64_t, int32_t> standings;
    // The union over all characters, so a mark on a single character is enough for an id to show
    // as marked.
    domain::IdSet marked;
    std::string site;
};

// A character store that can't be loaded gives an empty list, so the settings form then simply has
// no character boxes.
std::vector<core::Character> stored_characters() {
    auto store = core::load_characters();
    return store ? core::list_characters(*store) : std::vector<core::Character>{};
}

// Collects every id the page has to name and resolves them in one call, instead of one lookup for
// each row. Names marked by hand are not collected, because the settings already store them with
// their names.
NameTable names_of(const std::vector<GankerRow>& rows, const domain::Cfg& cfg) {
    std::vector<int64_t> ids;
    for (const GankerRow& row : rows) {
        ids.push_back(row.id);
        // Ids below 1 mean no corp or alliance, and ganker_rows skips them by the same test.
        if (row.corporation_id >= 1) ids.push_back(row.corporation_id);
        if (row.alliance_id >= 1) ids.push_back(row.alliance_id);
    }
    // Allowed pilots may have no ganker row, so their ids are added separately for
    // allowed_section.
    ids.insert(ids.end(), cfg.never.begin(), cfg.never.end());
    return linked_names(std::move(ids));
}

// The order matters: the settings come first because the area, the rows and the names depend on
// them, the rows must be in place before names and standings are derived from them, and the state
// before the marked set.
PageData read_page_data() {
    PageData d;
    d.cfg = gank_cfg_load();
    d.state = gank_state_load();
    d.characters = stored_characters();
    d.area = watch_area(d.cfg);
    // On failure the rows stay empty, and the table then shows the same text as for an empty list.
    if (auto targets = gank_targets(d.cfg)) d.rows = std::move(*targets);
    d.names = names_of(d.rows, d.cfg);
    d.map = load_universe_map();
    d.standings = ganker_standings(d.rows);
    d.marked = marked_set(d.state);
    d.site = killboard_site();
    return d;
}

// An empty selection means every character carries the marks, so a newly added character is
// included until somebody saves a narrower choice.
bool selected(const domain::Cfg& cfg, int64_t id) {
    return cfg.characters.empty() || std::ranges::find(cfg.characters, id) != cfg.characters.end();
}

// The same escaped time goes into the attribute and the visible text, so the moment stays readable
// even if nothing turns data-ago into a relative time.
std::string ago_span(std::string_view time) {
    if (time.empty()) return "never";
    const std::string t = html_escape(time);
    return fmt::format("<span data-ago=\"{}\">{}</span>", t, t);
}

// Any standing other than the orange one is shown as red. The caller passes its own not-marked
// text, because the reasons differ between gankers and names marked by hand.
std::string mark_html(bool marked, int32_t standing, std::string_view not_marked) {
    if (!marked) return std::string(not_marked);
    return std::string(standing == domain::kOrangeStanding ? kOrangeHtml : kRedHtml);
}

// The status beside each box is checked in order: missing contact access first, then not selected,
// then how many contacts are placed. The first that applies wins, so a selected character without
// access shows the login link and not a count.
std::string character_boxes(const PageData& d) {
    std::string out;
    for (const core::Character& c : d.characters) {
        const bool chosen = selected(d.cfg, c.character_id);
        bool checked = true;
        std::string status;
        // Both scopes are needed, since marking has to read the contact list as well as write to
        // it.
        if (c.needs_relogin || !core::has_scope(c, domain::kReadContactsScope) ||
            !core::has_scope(c, domain::kWriteContactsScope)) {
            status = kLoginAgainHtml;
            // The box keeps the saved choice here, so saving the form for another reason doesn't
            // drop a character that only needs a new login.
            checked = chosen;
        } else if (!chosen) {
            status = "off";
            checked = false;
        } else {
            // The applied table is keyed by the character id as text, hence the conversion.
            const auto it = d.state.applied.find(std::to_string(c.character_id));
            // A missing entry and an empty one read the same: nothing has been placed on this
            // character.
            status = it == d.state.applied.end() || it->second.empty() ? std::string("none yet")
                                                                        : fmt::format("{} marked", it->second.size());
        }
        // The status goes in unescaped because it can hold the login link; its other values are
        // fixed words or a count.
        out += fmt::format(
            "<label class=\"gw-char\"><input type=\"checkbox\" name=\"char\" value=\"{}\"{}> {} <span class=\"muted "
            "small\">{}</span></label>",
            c.character_id, checked ? " checked" : "", html_escape(c.name), status);
    }
    return out;
}

std::string ganker_rows(const PageData& d) {
    // Stands in when no universe map could be loaded, so the rows still render and
    // system_counts_text gets a valid reference.
    static const UniverseMap kNoMap;
    const UniverseMap& map = d.map ? *d.map : kNoMap;
    std::string out;
    for (const GankerRow& row : d.rows) {
        // A fixed standing marks a row that doesn't follow its gank count; such rows don't belong
        // in this table.
        if (row.standing) continue;
        const std::string pilot = name_or_id(d.names, row.id);
        // The search key holds the lower-cased pilot, corp and alliance names joined with a bar,
        // such as "some pilot|some corp|some alliance". The script splits on the bar and matches
        // each part by itself, so a search can't match across two names.
        std::vector<std::string> groups, key{unicode_lower(pilot)};
        for (int64_t group : {row.corporation_id, row.alliance_id}) {
            if (group < 1) continue;
            groups.push_back(name_or_id(d.names, group));
            key.push_back(unicode_lower(groups.back()));
        }
        // killboard_entity_links takes a span of entities, so one local pair is passed as a span
        // of length one, and front() relies on getting at least one link back.
        const std::pair<Kind, int64_t> entity{Kind::character, row.id};
        std::vector<std::pair<int64_t, int64_t>> systems;
        for (const auto& [system, count] : row.systems) systems.emplace_back(system, static_cast<int64_t>(count));
        const auto standing = d.standings.find(row.id);
        out += fmt::format(
            "<tr data-gw-name=\"{}\"><td>{}</td><td class=\"muted small\">{}</td><td class=\"num\">{}</td><td>{}</td><td "
            "class=\"num\">{}</td><td>{}</td><td class=\"small\">{}</td><td class=\"acts\"><button class=\"btn sm\" "
            "data-gw-never=\"{}\" title=\"Never mark this pilot (shown under Allowed)\">Allow</button></td></tr>",
            html_escape(fmt::format("{}", fmt::join(key, "|"))),
            killboard_entity_links(d.site, std::span(&entity, 1), d.names, 1).front(),
            html_escape(fmt::format("{}", fmt::join(groups, " / "))), row.ganks,
            mark_html(d.cfg.enabled && d.marked.contains(row.id),
                      standing == d.standings.end() ? domain::kRedStanding : standing->second, kGankerNotMarkedHtml),
            format_short_amount(row.isk), html_escape(truncate_chars(row.last, 10)),
            fmt::join(system_counts_text(systems, map, 3), ", "), row.id);
    }
    return out.empty() ? std::string(kNoGankersRow) : out;
}

// Leaving out a default case lets the compiler warn when a new Kind is added; until it gets a
// case, it would read as Pilot.
std::string_view kind_label(Kind kind) {
    switch (kind) {
        case Kind::alliance: return "Alliance";
        case Kind::corporation: return "Corp";
        case Kind::character: break;
    }
    return "Pilot";
}

// The mark shown uses the standing chosen by hand, not one worked out from ganks.
std::string manual_rows(const PageData& d) {
    std::string out;
    for (const domain::Manual& m : d.cfg.manual) {
        // A one-entry name table made from the stored name, so the link doesn't depend on names_of
        // having resolved this id.
        const NameTable stored{{m.id, m.name}};
        const std::pair<Kind, int64_t> entity{m.kind, m.id};
        out += fmt::format(
            "<tr data-gw-name=\"{}\"><td>{}</td><td class=\"muted small\">{}</td><td>{}</td><td class=\"acts\"><button "
            "class=\"btn sm\" data-gw-unmark=\"{}\">Remove</button></td></tr>",
            html_escape(unicode_lower(m.name)), killboard_entity_links(d.site, std::span(&entity, 1), stored, 1).front(),
            kind_label(m.kind), mark_html(d.cfg.enabled && d.marked.contains(m.id), m.standing, kManualNotMarkedHtml),
            m.id);
    }
    return out.empty() ? std::string(kNoManualRow) : out;
}

// The whole panel disappears when nobody is allowed, unlike the other tables, which show a
// placeholder row.
std::string allowed_section(const PageData& d) {
    if (d.cfg.never.empty()) return {};
    std::string rows;
    for (int64_t id : d.cfg.never) {
        const std::string name = name_or_id(d.names, id);
        rows += fmt::format(
            "<tr data-gw-name=\"{}\"><td class=\"good\">{}</td><td class=\"acts\"><button class=\"btn sm\" "
            "data-gw-allow=\"{}\">Put back</button></td></tr>",
            html_escape(unicode_lower(name)), html_escape(name), id);
    }
    return fmt::format(
        "<section class=\"panel\"><header><h2>Allowed</h2><span class=\"sub\">never marked</span></header><div "
        "class=\"scroll\"><table><tbody>{}</tbody></table></div></section>",
        rows);
}

std::string kpis(const PageData& d) {
    // The counts come from all rows, so the total can be higher than the number of lines in the
    // Gankers table, which skips rows with a fixed standing.
    const ListCounts counts = list_counts(d.rows, d.cfg.enabled, d.marked);
    // Either a sentence or an error message, already markup in both cases. One system within 1
    // jump reads "1 high-sec system within 1 jump of", while 12 systems within 5 jumps take the
    // plural in both places.
    const std::string area =
        d.area ? fmt::format("{} high-sec system{} within {} jump{} of {}", d.area->area.size(),
                             d.area->area.size() == 1 ? "" : "s", d.area->jumps, d.area->jumps == 1 ? "" : "s",
                             html_escape(d.area->name))
               : fmt::format("<span class=\"bad\">{}</span>", html_escape(d.area.error().text));
    return fmt::format(
        "<div class=\"kpis\"><div class=\"kpi\"><h3>On the list</h3><div class=\"big\">{}</div><p><span "
        "class=\"bad\">{} red</span> · <span class=\"warnc\">{} orange</span> · {} not marked</p></div><div "
        "class=\"kpi\"><h3>Area</h3><div>{}</div><p>ganks in the last {} days, pilots only</p></div><div "
        "class=\"kpi\"><h3>Live feed</h3><div>{}</div><p>zKillboard, checked every 6 s</p></div><div "
        "class=\"kpi\"><h3>Contacts synced</h3><div>{}</div><p>region re-check {}</p></div></div>",
        counts.total, counts.red, counts.orange, counts.not_marked, area, d.cfg.days, ago_span(d.state.feed_at),
        ago_span(d.state.apply_at), ago_span(d.state.sweep_at));
}

// Takes one copy of the progress, so the done and total figures belong together. It is empty
// outside a history load, which makes the notice vanish on the next rendering.
std::string loading_notice(const domain::Cfg& cfg) {
    const SweepProgress progress = sweep_progress();
    if (!progress.loading) return {};
    return fmt::format(
        "<p class=\"warn\">Loading the last {} days from zKillboard: {} of {} systems. The list fills in as it "
        "goes.</p>",
        cfg.days, progress.done, progress.total);
}

// Browsers send only ticked boxes, so a missing "enabled" field stands for off, and "char" is
// repeated once for each ticked character. The sync button has type button so that pressing it
// doesn't submit the form; the script handles it through data-gw-apply.
std::string settings_section(const PageData& d) {
    const domain::Cfg& c = d.cfg;
    return fmt::format(
        "<section class=\"panel\"><header><h2>Settings</h2><span class=\"sub\">{}</span></header><div "
        "class=\"body\"><form id=\"gw-form\" method=\"post\" action=\"/gankers/settings\" class=\"gw-form\">"
        "<label><input type=\"checkbox\" name=\"enabled\" value=\"1\"{}> Keep gankers marked automatically</label>"
        "<label>Around <input type=\"text\" name=\"center\" size=\"12\" placeholder=\"industry home\" "
        "value=\"{}\"></label>"
        "<label>within <input type=\"number\" name=\"jumps\" min=\"0\" max=\"30\" value=\"{}\"> jumps</label>"
        "<label>ganks in the last <input type=\"number\" name=\"days\" min=\"1\" max=\"365\" value=\"{}\"> "
        "days</label>"
        "<label>live alert within <input type=\"number\" name=\"alert_jumps\" min=\"0\" max=\"10\" value=\"{}\"> "
        "jumps</label>"
        "<label>for the last <input type=\"number\" name=\"alert_hours\" min=\"1\" max=\"24\" value=\"{}\"> "
        "hours</label>"
        "<div class=\"gw-chars\">{}</div>"
        "<button type=\"submit\" class=\"btn sm primary\">Save</button> <button type=\"button\" class=\"btn sm\" "
        "data-gw-apply>Sync contacts now</button></form><p class=\"muted small\">{}</p></div></section>",
        c.enabled ? "on" : "off: nothing is marked", c.enabled ? " checked" : "", html_escape(c.center), c.jumps, c.days,
        c.alert_jumps, c.alert_hours, character_boxes(d), kSettingsNote);
}

// The script counts search hits only inside gw-list and writes the result to gw-count, although
// the search box filters the other named rows on the page as well.
std::string gankers_section(const PageData& d) {
    return fmt::format(
        "<section class=\"panel\"><header><h2>Gankers</h2><span class=\"sub\" id=\"gw-count\">most ganks "
        "first</span></header><div class=\"filterbar\"><input type=\"search\" class=\"filter\" id=\"gw-search\" "
        "placeholder=\"Search by name\"></div><div class=\"scroll\"><table><thead><tr><th>Pilot</th><th>Corp / "
        "alliance</th><th class=\"num\">Ganks</th><th>Mark</th><th class=\"num\">ISK killed</th><th>Last</th>"
        "<th>Where</th><th></th></tr></thead><tbody id=\"gw-list\">{}</tbody></table></div></section>",
        ganker_rows(d));
}

// The option values are sent as they stand, so they are part of what the manual route receives,
// not just labels. The form has no action because the script posts it.
std::string manual_section(const PageData& d) {
    return fmt::format(
        "<section class=\"panel\"><header><h2>Marked by you</h2><span class=\"sub\">kept on whatever their "
        "ganks</span></header><div class=\"body\"><form id=\"gw-manual\" class=\"inline\"><input type=\"text\" "
        "name=\"name\" placeholder=\"Pilot, corp or alliance name\" size=\"28\" required> <select name=\"kind\"><option "
        "value=\"any\">Any</option><option value=\"character\">Pilot</option><option "
        "value=\"corporation\">Corp</option><option value=\"alliance\">Alliance</option></select> <select "
        "name=\"standing\"><option value=\"-10\">Red (-10)</option><option value=\"-5\">Orange (-5)</option></select> "
        "<button type=\"submit\" class=\"btn sm primary\">Mark</button></form></div><div "
        "class=\"scroll\"><table><tbody>{}</tbody></table></div><p class=\"muted small body\">{}</p></section>",
        manual_rows(d), kManualNote);
}

}  // namespace

// A fixed standing wins over the gank count. If an id occurs in several rows, the last row
// decides.
std::unordered_map<int64_t, int32_t> ganker_standings(std::span<const GankerRow> rows) {
    std::unordered_map<int64_t, int32_t> out;
    for (const GankerRow& row : rows)
        out[row.id] = row.standing ? *row.standing
                                   : row.ganks < domain::kRedGanks ? domain::kOrangeStanding : domain::kRedStanding;
    return out;
}

// Sets hold an id once, so a pilot marked on three characters still counts as one.
domain::IdSet marked_set(const domain::State& state) {
    domain::IdSet out;
    for (const auto& [character, ids] : state.applied) out.insert(ids.begin(), ids.end());
    return out;
}

// Counts rows, not contacts. With 10 rows of which 4 are marked and 1 of those is orange, the
// result is 3 red, 1 orange and 6 not marked, so the three figures add up to the total.
ListCounts list_counts(std::span<const GankerRow> rows, bool enabled, const domain::IdSet& marked) {
    ListCounts c;
    c.total = rows.size();
    c.not_marked = rows.size();
    // Everything was counted as not marked above, so this early return already carries the right
    // figures.
    if (!enabled || marked.empty()) return c;
    const auto standings = ganker_standings(rows);
    size_t marked_rows = 0;
    for (const GankerRow& row : rows) {
        if (!marked.contains(row.id)) continue;
        ++marked_rows;
        // at() can't miss, because the map was built from these same rows.
        if (standings.at(row.id) == domain::kOrangeStanding) ++c.orange;
    }
    c.red = marked_rows - c.orange;
    c.not_marked = rows.size() - marked_rows;
    return c;
}

// The script goes last because it runs as soon as the browser reaches it and looks up its elements
// at once; placed earlier, it would find no forms or tables. The alert panel is filled here for
// the first view, and the script's polling replaces it afterwards.
std::string render_gank_watch() {
    const PageData d = read_page_data();
    // Falls back to a plain word when the area is unknown; the reason is shown in the Area box.
    const std::string centre = d.area ? html_escape(d.area->name) : std::string("home");
    return fmt::format(
        "{}{}<section class=\"panel fit\" id=\"gw-live\"><header><h2>Ganking near {}</h2><span class=\"sub\" "
        "id=\"gw-updated\">updates every 10 s</span><label class=\"sub gw-sound\"><input type=\"checkbox\" "
        "id=\"gw-sound\"> sound</label></header><div class=\"scroll\" id=\"gw-alerts\">{}</div></section>{}{}{}{}{}",
        kpis(d), loading_notice(d.cfg), centre, render_gank_alerts(), settings_section(d), gankers_section(d),
        manual_section(d), allowed_section(d), kGankWatchScript);
}

}  // namespace vantrel::app
