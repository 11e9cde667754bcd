/*
 * Builds the "Who lives here" section on each call from one kill list, taken from the reply cache
 * or fetched from zKillboard and then cached. The system's class is checked first, so a system
 * without one costs no request. The list is read twice: once for the groups inside the 30-day
 * window and once for the newest kill of all, which is why an empty table can still tell when the
 * last kill was. One `now` serves the cutoff and the ages, so they agree with each other.
 */
#include "app/wormhole/panel_kills.hpp"

#include "app/gankwatch/killboard_links.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/pagekit/format.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/type_lookups.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json/array.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {

namespace {

namespace json = boost::json;
namespace wh = domain::wormhole;

// Leaves the header open: the failure text closes it at once, the full section first adds its
// subtitle.
constexpr std::string_view kSectionHead = "<section class=\"panel\"><header><h2>Who lives here</h2>";

// The system's kill list from the cache, else from zKillboard (then kept an
// hour, a 404 as an empty list); the reason when it can't be read.
Result<json::value> system_kill_list(int64_t system) {
    const core::StaticCache cache = core::open_static_cache();
    const std::string key = system_kills_key(system);
    // A cache that can't be read counts as a miss: both the read and the stored value must be
    // there, else the list is fetched.
    if (auto stored = core::ttl_get(cache, key); stored && *stored) return std::move(**stored);
    // A failure here or in the fetch returns before anything is stored, so the next call tries
    // again.
    const std::string api = TRY(zkill_api_base());
    auto got = TRY(fetch_zkill_feed(fmt::format("{}/systemID/{}/", api, system)));
    // The empty list is stored like any other, so a system without kills isn't asked for again
    // within the hour. The result of storing is dropped: a failed write costs a later fetch, not
    // the section.
    json::value body = got ? std::move(*got) : json::value(json::array());
    (void)core::ttl_put(cache, key, body, kSystemKillsSeconds);
    return body;
}

}  // namespace

std::string system_kills_key(int64_t system) { return fmt::format("zkill:system:{}", system); }

std::string kills_failure_text(std::string_view why) { return fmt::format("Can't read zKillboard right now: {}", why); }

// Cutting to midnight makes the window up to a day longer than 30 days: at 18:00 on 31 March the
// cutoff is 1 March 00:00, not 18:00.
std::string kill_cutoff_text(double now) { return format_unix_date(now - kSystemKillsWindow) + "T00:00:00Z"; }

std::string kill_age_text(std::string_view time, double now) {
    const auto at = domain::parse_esi_datetime(time);
    if (!at) return {};
    // A kill time ahead of our clock gives "0h ago" instead of a negative age.
    const double hours = std::max((now - *at) / 3600, 0.0);
    // The test comes before rounding: 47.8 hours reads "48h ago", while 50 hours is 2.08 days and
    // reads "2 days ago".
    if (hours >= 48) return fmt::format("{:.0f} days ago", hours / 24);
    return fmt::format("{:.0f}h ago", hours);
}

std::string render_kill_group_rows(std::span<const wh::KillGroup> groups, size_t limit, const NameTable& names,
                                   double now) {
    std::string out;
    const std::string site = html_escape(killboard_site());
    // The limit is cut to the size because `first` must not be asked for more elements than the
    // span has.
    for (const wh::KillGroup& g : groups.first(std::min(limit, groups.size())))
        fmt::format_to(std::back_inserter(out),
                       "<tr><td><a href=\"{}/{}/{}/\" target=\"_blank\" rel=\"noopener\">{}</a> <span class=\"muted "
                       "small\">{}</span></td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num "
                       "{}\">{}</td><td>{}</td></tr>",
                       site, g.is_corporation ? "corporation" : "alliance", g.id, html_escape(name_or_id(names, g.id)),
                       g.is_corporation ? "Corp" : "Alliance", g.kills, g.losses,
                       g.structure_losses > 0 ? "warnc" : "",
                       g.structure_losses > 0 ? std::to_string(g.structure_losses) : std::string(),
                       kill_age_text(g.latest, now));
    return out;
}

std::string render_who_lives_here(int64_t system) {
    const auto map = load_universe_map();
    const wh::MapSystem* known = map ? map->system(system) : nullptr;
    // No map, an unknown system and a missing class all end here; a missing class counts as 0.
    if (!known || !(known->wh_class.value_or(0) > 0)) return {};
    const double now = chain_now();

    auto list = system_kill_list(system);
    if (!list)
        return fmt::format("{}</header><div class=\"body\"><p class=\"warnc small\">{}</p></div></section>",
                           kSectionHead, html_escape(kills_failure_text(error_chain_text(list.error()))));
    // These are views into `list`, which must outlive them. A reply that is no array leaves them
    // empty and reads as no kills.
    std::span<const json::value> killmails;
    if (const json::array* a = list->if_array()) killmails = {a->data(), a->size()};

    auto universe = core::universe_db_connect();
    core::TypeLookups types(universe ? &*universe : nullptr);
    const std::vector<wh::KillGroup> groups = wh::killmail_groups(
        killmails, kill_cutoff_text(now), [&](int64_t type_id) { return types.type_is_structure(type_id); });
    const std::optional<std::string> last = wh::latest_killmail_time(killmails);

    std::vector<int64_t> ids;
    // Names are looked up only for the rows shown, so this cut must match the one in
    // render_kill_group_rows; a group left out here would show as its id.
    for (const wh::KillGroup& g : std::span(groups).first(std::min(kKillGroupRows, groups.size()))) ids.push_back(g.id);
    const std::string rows = render_kill_group_rows(groups, kKillGroupRows, linked_names(std::move(ids)), now);
    const std::string age = last ? kill_age_text(*last, now) : std::string();

    std::string body;
    if (!rows.empty())
        body = fmt::format(
            "<p class=\"small\">Last kill here {}.</p><table><thead><tr><th>Group</th><th class=\"num\">Kills</th><th "
            "class=\"num\">Losses</th><th class=\"num\" title=\"Structures they lost here: residents, or an "
            "eviction\">Structures lost</th><th>Last seen</th></tr></thead><tbody>{}</tbody></table>",
            age, rows);
    else
        body = fmt::format("<p class=\"muted small\">No kills here in the last 30 days{}.</p>",
                           age.empty() ? std::string() : fmt::format(" (last one {})", age));
    return fmt::format(
        "{}<span class=\"sub\">zKillboard, last 30 days</span></header><div class=\"scroll body\">{}{}<p class=\"muted "
        "small\">Groups that killed or died here, most active first; losing a structure here counts most. From the "
        "system's latest 200 kills on zKillboard (refreshed hourly). Quiet holes can still be lived in: check D-scan "
        "and structures.</p></div></section>",
        kSectionHead, body, kPanelBreak);
}

}  // namespace vantrel::app
