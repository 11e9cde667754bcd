/*
 * Prepares an autopilot request: one function builds the query parameters, the other suggests
 * whose route to set.
 */
#include "domain/game_actions/route_pilot.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::domain {

Result<WaypointQuery> waypoint_query(std::string_view mode, int64_t location_id) {
    if (mode != "destination" && mode != "waypoint") return fail(fmt::format("unknown mode {}", mode));
    // Both modes send the same three parameters as text; only "destination" clears the waypoints
    // already set.
    return WaypointQuery{{{"destination_id", fmt::format("{}", location_id)},
                          {"add_to_beginning", "false"},
                          {"clear_other_waypoints", mode == "destination" ? "true" : "false"}}};
}

std::string default_route_pilot(const std::vector<RoutePilot>& pilots) {
    std::vector<const RoutePilot*> candidates;
    for (const auto& p : pilots)
        if (p.online) candidates.push_back(&p);
    // Offline pilots are considered only when nobody is online, so an online alt wins over an
    // offline main. Without a main among the candidates the first listed is taken.
    if (candidates.empty())
        for (const auto& p : pilots) candidates.push_back(&p);
    if (candidates.empty()) return {};
    const auto main = std::ranges::find_if(candidates, [](const RoutePilot* p) { return p->main; });
    return (main != candidates.end() ? *main : candidates.front())->name;
}

}  // namespace vantrel::domain
