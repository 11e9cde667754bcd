/*
 * Grades a route in two passes: low security at any step ends the grading at once, then the inner
 * steps are searched for ganks, with a warning remembered while the search for something worse
 * goes on.
 */
#include "domain/game_actions/route_safety.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

constexpr double kHighSecFloor = 0.45;
constexpr uint32_t kWarnGanks = 3;
constexpr uint32_t kBadGanks = 8;

}  // namespace

std::string_view route_safety_class(std::span<const RouteStop> steps) {
    const auto low = [](const RouteStop& s) { return s.security < kHighSecFloor; };
    if (std::ranges::any_of(steps, low)) return kRouteBadClass;
    bool warn = false;
    // Adding to i rather than subtracting from size() keeps an empty route from wrapping round;
    // routes of up to two steps skip the loop.
    for (size_t i = 1; i + 1 < steps.size(); ++i) {
        if (steps[i].ganks >= kBadGanks) return kRouteBadClass;
        if (steps[i].ganks >= kWarnGanks || steps[i].known_gank_system) warn = true;
    }
    return warn ? kRouteWarnClass : kRouteGoodClass;
}

}  // namespace vantrel::domain
