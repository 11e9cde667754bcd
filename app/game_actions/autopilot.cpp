/*
 * Turns a mode, a location and a pilot id into one ESI waypoint request and a message for the
 * user. The query is built and the characters file read before a pilot is chosen, and the pilot's
 * permission is checked before a client is made for it. Each failed step returns at once with its
 * own text, so the request goes out only when every step before it has succeeded.
 */
#include "app/game_actions/autopilot.hpp"

#include "app/wormhole/live_state.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

std::vector<domain::RoutePilot> waypoint_pilot_candidates(const std::vector<core::Character>& characters,
                                                          const std::set<int64_t>& online) {
    std::vector<domain::RoutePilot> out;
    out.reserve(characters.size());
    for (const auto& c : characters) out.push_back({c.name, online.contains(c.character_id), c.main});
    return out;
}

GameActionOutcome autopilot_waypoint_set(std::string_view mode, int64_t location_id, int64_t who) {
    const auto query = domain::waypoint_query(mode, location_id);
    if (!query) return {query.error().text};
    auto store = core::load_characters();
    if (!store) return {std::string(kNoCharacterFileText)};
    const auto characters = core::list_characters(*store);

    // An id that matches no character isn't an error: the choice then falls to
    // default_route_pilot, which answers with a name. So both branches yield a name, and the
    // search below turns it back into a character.
    std::string name;
    if (const auto asked = std::ranges::find_if(characters, [&](const auto& c) { return c.character_id == who; });
        asked != characters.end())
        name = asked->name;
    else
        name = domain::default_route_pilot(waypoint_pilot_candidates(characters, snapshot_character_locations()));
    const auto pilot = std::ranges::find_if(characters, [&](const auto& c) { return c.name == name; });
    if (pilot == characters.end()) return {std::string(kNoRouteCharacterText)};
    // The third field marks a refusal that granting access can cure. It is checked before a client
    // is made, so a pilot that must log in again costs no request.
    if (pilot->needs_relogin || !core::has_scope(*pilot, kWaypointScope))
        return {fmt::format("{} can set a destination after you grant it on EVE access.", pilot->name), false, true};

    auto client = core::esi_client_for_character(pilot->character_id);
    if (!client) return {pilot_login_unusable_text(pilot->name)};
    // The game may already have taken a request that got no answer: never twice.
    const auto sent = core::esi_post_json_once(*client, kWaypointPath, boost::json::object{},
                                               core::QueryPairs(query->begin(), query->end()));
    if (!sent) {
        if (core::esi_error_is_unreachable(sent.error())) return {std::string(kRouteUnreachableText)};
        return {fmt::format("Couldn't set the route: {}", core::esi_error_text(sent.error()))};
    }
    return {fmt::format("{} in {}'s client.", mode == "destination" ? "Destination set" : "Waypoint added", pilot->name),
            true};
}

GameActionOutcome route_go_task(std::string_view mode, int64_t location_id, int64_t who) {
    return autopilot_waypoint_set(mode.empty() ? "destination" : mode, location_id, who);
}

}  // namespace vantrel::app
