/*
 * Works out how to leave a system through its wormhole chain and renders the answer: the "Out"
 * line with the next hole to take, and the table of routes to the trade hubs. panel_way_out finds
 * the chain and the way, and render_out_line turns its first hop into the bookmark, time, mass and
 * link buttons. The pilot's ship and the jump masses are handed in by the caller, and both outputs
 * judge with them whether a hole can take the ship. Unknown values, such as a mass of 0, lead to
 * silence, not to a verdict.
 */
#include "app/wormhole/panel_way_out.hpp"

#include "app/pagekit/format.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/map_fragments.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/trade_hubs.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

// A mass in kg as the panel writes it: whole millions with separators, "1,200M".
std::string millions(double kg) { return format_decimal(kg / 1e6, 0) + "M"; }

// The key is the pair in the link's own stored order, `a` before `b`; the reversed pair would find
// nothing. Null means no record for this hole.
const wh::LinkMass* mass_record(const wh::LinkMasses& masses, const wh::Link& link) {
    auto it = masses.find({link.a, link.b});
    return it == masses.end() ? nullptr : &it->second;
}

std::string hole_badges(const wh::Link& link) {
    std::string out;
    // Critical hides reduced, since it is the worse of the two. The collapse note is a separate
    // matter and can stand beside either.
    if (link.critical) out += " <span class=\"badge bad\">critical</span>";
    else if (link.reduced) out += " <span class=\"badge warn\">reduced</span>";
    if (link.note == wh::kProbablyCollapsedNote) out += " <span class=\"badge bad\">probably collapsed</span>";
    return out;
}

// The buttons that record the hole's Show Info state; the pressed one is solid.
std::string_view mass_buttons(const wh::Link& link) {
    if (link.critical)
        return "<button class=\"mini\" name=\"action\" value=\"crit\" title=\"Show Info: critically disrupted\">Crit</button>"
               "<button class=\"mini ghost\" name=\"action\" value=\"reduced\">Reduced</button>"
               "<button class=\"mini ghost\" name=\"action\" value=\"fresh\">Fresh</button>";
    if (link.reduced)
        return "<button class=\"mini ghost\" name=\"action\" value=\"crit\">Crit</button>"
               "<button class=\"mini\" name=\"action\" value=\"reduced\" title=\"Show Info: stability reduced\">Reduced</button>"
               "<button class=\"mini ghost\" name=\"action\" value=\"fresh\">Fresh</button>";
    // Without a recorded state there is nothing to take back, so "Fresh" is offered only in the
    // two cases above.
    return "<button class=\"mini ghost\" name=\"action\" value=\"crit\" title=\"Show Info: critically disrupted\">Crit</button>"
           "<button class=\"mini ghost\" name=\"action\" value=\"reduced\" title=\"Show Info: stability reduced\">Reduced</button>";
}

std::string link_form(const wh::Link& link, int64_t system) {
    // Only a link of the unconfirmed kind gets this button.
    const std::string_view confirm = link.kind == wh::kUnconfirmedKind
                                         ? "<button class=\"mini ghost\" name=\"action\" value=\"confirm\">Confirm</button>"
                                         : "";
    // All the buttons share one form and the name `action`. A browser sends only the pressed one,
    // so its value tells what to do with the link named by `a` and `b`.
    return fmt::format(
        "<form method=\"post\" action=\"/map/link\"><input type=\"hidden\" name=\"a\" value=\"{}\"><input type=\"hidden\" "
        "name=\"b\" value=\"{}\"><input type=\"hidden\" name=\"system\" value=\"{}\">{}<button class=\"mini ghost\" "
        "name=\"action\" value=\"eol\">EOL</button>{}<button class=\"mini ghost\" name=\"action\" value=\"delete\" "
        "data-confirm=\"Delete this link?\">Delete</button></form>",
        link.a, link.b, system, confirm, mass_buttons(link));
}

std::string out_line(int64_t system, const wh::WayHop& hop, std::span<const wh::Link> links, double now,
                     const wh::UniverseMap& map, const std::optional<PanelShip>& ship, const wh::LinkMasses& masses) {
    // These stand when no link joins the hop's two systems: the line still names the hole, with a
    // dash for the time and without badges, mass or buttons.
    HoleTime time{"—", ""};
    std::string badges, mass, fit, form;
    if (const wh::Link* link = link_joining(links, hop.from, hop.to)) {
        time = hole_time_left(*link, now);
        badges = hole_badges(*link);
        const wh::LinkMass* record = mass_record(masses, *link);
        mass = hole_mass_text(record);
        fit = hole_fit_badge(record, ship);
        form = link_form(*link, system);
    }
    return fmt::format(
        "<p class=\"home\">Out <button type=\"button\" class=\"mini\" data-copy=\"{0}\" title=\"Copy this onto the hole "
        "to {1}\">{0}</button> <span class=\"muted\">hole to {1}</span> <span class=\"{2}\">{3}</span>{4}{5}{6} "
        "{7}</p><p class=\"muted small\">Copy that name onto the hole to {1}. Warp to the * bookmark and jump. The "
        "number is how many jumps are left.</p>",
        html_escape(hop.bookmark), html_escape(system_name_or_id(&map, hop.to)), time.css, time.text, badges, mass,
        fit, form);
}

}  // namespace

std::optional<PanelShip> ship_in_system(int64_t system) {
    // Type and name are copied out, so the guard on the live state ends with the block below and
    // isn't held during the type lookup, which may go to the network.
    std::vector<std::pair<int64_t, std::string>> aboard;   // (ship type, pilot)
    {
        LiveStateGuard live;
        if (const LiveState* state = live.get())
            for (const auto& [id, pilot] : state->pilots)
                if (pilot.location && pilot.location->system_id == system && pilot.location->ship_type_id != 0)
                    aboard.emplace_back(pilot.location->ship_type_id, pilot.name);
    }
    // Pilots in a real ship come before those in a capsule, then by name. With Ann in a capsule
    // and Bob in a frigate, Bob is chosen; with both in capsules, Ann. When just one is in a
    // capsule, returning `y_pod` puts the other first.
    const auto first = std::ranges::min_element(aboard, [](const auto& x, const auto& y) {
        const bool x_pod = x.first == kCapsuleTypeId, y_pod = y.first == kCapsuleTypeId;
        if (x_pod != y_pod) return y_pod;
        return x.second < y.second;
    });
    if (first == aboard.end()) return std::nullopt;

    auto client = core::esi_client_public();
    // Without a client, a type or a name there is no ship to speak of, and the callers leave out
    // the fit test.
    if (!client) return std::nullopt;
    auto type = core::static_fetch(core::open_static_cache(), *client, fmt::format("/universe/types/{}", first->first));
    if (!type) return std::nullopt;
    const boost::json::value* name = json_member(*type, "name");
    if (!name || !name->is_string()) return std::nullopt;
    // A missing mass becomes 0, which hole_fit_badge and render_hub_routes take as unknown.
    const boost::json::value* mass = json_member(*type, "mass");
    return PanelShip{std::move(first->second), std::string(name->get_string()),
                     mass ? json_opt_f64(*mass).value_or(0) : 0};
}

std::vector<wh::HubDestination> panel_hubs() {
    std::vector<wh::HubDestination> out;
    out.reserve(domain::kTradeHubs.size());
    for (const domain::TradeHub& hub : domain::kTradeHubs) {
        const std::string_view station = hub.station_name;
        // The hub is called by the first word of its station's name: a station "Jita IV - Moon 4"
        // gives "Jita". A name without a space is kept whole, because `substr` takes everything
        // when nothing is found.
        out.push_back({std::string(station.substr(0, station.find_first_of(" \t\n\v\f\r"))), hub.system_id,
                       hub.station_id});
    }
    return out;
}

PanelWayOut panel_way_out(int64_t system, std::span<const wh::Link> links, double now, const wh::UniverseMap& map) {
    PanelWayOut out;
    out.chain = wh::chain_containing(wh::build_chains(links, now, {}), system);
    // The way is sought only inside a chain that holds the system, so a result with a way has a
    // chain too. render_out_line tells apart no chain, a chain without a way, and a way with or
    // without hops.
    if (out.chain) out.way = wh::way_out(*out.chain, system, map);
    return out;
}

const wh::Link* link_joining(std::span<const wh::Link> links, int64_t x, int64_t y) {
    // Direction doesn't matter, and the first match wins. The pointer leads into `links`, so the
    // result is good only as long as the caller keeps them.
    for (const wh::Link& link : links)
        if ((link.a == x && link.b == y) || (link.a == y && link.b == x)) return &link;
    return nullptr;
}

HoleTime hole_time_left(const wh::Link& link, double now) {
    const double hours = (wh::link_expiry(link) - now) / 3600;
    HoleTime out;
    // From 10 hours on whole hours are enough: 12.4 reads "12h", while 3.25 keeps a decimal. A
    // link past its expiry reads "0h", not a negative time.
    if (hours >= 10) out.text = fmt::format("{:.0f}h", hours);
    else if (hours > 0) out.text = fmt::format("{:.1f}h", hours);
    else out.text = "0h";
    // The colour stands for the whole risk, not only the time: a critical hole with 16 hours left
    // is still "bad", and a reduced one "warn". By time alone, under 1 hour is "bad" and under 4
    // is "warn". The worse case has to be tested first.
    if (link.critical || link.note == wh::kProbablyCollapsedNote || hours < 1) out.css = "bad";
    else if (link.eol_at || link.reduced || hours < 4) out.css = "warn";
    return out;
}

std::string hole_mass_text(const wh::LinkMass* record) {
    // A hole without recorded jumps shows no mass at all, even when its total is known.
    if (!record || record->jumps == 0) return {};
    const bool has_total = record->total && *record->total > 0;
    // Jumps without any mass, and no total either, leave only the count to show. With a total the
    // text goes on, and a used mass of 0 is then written as "0M".
    if (record->used <= 0 && !has_total)
        return fmt::format(" <span class=\"muted\" title=\"Hull mass isn't loaded yet\">{} jump(s)</span>",
                           record->jumps);
    const std::string used = millions(record->used);
    if (!has_total)
        return fmt::format(
            " <span class=\"muted\" title=\"{} jump(s). Type the hole's code to see its total mass\">{} kg</span>",
            record->jumps, used);
    const double total = *record->total;
    std::string css;
    // Measured against the nominal total: of 2,000M, 1,000M used is half and gives "warn", 1,900M
    // is 95% and gives "bad". Below half there is no badge.
    if (record->used >= 0.9 * total) css = " class=\"badge bad\"";
    else if (record->used >= 0.5 * total) css = " class=\"badge warn\"";
    return fmt::format(
        " <span{} title=\"{} jump(s) by your ships, hull mass only. Holes vary by 10%. Max ship: {} kg.\">{} / {} "
        "kg</span>",
        css, record->jumps, record->jump_max ? millions(*record->jump_max) : "—", used, millions(total));
}

std::string hole_fit_badge(const wh::LinkMass* record, const std::optional<PanelShip>& ship) {
    if (!ship || !record || !record->jump_max) return {};
    const double limit = *record->jump_max;
    // A limit or ship mass of 0 is an unknown, and comparing it would give a false "fits" or "is
    // over".
    if (limit <= 0 || ship->mass <= 0) return {};
    // A ship exactly at the limit fits: with a limit of 62M a 62M hull passes and a 63M one
    // doesn't.
    if (limit >= ship->mass)
        return fmt::format(" <span class=\"badge good\">{}'s {} fits</span>", html_escape(ship->pilot),
                           html_escape(ship->ship));
    return fmt::format(" <span class=\"badge bad\">{}'s {} is over this hole (max {})</span>", html_escape(ship->pilot),
                       html_escape(ship->ship), millions(limit));
}

std::string render_out_line(int64_t system, const PanelWayOut& way, std::span<const wh::Link> links, double now,
                            const wh::UniverseMap& map, const std::optional<PanelShip>& ship,
                            const wh::LinkMasses& masses) {
    // With a way at hand, only its first hop matters here: the panel is drawn for one system, and
    // the next one has its own first hop. A way without hops gives no line.
    if (way.chain && way.way) {
        if (way.way->hops.empty()) return {};
        return out_line(system, way.way->hops.front(), links, now, map, ship, masses);
    }
    // Only a known-space system can be the exit: a chain with none keeps its
    // old root, which may well be a wormhole system.
    if (!way.chain || !wh::is_known_space(map, system)) return {};
    // The exit of its own chain: the tree from the best exit starts here.
    for (const wh::TreeEntry& entry : wh::chain_tree(wh::reroot_at_exit(*way.chain, map)))
        if (entry.system == system) return entry.via ? std::string() : std::string(kThisIsKspaceText);
    // The tree doesn't hold this system, so there is nothing to say. Inside the loop only the
    // root, the entry without a `via`, gets the text that this is the exit.
    return {};
}

std::string render_hub_routes(int64_t system, std::span<const wh::Link> links, double now, const wh::UniverseMap& map,
                              const std::optional<PanelShip>& ship, const wh::LinkMasses& masses) {
    const wh::Chain chain = wh::chain_from(system, links, now);
    // Two different failures get two texts: here the chain has no known-space system at all,
    // further down it has one but no hub can be reached from it.
    if (std::ranges::none_of(chain.systems,
                             [&](const wh::ChainSystem& s) { return wh::is_known_space(map, s.system); }))
        return std::string(kNoKspaceExitText);

    // Only holes with a known jump limit go in, under the same pair as in `masses`. One left out
    // has no limit to test the ship against.
    wh::JumpLimits limits;
    for (const auto& [pair, record] : masses)
        if (record.jump_max) limits.emplace(pair, *record.jump_max);
    // Without a ship, or with its mass unknown, the routes are sought with the fit test off, and
    // the 0 passed as mass is then only a filler.
    const bool fit_test = ship && ship->mass > 0;
    const std::vector<wh::Route> routes =
        wh::hub_routes(chain, system, map, panel_hubs(), fit_test, fit_test ? ship->mass : 0, limits);
    if (routes.empty()) return std::string(kNoHubRouteText);

    std::string rows;
    for (const wh::Route& r : routes) {
        // A route without holes starts in this system itself, so there is no exit to name and the
        // cell says "here".
        const std::string via = r.holes > 0 ? html_escape(system_name_or_id(&map, r.exit)) : std::string("here");
        const std::string warning =
            r.warning.empty() ? std::string() : fmt::format("<span class=\"muted\">{}</span> ", html_escape(r.warning));
        // The destination is the hub's station when it has an id, else its system; both go out
        // under the one field `location_id`.
        fmt::format_to(std::back_inserter(rows),
                       "<tr><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td>{}<form "
                       "method=\"post\" action=\"/bookmarks/go\" class=\"inline\"><input type=\"hidden\" "
                       "name=\"location_id\" value=\"{}\"><input type=\"hidden\" name=\"mode\" "
                       "value=\"destination\"><button class=\"btn sm\">Set destination</button></form></td></tr>",
                       html_escape(r.name), via, r.holes, r.gates, warning, r.station > 0 ? r.station : r.system);
    }
    return fmt::format(
        "<table class=\"routes\"><thead><tr><th>To</th><th>Via</th><th class=\"num\">Holes</th><th "
        "class=\"num\">Gates</th><th></th></tr></thead><tbody>{}</tbody></table><p class=\"muted small\">A clean path "
        "skips end of life, critical, collapsed, and a hole the ship in this system cannot take. Jump the chain "
        "yourself. Set destination is the main character's client, so the gates are ready after you come out.</p>",
        rows);
}

}  // namespace vantrel::app
