/*
 * Checks the class given to a whole route, "good", "warn" or "bad", from the security of all its
 * stops and the ganks or hotspots between its ends.
 */
#include "domain/game_actions/route_safety.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// Name and id are the same for all steps, so only security, ganks and hotspot can tell the cases
// apart.
RouteStop step(double security, uint32_t ganks = 0, bool hotspot = false) {
    return RouteStop{"S", 1, security, ganks, hotspot};
}

TEST(RouteSafetyClass, LowSecurityAnywhereThenGanksBetweenTheEnds) {
    struct Case {
        std::string label;
        std::vector<RouteStop> steps;
        std::string_view want;
    };
    // Security counts at the ends too, and 0.45 is still high where 0.44 isn't. In the middle, 3
    // to 7 ganks or a hotspot warn and 8 are bad. A later bad step outranks an earlier warning: 3
    // then 9 gives "bad".
    const Case cases[] = {
        {"no steps", {}, "good"},
        {"one system", {step(1.0, 50, true)}, "good"},
        {"two systems, both busy", {step(0.9, 20), step(0.9, 20, true)}, "good"},
        {"last system at 0.4", {step(0.9), step(0.9), step(0.4)}, "bad"},
        {"first system at 0.44", {step(0.44), step(0.9)}, "bad"},
        {"exactly 0.45", {step(0.45), step(0.45), step(0.45)}, "good"},
        {"8 ganks in the middle", {step(0.9), step(0.9, 8), step(0.9)}, "bad"},
        {"7 ganks in the middle", {step(0.9), step(0.9, 7), step(0.9)}, "warn"},
        {"3 ganks in the middle", {step(0.9), step(0.9, 3), step(0.9)}, "warn"},
        {"2 ganks and a hotspot", {step(0.9), step(0.5, 2, true), step(0.9)}, "warn"},
        {"2 ganks, no hotspot", {step(0.9), step(0.9, 2), step(0.9)}, "good"},
        {"a warning before a bad step", {step(0.9), step(0.9, 3), step(0.9, 9), step(0.9)}, "bad"},
        {"ganks only at the ends", {step(0.9, 30, true), step(0.9), step(0.9, 30, true)}, "good"},
    };
    for (const Case& c : cases) EXPECT_EQ(route_safety_class(c.steps), c.want) << c.label;
}

}  // namespace
}  // namespace vantrel::domain
