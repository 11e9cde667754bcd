// The autopilot request's rules: the query ESI's waypoint route takes for
// "destination" or "waypoint", and the pilot a route goes to when the user
// names none. The autopilot action calls them; pure.
#pragma once
#include "base/result.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

using WaypointQuery = std::array<std::pair<std::string, std::string>, 3>;

// destination_id, add_to_beginning ("false") and clear_other_waypoints ("true"
// for "destination", "false" for "waypoint"); any other mode fails with
// "unknown mode " and the mode.
Result<WaypointQuery> waypoint_query(std::string_view mode, int64_t location_id);

struct RoutePilot {
    std::string name;
    bool online = false;   // the location tracker has it online
    bool main = false;
    bool operator==(const RoutePilot&) const = default;
};

// Among the online pilots (all of them when none is), the first main one, else
// the first; empty without pilots.
std::string default_route_pilot(const std::vector<RoutePilot>& pilots);

}  // namespace vantrel::domain
