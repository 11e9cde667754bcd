/*
 * Builds the page that tells which of the stored pilots can take level 4 agents, and which agents
 * lie within reach of each. render_agent_finder reads the filters, then goes through the pilots:
 * summary and standings make a roster row, and a pilot who qualifies is also kept as a FinderPilot
 * with a system to measure from. append_agents_section filters the agent list once for all of
 * them, gets the jump distances from their systems in one call, and joins the two through
 * agents_for_pilot. A summary or standings that can't be had become text in that pilot's row, and
 * the other pilots still get theirs.
 */
#include "app/character/agent_finder.hpp"

#include "app/character/character_summary.hpp"
#include "app/character/role_panels.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/screens.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/character_store.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// The limits are written out in this text and not taken from kLevel4Standing or the standing
// rules, so a change to those has to be carried over here by hand.
constexpr std::string_view kFinderHelpHtml =
    "<p class=\"muted small\">Can get is an effective standing of 5.0 or better, with every standing you actually "
    "have strictly above \u22122.0. Under the roster, each pilot who qualifies gets the agents they can take, "
    "measured from where they are. Can fly is separate: mission hulls this pilot can sit. A missing personal "
    "standing does not count as zero. The jumps box is how far from each pilot.</p>";

// The form's choices after read_filters has replaced what it can't use: `division` is either one
// of `divisions` or nothing, so later code need not check it again.
struct Filters {
    int32_t radius = kDefaultJumpRadius;
    FinderSecurity security = FinderSecurity::High;
    std::vector<std::string> divisions;   // offered, "Security" always among them
    std::optional<std::string> division;  // nothing for all
};

// Input it doesn't know falls back instead of failing: a security other than "low" or "all" means
// High, and a division not on offer means Security. Only the word "all" lifts the division filter.
Filters read_filters(const QueryMap& query) {
    Filters f;
    if (auto it = query.find("jumps"); it != query.end())
        if (auto r = parse_jump_radius(it->second)) f.radius = *r;
    const std::string security = query_text(query, "security");
    f.security = security == "low" ? FinderSecurity::Low : security == "all" ? FinderSecurity::All : FinderSecurity::High;
    f.divisions = core::agent_divisions();
    // Security is the fallback below, so it has to be on offer even when the agent data names no
    // divisions; otherwise the select would have no option to mark as chosen.
    if (std::find(f.divisions.begin(), f.divisions.end(), "Security") == f.divisions.end())
        f.divisions.insert(f.divisions.begin(), "Security");
    const std::string asked = query_text(query, "division");
    if (asked != "all")
        f.division = std::find(f.divisions.begin(), f.divisions.end(), asked) != f.divisions.end() ? asked : "Security";
    return f;
}

// An id from the query counts only if it belongs to a stored pilot; after that comes the first
// pilot marked main, then the first in the list, and 0 when there are none. The result only fills
// the form's hidden field, so the choice survives a change of filters; the roster shows the pilots
// whichever is chosen.
int64_t chosen_pilot(const QueryMap& query, const std::vector<core::Character>& pilots) {
    if (auto asked = query_int(query, "char"))
        for (const auto& p : pilots)
            if (p.character_id == *asked) return *asked;
    for (const auto& p : pilots)
        if (p.main) return p.character_id;
    return pilots.empty() ? 0 : pilots.front().character_id;
}

// A failure to get the client or the reply comes back as text in `error`, with the maps left
// empty. Look at `error` first, because empty maps alone can also mean a pilot without standings.
PilotStandings read_standings(int64_t character_id) {
    PilotStandings out;
    auto client = core::esi_client_for_character(character_id);
    if (!client) {
        out.error = core::esi_error_text(client.error());
        return out;
    }
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/standings", character_id));
    if (!reply) {
        out.error = core::esi_error_text(reply.error());
        return out;
    }
    return standings_from_json(*reply);
}

// A skill that the summary doesn't list counts as level 0. The name has to match exactly.
int32_t skill_level(const CharacterSummary& s, std::string_view name) {
    for (const auto& line : s.skills)
        if (line.name == name) return line.level;
    return 0;
}

// `criminal` is set on every call, to false for an unknown owner, so nothing is left over from an
// earlier one. An owner without an entry is shown by its id.
std::string owner_name(const AgentOwners& owners, int64_t id, bool& criminal) {
    auto it = owners.find(id);
    criminal = it != owners.end() && it->second.pirate;
    return it != owners.end() ? it->second.name : std::to_string(id);
}

// Joins corporation and faction standings into the one list that domain::effective_standing judges
// for the roster. Standings with single agents are left out here; they count only in
// agent_standings_for, where the agent in question is known.
std::vector<domain::StandingEntry> standing_entries(const PilotStandings& st, const AgentOwners& corps,
                                                    const AgentOwners& factions) {
    std::vector<domain::StandingEntry> out;
    for (const auto* group : {&st.corporations, &st.factions}) {
        // Both maps have the same type, so the address tells which name table goes with the group.
        const AgentOwners& owners = group == &st.corporations ? corps : factions;
        for (const auto& [id, standing] : *group) {
            domain::StandingEntry e{{}, standing, false};
            e.name = owner_name(owners, id, e.criminal);
            out.push_back(std::move(e));
        }
    }
    return out;
}

// ESI's station record names the system `system_id`; `solar_system_id` is read
// when it alone is there.
int64_t station_record_system(const json::value& record) {
    if (int64_t id = json_i64_or_zero(record, "system_id"); id > 0) return id;
    return json_i64_or_zero(record, "solar_system_id");
}

// Picks the system a pilot's jumps are counted from, with the word origin_label explains. An
// online pilot is placed by a tracker sighting younger than kTrackerFreshSeconds, else by the
// summary's location. An offline pilot, or an online one with neither, is placed by the home
// station. A system of 0 means no known place, and append_agents_section relies on that value.
std::pair<std::string, int64_t> pilot_origin(const CharacterSummary& s, int64_t character_id,
                                             const CharacterLocation& where) {
    if (s.online) {
        const double now = std::max(0.0, page_now());
        if (auto seen = where ? where(character_id) : std::nullopt;
            seen && seen->system_id > 0 && now - seen->seen_at < kTrackerFreshSeconds)
            return {"tracker", seen->system_id};
        if (s.solar_system_id > 0) return {"location", s.solar_system_id};
    }
    const int64_t home = s.home_location_id;
    if (home <= 0) return {"", 0};
    if (auto system = agent_station_system(home)) return {"home", *system};
    // The agent data, asked first, knows only stations it has agents for. ESI is asked about the
    // rest, but only for ids in the NPC station range: a player-owned structure has no record
    // under this path, so it ends here without a request.
    if (home < kFirstNpcStation || home > kLastNpcStation) return {"", 0};
    auto client = core::esi_client_public();
    if (!client) return {"", 0};
    auto record = core::static_fetch(core::open_static_cache(), *client, fmt::format("/universe/stations/{}", home));
    if (!record) return {"", 0};
    if (int64_t system = station_record_system(*record); system >= 1) return {"home", system};
    return {"", 0};
}

// Names whoever's standing decided the verdict, with the corporation for any source that is
// neither agent nor faction. A best standing of 5.26 reads as the name and "5.3", or as "5.3"
// alone when the name is empty.
std::string standing_text(const AgentMatch& m) {
    const auto& v = m.verdict;
    const std::string& source = v.source == "agent"     ? m.agent.name
                                : v.source == "faction" ? m.agent.faction_name
                                                        : m.agent.corp_name;
    return source.empty() ? fmt::format("{:.1f}", v.best_standing) : fmt::format("{} {:.1f}", source, v.best_standing);
}

std::string_view origin_label(std::string_view origin) {
    if (origin == "home") return "measured from their home station";
    if (origin == "tracker") return "measured from the tracker";
    if (origin == "location") return "measured from where they are";
    return "";
}

std::string_view security_label(FinderSecurity s) {
    switch (s) {
        case FinderSecurity::High: return "high-sec";
        case FinderSecurity::Low: return "low-sec";
        case FinderSecurity::All: return "any security";
    }
    return "";
}

// By jumps, then system name, then agent name; equal keys keep their order. The
// matches are sorted by index, as moving whole rows about costs more than the rest.
std::vector<AgentMatch> nearest_first(std::vector<AgentMatch> matches) {
    // `order` holds positions in `matches`: rows at 3, 1 and 2 jumps end up as the order 1, 2, 0.
    std::vector<uint32_t> order(matches.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const AgentMatch &a = matches[x], &b = matches[y];
        if (a.jumps != b.jumps) return a.jumps < b.jumps;
        if (int c = a.agent.system_name.compare(b.agent.system_name); c != 0) return c < 0;
        return a.agent.name < b.agent.name;
    });
    std::vector<AgentMatch> out;
    out.reserve(matches.size());
    // Moving has to wait until the sort is done, as its comparisons read the rows. Each position
    // stands in `order` once, so no row is moved from twice.
    for (uint32_t k : order) out.push_back(std::move(matches[k]));
    return out;
}

// Appends to `out`: with every pilot's rows the section runs to megabytes, so it
// is written once, in place.
void append_agents_section(std::string& out, const std::vector<FinderPilot>& finders, const Filters& f) {
    // Level, type, division and security are the same question for each pilot, so they are settled
    // once here; only distance and standing are left to judge per pilot.
    const std::vector<AgentRow> rows = filter_finder_agents(core::agents_list(), f.division, f.security);
    std::vector<int64_t> origins;
    // Pilots in the same system repeat it here, and a pilot without a known place adds a 0. The
    // distances are looked up by system and not by position, so neither disturbs the loop below.
    for (const auto& p : finders) origins.push_back(p.origin_system);
    const auto distances = distances_from_systems(origins, f.radius);

    // matches[i] belongs to finders[i]. A pilot without an origin keeps an empty list, so the two
    // stay in step when the rows are written.
    std::vector<std::vector<AgentMatch>> matches(finders.size());
    std::vector<int64_t> stations;
    size_t rows_total = 0;
    for (size_t i = 0; i < finders.size(); ++i) {
        if (finders[i].origin_system < 1) continue;
        auto it = distances.find(finders[i].origin_system);
        // A system without distances is passed on as a null map. agent_standings_for answers that
        // with no match, so the pilot gets the message about no agents in the radius.
        matches[i] = nearest_first(
            agents_for_pilot(rows, finders[i], it == distances.end() ? nullptr : &it->second, f.radius));
        for (const auto& m : matches[i]) stations.push_back(m.agent.station_id);
        rows_total += matches[i].size();
    }
    // Many rows can share a station. unique drops only equal neighbours, so the sort has to come
    // first: 3, 1, 3 becomes 1, 3, and each name is asked for once.
    std::sort(stations.begin(), stations.end());
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
    // Stays empty when there is no public client; the rows then show the station's id in place of
    // its name.
    NameTable station_names;
    if (!stations.empty())
        if (auto client = core::esi_client_public()) station_names = resolve_type_names(*client, stations);

    // An estimate of 640 bytes a row and 512 a pilot, so that the text seldom has to be moved
    // while it grows. Ten pilots with 200 rows each reserve 2000 * 640 + 10 * 512 = 1285120 bytes.
    // Too low a guess costs time, not correctness.
    out.reserve(out.size() + rows_total * 640 + finders.size() * 512);
    fmt::format_to(
        std::back_inserter(out),
        "<p>Agents each pilot can take, within {} jumps, {}, {}. A pilot is listed here once they qualify.</p>",
        f.radius, security_label(f.security), f.division ? *f.division : "every division");
    for (size_t i = 0; i < finders.size(); ++i) {
        const FinderPilot& p = finders[i];
        std::string system_label;
        // A system without a known name is shown by its number; without an origin the label stays
        // empty and the heading is the pilot's name alone.
        if (p.origin_system != 0) {
            auto sys = system_name_security(p.origin_system);
            system_label = sys ? fmt::format("{} ({:.1f})", sys->name, sys->security) : std::to_string(p.origin_system);
        }
        fmt::format_to(std::back_inserter(out), "<p class=\"agent-pilot\" id=\"agents-{}\"><b>{}</b>{}</p>", p.character_id,
                           html_escape(p.name),
                           system_label.empty() ? std::string()
                                                : fmt::format(" <span class=\"muted\">{}, {}</span>",
                                                              html_escape(system_label), origin_label(p.origin)));
        // No place to measure from and no agent in reach get different messages. Both leave before
        // the table's head is written, so no table is left open.
        if (p.origin_system == 0) {
            out += kNoOriginHtml;
            continue;
        }
        if (matches[i].empty()) {
            out += kNoAgentsInRadiusHtml;
            continue;
        }
        out += "<table><thead><tr><th>System</th><th class=\"num\">Sec</th><th class=\"num\">Jumps</th>"
               "<th>Station</th><th>Agent</th><th>Corporation</th><th>Faction</th><th>Standing</th><th></th></tr>"
               "</thead><tbody>";
        for (const auto& m : matches[i]) {
            const AgentRow& a = m.agent;
            auto name = station_names.find(a.station_id);
            const std::string station = name != station_names.end() ? name->second : std::to_string(a.station_id);
            // The button sends the station's id, not the agent's, because a destination is a
            // place. The names are escaped as they go in.
            fmt::format_to(
                std::back_inserter(out),
                "<tr><td>{}</td><td class=\"num\">{:.1f}</td><td class=\"num\">{}</td><td>{}</td><td>{}</td>"
                "<td>{}</td><td>{}</td><td class=\"good\">{}</td><td class=\"acts\"><form method=\"post\" "
                "action=\"/bookmarks/go\" class=\"inline\"><input type=\"hidden\" name=\"location_id\" value=\"{}\">"
                "<input type=\"hidden\" name=\"mode\" value=\"destination\"><button class=\"btn sm\">Set "
                "destination</button></form></td></tr>",
                html_escape(a.system_name), a.security, m.jumps, html_escape(station), html_escape(a.name),
                html_escape(a.corp_name), html_escape(a.faction_name), html_escape(standing_text(m)), a.station_id);
        }
        out += "</tbody></table>";
    }
}

}  // namespace

// The comparison uses the unescaped value, so a division with an ampersand in its name can still
// be marked as chosen; escaping happens only on output.
std::string select_option_html(std::string_view value, std::string_view label, std::string_view chosen) {
    return fmt::format("<option value=\"{}\"{}>{}</option>", html_escape(value), value == chosen ? " selected" : "",
                       html_escape(label));
}

// A reply that isn't a list gives empty maps and no error. Entries without a textual from_type, or
// with a type not named below, are dropped. A standing that is missing or can't be read counts as
// 0.0, and of two entries with the same type and id the later one stays.
PilotStandings standings_from_json(const json::value& reply) {
    PilotStandings out;
    const json::array* list = reply.if_array();
    if (!list) return out;
    for (const auto& e : *list) {
        const json::value* type = json_member(e, "from_type");
        if (!type || !type->is_string()) continue;
        const int64_t id = json_i64_or_zero(e, "from_id");
        const json::value* s = json_member(e, "standing");
        const double standing = s ? json_opt_f64(*s).value_or(0.0) : 0.0;
        const std::string_view kind = type->get_string();
        if (kind == "agent") out.agents.insert_or_assign(id, standing);
        else if (kind == "faction") out.factions.insert_or_assign(id, standing);
        else if (kind == "npc_corp" || kind == "corporation") out.corporations.insert_or_assign(id, standing);
    }
    return out;
}

std::vector<AgentRow> filter_finder_agents(std::span<const AgentRow> rows, const std::optional<std::string>& division,
                                           FinderSecurity security) {
    std::vector<AgentRow> out;
    for (const auto& a : rows) {
        // These three conditions are fixed and not on the form: the page is only about level 4
        // agents of the basic type, and agents flagged as locators are left out.
        if (a.level != 4 || a.agent_type != "BasicAgent" || a.locator) continue;
        if (division && a.division != *division) continue;
        // The game, and the route graph, call high-sec what rounds to 0.5.
        const bool high = a.security >= kHighSecFloor;
        if (security == FinderSecurity::High && !high) continue;
        // Low is what lies between: 0.3 passes, while a system at 0.0 or below is neither High nor
        // Low and shows only under All.
        if (security == FinderSecurity::Low && (high || !(a.security > 0.0))) continue;
        out.push_back(a);
    }
    return out;
}

// Judges one agent for one pilot and gives nothing for whatever speaks against it. Distance is
// checked before standing, so the standing rules run only for agents in reach. The radius is
// inclusive: with 10, an agent 10 jumps away passes and one at 11 falls out. A system missing from
// the map, or with a negative distance, counts as out of reach.
std::optional<AgentMatch> agent_standings_for(const AgentRow& row, const FinderPilot& pilot, const JumpMap* distances,
                                              int32_t radius) {
    if (!distances || distances->empty()) return std::nullopt;
    auto at = distances->find(row.system_id);
    if (at == distances->end() || at->second < 0 || at->second > radius) return std::nullopt;
    // An absent standing stays absent and doesn't become 0.0, so the verdict can tell a pilot the
    // owner has no standing for from one whose standing is zero.
    auto standing = [](const std::map<int64_t, double>& m, int64_t id) -> std::optional<double> {
        auto it = m.find(id);
        return it == m.end() ? std::nullopt : std::optional<double>(it->second);
    };
    const auto& st = pilot.standings;
    auto verdict = domain::agent_standing_verdict(standing(st.agents, row.id), standing(st.corporations, row.corp_id),
                                                  standing(st.factions, row.faction_id), row.pirate, pilot.skills,
                                                  kLevel4Standing);
    if (!verdict || !verdict->eligible) return std::nullopt;
    return AgentMatch{row, at->second, std::move(*verdict)};
}

// Keeps the order of `rows`; sorting by distance is left to nearest_first.
std::vector<AgentMatch> agents_for_pilot(std::span<const AgentRow> rows, const FinderPilot& pilot,
                                         const JumpMap* distances, int32_t radius) {
    std::vector<AgentMatch> out;
    for (const auto& row : rows)
        if (auto m = agent_standings_for(row, pilot, distances, radius)) out.push_back(std::move(*m));
    return out;
}

// Only a characters file that can't be loaded replaces the whole page. `where` may be an empty
// function: pilot_origin then goes on without the tracker.
std::string render_agent_finder(const QueryMap& query, const CharacterLocation& where) {
    const Filters f = read_filters(query);
    auto store = core::load_characters();
    if (!store) return std::string(kNoCharacterFileHtml);
    const std::vector<core::Character> pilots = core::list_characters(*store);
    const int64_t chosen = chosen_pilot(query, pilots);
    const auto [corps, factions] = agent_corps_and_factions();

    std::string roster;
    std::vector<FinderPilot> finders;
    for (const auto& pilot : pilots) {
        auto summary = character_summary_cached(pilot.character_id);
        // Without a summary there are no skills to judge by, so the error takes the four remaining
        // columns and the pilot is left out of the agents section.
        if (!summary) {
            roster += fmt::format("<tr><td>{}</td><td colspan=\"4\">{}</td></tr>", html_escape(pilot.name),
                                  html_escape(summary.error().text));
            continue;
        }
        const MissionHullRows hulls = mission_hull_rows(*summary);
        PilotStandings standings = read_standings(pilot.character_id);
        const domain::StandingSkills skills{skill_level(*summary, "Connections"), skill_level(*summary, "Diplomacy"),
                                            skill_level(*summary, "Criminal Connections")};
        std::string can_get, best, how_close;
        // Standings that couldn't be read must not look like a "No": the row shows a dash and the
        // error, and the pilot gets no agents.
        if (!standings.error.empty()) {
            can_get = "\u2014";
            best = standings.error;
        } else {
            const auto entries = standing_entries(standings, corps, factions);
            // agent_standings_for applies the same kLevel4Standing. If the two limits differed,
            // the roster could promise agents that the table below then refuses.
            const domain::StandingRoute route = domain::effective_standing(entries, skills, kLevel4Standing);
            best = route.name.empty() ? "\u2014" : fmt::format("{} {:.1f}", route.name, route.effective);
            can_get = route.ok ? "Yes" : "No";
            how_close = route.text;
        }
        const bool yes = can_get == "Yes";
        if (yes) {
            auto [origin, system] = pilot_origin(*summary, pilot.character_id, where);
            // The place is looked up only for pilots who qualify, since that may take a request to
            // ESI. `standings` is moved away here, so nothing after this may read it.
            finders.push_back({pilot.name, std::move(origin), std::move(standings), pilot.character_id, system, skills});
        }
        // The link points to the heading that append_agents_section writes for each pilot in
        // `finders`, so both must build the same "agents-" id.
        roster += fmt::format(
            "<tr><td>{}</td><td class=\"{}\">{}</td><td>{}</td><td>{}</td><td class=\"num\">{} of {}</td></tr>",
            yes ? fmt::format("<a href=\"#agents-{}\">{}</a>", pilot.character_id, html_escape(pilot.name))
                : html_escape(pilot.name),
            yes ? "good" : "", can_get, html_escape(best), html_escape(how_close), hulls.can_fly, hulls.judged);
    }

    std::string division_options;
    // With no division chosen, "all" stands in for it, so the last option, added after the loop,
    // is the one marked.
    for (const auto& d : f.divisions) division_options += select_option_html(d, d, f.division.value_or("all"));
    division_options += select_option_html("all", "All", f.division.value_or("all"));
    const std::string_view chosen_security = f.security == FinderSecurity::Low   ? "low"
                                             : f.security == FinderSecurity::All ? "all"
                                                                                 : "high";
    const std::string security_options = select_option_html("high", "High", chosen_security) +
                                         select_option_html("low", "Low", chosen_security) +
                                         select_option_html("all", "All", chosen_security);
    const auto count = core::agents_count();
    // An unreadable count and a count of 0 both bring the notice, which tells a page without agent
    // data from one where nobody qualifies.
    const std::string_view notice = count && *count > 0 ? std::string_view() : kStarMapNoticeHtml;
    std::string body = fmt::format(
        "<section class=\"panel fill\">\n"
        "        <header class=\"filters\">\n"
        "          <h2>Level 4 agents</h2>\n"
        "          <form method=\"get\" action=\"/agents\" autocomplete=\"off\">\n"
        "            <input type=\"hidden\" name=\"char\" value=\"{}\">\n"
        "            <label>Jumps <input name=\"jumps\" type=\"number\" min=\"0\" max=\"30\" value=\"{}\" "
        "autocomplete=\"off\" onchange=\"this.form.requestSubmit()\"></label>\n"
        "            <label>Security <select name=\"security\" onchange=\"this.form.requestSubmit()\">{}</select>"
        "</label>\n"
        "            <label>Division <select name=\"division\" onchange=\"this.form.requestSubmit()\">{}</select>"
        "</label>\n"
        "            <button class=\"btn sm\" type=\"submit\">Show</button>\n"
        "          </form>\n"
        "        </header>\n"
        "        <div class=\"scroll\">\n"
        "        {}\n"
        "        {}\n"
        "        <table><thead><tr><th>Pilot</th><th>Can get</th><th>Best standing</th><th>How close</th>"
        "<th class=\"num\">Can fly</th></tr></thead><tbody>{}</tbody></table>\n"
        "        ",
        chosen, f.radius, security_options, division_options, notice, kFinderHelpHtml, roster);
    // Both branches add to the scroll area opened above and must close their own tags, because the
    // next line closes that area and the section.
    if (finders.empty()) body += kNoFinderPilotHtml;
    else append_agents_section(body, finders, f);
    body += "\n        </div></section>";
    return body;
}

}  // namespace vantrel::app
