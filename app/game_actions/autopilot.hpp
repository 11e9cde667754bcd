// Setting a pilot's autopilot destination, or adding a waypoint at the end of
// its route, through ESI. The Places screen and every "Set destination" button
// post to /bookmarks/go, which runs autopilot_waypoint_set as a blocking task.
#pragma once
#include "app/market/market_window.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/game_actions/route_pilot.hpp"

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kWaypointScope = "esi-ui.write_waypoint.v1";
inline constexpr std::string_view kWaypointPath = "/ui/autopilot/waypoint";
inline constexpr std::string_view kNoRouteCharacterText = "No character to set the route on.";
inline constexpr std::string_view kRouteUnreachableText =
    "EVE didn't answer. Check the route in game before trying again.";
inline constexpr std::string_view kRouteFailedText = "Couldn't set the route.";

// One route candidate per character, in the given order; online when its id is in `online`.
std::vector<domain::RoutePilot> waypoint_pilot_candidates(const std::vector<core::Character>& characters,
                                                          const std::set<int64_t>& online);

// The pilot of id `who` (0 or an unknown id: the default pilot) sets its
// destination ("destination") or appends a waypoint ("waypoint"). Blocks on the
// characters file and one ESI request, which is never sent twice.
GameActionOutcome autopilot_waypoint_set(std::string_view mode, int64_t location_id, int64_t who);

// The body of POST /bookmarks/go: an empty mode is "destination".
GameActionOutcome route_go_task(std::string_view mode, int64_t location_id, int64_t who);

}  // namespace vantrel::app
