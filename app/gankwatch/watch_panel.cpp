/*
 * Renders the gank watch's alert panel as one HTML fragment. render_gank_alerts answers early when
 * alerts are off, no character exists or the area can't be found; otherwise it gathers the system
 * rows, their names and the map into a PanelRows, which the row and banner helpers read. The
 * helpers return HTML that is already escaped, so their results are joined without a second
 * escape. CCP's own kill count comes from a cache or ESI, and its line is left out when there is
 * no reply. One clock reading serves the whole panel, so its ages and cutoffs agree.
 */
#include "app/gankwatch/watch_panel.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_alerts.hpp"
#include "app/gankwatch/gank_clock.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/killboard_links.hpp"
#include "app/pagekit/format.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::SystemRow;

namespace {

std::string_view plural(int64_t n) { return n == 1 ? "" : "s"; }

// A system with nothing but fights isn't active: it gets the muted dot and is passed over when the
// panel's latest event is chosen.
bool active(const SystemRow& row) { return row.ganks + row.concord > 0 || row.camp; }

std::string system_name(const UniverseMap* map, int64_t id) {
    const auto* system = map ? map->system(id) : nullptr;
    return system ? system->name : std::string();
}

// Up to the first 10 digits of the text: a kill time's year, month, day and hour.
std::string hour_digits(std::string_view time) {
    std::string digits;
    for (char c : time) {
        if (c >= '0' && c <= '9') digits.push_back(c);
        if (digits.size() == 10) break;
    }
    return digits;
}

// Names are looked up only for the groups who_cell will show. Both use kWhoShown; if the limit
// here were lower, the remaining links would show bare ids.
NameTable group_names(const std::vector<SystemRow>& rows) {
    std::vector<int64_t> ids;
    for (const SystemRow& row : rows)
        for (size_t i = 0; i < row.groups.size() && i < kWhoShown; ++i) ids.push_back(row.groups[i].second);
    return linked_names(std::move(ids));
}

// Holds references and a raw map pointer, so the rows, the names and the map must outlive it. The
// map may be null, and the cells then fall back to ids or blanks.
struct PanelRows {
    const std::vector<SystemRow>& rows;
    const UniverseMap* map;
    const NameTable& names;
    std::string site;
    std::string recent_cutoff;
    double now;
};

std::string system_cell(const SystemRow& row, const PanelRows& p, std::string_view dot) {
    // Without a map, or for a system it lacks, the link shows the id and the security stays blank.
    const auto* system = p.map ? p.map->system(row.system_id) : nullptr;
    std::string cell = fmt::format(
        "<i class=\"dot {}\"></i> <a href=\"{}/system/{}/\" target=\"_blank\">{}</a> <span class=\"sec\">{}</span>", dot,
        html_escape(p.site), row.system_id, html_escape(system ? system->name : std::to_string(row.system_id)),
        system ? format_decimal(system->security, 1) : std::string());
    if (row.camp)
        cell += " <span class=\"badge bad\" title=\"The same pilots on 3+ kills here within 30 minutes\">camp</span>";
    return cell;
}

std::string who_cell(const SystemRow& row, const PanelRows& p) {
    std::string cell = fmt::format("{}", fmt::join(killboard_entity_links(p.site, row.groups, p.names, kWhoShown), ", "));
    // The test also keeps the unsigned subtraction from wrapping when there are fewer groups than
    // the limit.
    if (row.groups.size() > kWhoShown) cell += fmt::format(" <span class=\"muted\">+{}</span>", row.groups.size() - kWhoShown);
    return cell;
}

std::string kills_row(const SystemRow& row, const PanelRows& p) {
    std::string more;
    if (row.kills.size() > kKillsShown) more = fmt::format(" <span class=\"muted\">+{}</span>", row.kills.size() - kKillsShown);
    // The report address names the hour: a last kill at "2024-05-01T18:42:07Z" gives the digits
    // 2024050118, and the added 00 makes 202405011800.
    const std::string report = fmt::format("{}/related/{}/{}00/", p.site, row.system_id, hour_digits(row.last));
    // One empty cell and seven spanned columns fill the table's eight, so a new column there needs
    // a wider colspan here.
    return fmt::format(
        "<tr class=\"gw-kills\"><td></td><td colspan=\"7\" class=\"small\">Kills: {}{} · <a href=\"{}\" "
        "target=\"_blank\" title=\"zKillboard battle report: every kill here that hour, both sides\">battle "
        "report</a></td></tr>",
        fmt::join(kill_time_links(p.site, row.kills, kKillsShown), " · "), more, html_escape(report));
}

std::string system_rows_html(const PanelRows& p) {
    std::string out;
    for (const SystemRow& row : p.rows) {
        // Grey is for no ganks or camp, "warn" for activity older than the recent cutoff and "bad"
        // for newer. The same word plus "c" is the class of the time cell, so "warn" becomes
        // "warnc" there.
        const std::string_view dot = !active(row) ? "muted" : row.last < p.recent_cutoff ? "warn" : "bad";
        out += fmt::format(
            "<tr data-last=\"{}\"><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
            "class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"{}c\">{}</td><td>{}</td>"
            "</tr>",
            html_escape(row.last), system_cell(row, p, dot), row.jumps, row.ganks, row.concord,
            row.fights ? std::to_string(row.fights) : std::string(), row.isk > 0 ? format_short_amount(row.isk) : "", dot,
            format_ago(row.last, p.now), who_cell(row, p));
        out += kills_row(row, p);
    }
    return out;
}

std::string banner(const PanelRows& p, const domain::Cfg& cfg, std::string_view within) {
    // The banner gives the first answer that fits: a recent gank or CONCORD kill, a recent camp,
    // older activity of either kind, fights alone, or quiet. r and q are the first matching rows
    // in the order the rows came, and the two may be the same system.
    const auto r = std::ranges::find_if(p.rows, [](const SystemRow& row) { return row.ganks + row.concord > 0; });
    const auto q = std::ranges::find_if(p.rows, [](const SystemRow& row) { return row.camp; });
    const bool has_r = r != p.rows.end(), has_q = q != p.rows.end();
    if (has_r && r->last >= p.recent_cutoff)
        return fmt::format("<div class=\"alert bad\"><b>Ganking now</b> in {}, {}.</div>", system_with_jumps(*r, p.map),
                           format_ago(r->last, p.now));
    if (has_q && q->last >= p.recent_cutoff)
        return fmt::format(
            "<div class=\"alert bad\"><b>Possible camp</b> in {}: {} fights, the same pilots on {}+ kills within 30 "
            "minutes. Last {}.</div>",
            system_with_jumps(*q, p.map), q->fights, domain::kCampFights, format_ago(q->last, p.now));
    if (has_r || has_q)
        return fmt::format("<div class=\"alert warn\">Ganks or a camp {} in the last {} h. Nothing in the last 15 "
                           "minutes.</div>",
                           within, cfg.alert_hours);
    uint64_t fights = 0;
    for (const SystemRow& row : p.rows) fights += row.fights;
    if (fights > 0)
        return fmt::format("<div class=\"alert good\">No ganks {} in the last {} h. {} other player kill{} (wars, "
                           "suspects), no camp.</div>",
                           within, cfg.alert_hours, fights, fights == 1 ? "" : "s");
    return fmt::format("<div class=\"alert good\">Quiet: no ganks {} in the last {} h.</div>", within, cfg.alert_hours);
}

// The cached reply, else one read from ESI kept for the next callers; nothing
// when neither gives a value.
std::optional<json::value> ccp_system_kills() {
    const core::StaticCache cache = core::open_static_cache();
    // A cache that fails and a cache that has no entry both lead on to the ESI read.
    if (auto kept = core::ttl_get(cache, kSystemKillsKey); kept && *kept) return std::move(**kept);
    auto client = core::esi_client_public();
    if (!client) return std::nullopt;
    auto reply = core::esi_get(*client, "/universe/system_kills");
    if (!reply) return std::nullopt;
    (void)core::ttl_put(cache, kSystemKillsKey, *reply, kSystemKillsLifeSeconds);
    // The cache write has to come before this move, which empties the reply. Its result is
    // ignored, as a failed write costs only another read later.
    return std::move(*reply);
}

std::string ccp_count(const domain::WatchArea& area, const UniverseMap* map, std::string_view within) {
    const auto reply = ccp_system_kills();
    if (!reply || !reply->is_array()) return {};
    const auto kills = read_system_kills(reply->get_array());
    // An empty table is no data rather than a count of zero, so the line is left out; "no ship
    // kills" is said only when entries were read and none of them shows a kill in the alert area.
    if (kills.empty()) return {};
    std::vector<std::tuple<int32_t, int32_t, std::string>> seen;
    for (const auto& [system, jumps] : area.alert) {
        const auto it = kills.find(system);
        if (it == kills.end() || it->second <= 0) continue;
        std::string name = system_name(map, system);
        seen.emplace_back(it->second, jumps, name.empty() ? std::to_string(system) : std::move(name));
    }
    if (seen.empty())
        return fmt::format("<p class=\"muted small gw-ccp\">CCP's count, last hour: no ship kills {}.</p>", within);
    // Most kills first, then fewest jumps, then name: (5, 2, "B"), (3, 0, "A") and (5, 1, "C")
    // come out as C, B, A. The names are still plain here, so escaping doesn't affect their order.
    std::ranges::sort(seen, [](const auto& a, const auto& b) {
        if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) > std::get<0>(b);
        if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
        return std::get<2>(a) < std::get<2>(b);
    });
    std::vector<std::string> entries;
    for (const auto& [count, jumps, name] : seen)
        entries.push_back(fmt::format("<b>{}</b> {} <span class=\"muted\">({}j)</span>", html_escape(name), count, jumps));
    return fmt::format(
        "<p class=\"small gw-ccp\"><span class=\"muted\">CCP's count, ship kills in the last hour (any cause):</span> "
        "{}</p>",
        fmt::join(entries, ", "));
}

std::string background_check(const domain::State& state, double now) {
    if (state.errors.empty()) return {};
    std::vector<std::string> errors;
    // Error texts are stored as plain text, so they are escaped before they go into the page.
    for (const std::string& e : state.errors) errors.push_back(html_escape(e));
    return fmt::format(
        "<p class=\"warnc small\">Last background check{}: {}. It tries again on its own every 10 minutes; the live "
        "feed is separate.</p>",
        state.errors_at.empty() ? std::string() : fmt::format(" ({})", format_ago(state.errors_at, now)),
        fmt::join(errors, "; "));
}

std::string feed_status(const domain::State& state, double now) {
    const auto at = domain::parse_esi_datetime(state.feed_at);
    // An empty or unreadable feed time is shown as a feed that hasn't run.
    if (!at) return "<span class=\"warnc\">The live feed hasn't run yet.</span>";
    // A feed time ahead of the clock gives a negative age and counts as fresh.
    if (now - *at > kFeedQuietSeconds)
        return fmt::format("<span class=\"warnc\">The live feed last answered {}: this may be out of date.</span>",
                           format_ago(state.feed_at, now));
    return fmt::format("Live feed checked {}.", format_ago(state.feed_at, now));
}

}  // namespace

// Returns text ready for HTML: a time that can't be parsed comes back escaped, and callers insert
// the result as it is.
std::string format_ago(std::string_view time, double now) {
    const auto at = domain::parse_esi_datetime(time);
    if (!at) return html_escape(time);
    // Rounds to the nearest minute: 29 s gives 0, 89 s gives 1 and 90 s gives 2. A time in the
    // future is raised to 0 and reads "just now".
    const double rounded = std::max(0.0, std::round((now - *at) / 60.0));
    // A clock or a text decades off still gives a count, never an overflow.
    const int64_t minutes = rounded < 9e15 ? static_cast<int64_t>(rounded) : int64_t{9'000'000'000'000'000};
    if (minutes == 0) return "just now";
    if (minutes < 60) return fmt::format("{}m ago", minutes);
    // 135 minutes give "2h 15m ago"; hours aren't turned into days, so 1500 minutes give "25h 0m
    // ago".
    return fmt::format("{}h {}m ago", minutes / 60, minutes % 60);
}

std::string system_with_jumps(const SystemRow& row, const UniverseMap* map) {
    return fmt::format("{} ({} jump{} out)", html_escape(system_name(map, row.system_id)), row.jumps, plural(row.jumps));
}

// An entry without a system id is skipped, and of two entries for one system the later wins.
std::unordered_map<int64_t, int32_t> read_system_kills(const json::array& reply) {
    std::unordered_map<int64_t, int32_t> out;
    for (const json::value& e : reply) {
        const auto system = json_member_i64(e, "system_id");
        if (!system) continue;
        const auto kills = json_member_i64(e, "ship_kills");
        // A missing count, or one outside 32 bits such as 3000000000, becomes 0 instead of being
        // cut to a wrong number. The system stays in the table, and ccp_count passes over it.
        const bool fits = kills && *kills >= std::numeric_limits<int32_t>::min() && *kills <= std::numeric_limits<int32_t>::max();
        out.insert_or_assign(*system, fits ? static_cast<int32_t>(*kills) : 0);
    }
    return out;
}

std::string render_gank_alerts() {
    // The checks run from the setting to the area lookup, so a panel that is switched off costs no
    // lookup or database read.
    const domain::Cfg cfg = gank_cfg_load();
    if (cfg.alert_jumps < 1) return std::string(kAlertOffHtml);
    if (character_count() == 0) return std::string(kAlertNoCharacterHtml);
    const auto area = watch_area(cfg);
    if (!area) return fmt::format("<p class=\"bad body\">{}</p>", html_escape(area.error().text));
    const domain::State state = gank_state_load();
    const double now = gank_now();

    const std::vector<SystemRow> rows = alert_system_rows(cfg.alert_hours, *area, state, now);
    const NameTable names = group_names(rows);
    const auto map = load_universe_map();
    // p borrows rows, names and the map, so these locals have to stay in scope until the fragment
    // is finished.
    const PanelRows p{rows, map.get(), names, killboard_site(), format_unix_time(now - kRecentActivitySeconds), now};
    // The area's name is escaped once here; the banner, the CCP line and the footer insert this
    // text as it is.
    const std::string within =
        fmt::format("within {} jump{} of {}", cfg.alert_jumps, plural(cfg.alert_jumps), html_escape(area->name));

    std::string table;
    if (!rows.empty())
        table = fmt::format(
            "<table><thead><tr><th>System</th><th class=\"num\">Jumps</th><th class=\"num\">Ganks</th><th "
            "class=\"num\">CONCORD kills</th><th class=\"num\" title=\"Other player kills: wars, suspects, "
            "duels\">Fights</th><th class=\"num\">ISK lost</th><th>Last</th><th>Who</th></tr></thead><tbody>{}</tbody>"
            "</table>",
            system_rows_html(p));

    // Times are compared as text, and on a tie the later row wins. With no active system this
    // stays null, and both data attributes come out empty.
    const SystemRow* latest = nullptr;
    for (const SystemRow& row : rows)
        if (active(row) && (!latest || row.last >= latest->last)) latest = &row;

    return fmt::format(
        "<div class=\"gw-alert\" data-latest=\"{}\" data-where=\"{}\">{}{}{}{}<p class=\"muted small\">{} high-sec "
        "systems {}. Ganks: a high-sec kill with an outlaw (-5.0 or lower) among the attackers, at once, or "
        "zKillboard's ganked label, which can land later. CONCORD kills: a ganker's ship CONCORD destroyed. {}</p>"
        "</div>",
        html_escape(latest ? latest->last : ""), html_escape(latest ? system_name(map.get(), latest->system_id) : ""),
        banner(p, cfg, within), table, ccp_count(*area, map.get(), within), background_check(state, now),
        area->alert.size(), within, feed_status(state, now));
}

}  // namespace vantrel::app
