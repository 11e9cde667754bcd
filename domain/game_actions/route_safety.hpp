// How safe a gate route looks from its steps: "bad", "warn" or "good", which is
// also the style class the Places screen gives the route's heat. Pure.
#pragma once
#include "domain/game_actions/places.hpp"

#include <span>
#include <string_view>

namespace vantrel::domain {

inline constexpr std::string_view kRouteBadClass = "bad";
inline constexpr std::string_view kRouteWarnClass = "warn";
inline constexpr std::string_view kRouteGoodClass = "good";

// "bad" when any step, the ends included, lies below 0.45 security. Otherwise
// only the steps between the ends are weighed (gankers wait on the way, not at
// the undock or the arrival gate): more than 7 ganks is "bad", 3 to 7 or a
// hotspot "warn"; else "good".
std::string_view route_safety_class(std::span<const RouteStop> steps);

}  // namespace vantrel::domain
