/*
 * Checks the two choices behind sending a route to the game: the query parameters for a waypoint
 * mode, given as a value or an error, and which pilot is picked by default.
 */
#include "domain/game_actions/route_pilot.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

TEST(WaypointQuery, ClearsTheRouteOnlyForADestination) {
    const auto dest = waypoint_query("destination", 60003760);
    // Stops the test before the dereference below, which needs a value and not an error.
    ASSERT_TRUE(dest);
    EXPECT_EQ(*dest, (WaypointQuery{{{"destination_id", "60003760"},
                                     {"add_to_beginning", "false"},
                                     {"clear_other_waypoints", "true"}}}));
    const auto way = waypoint_query("waypoint", -5);
    ASSERT_TRUE(way);
    EXPECT_EQ(*way,
              (WaypointQuery{{{"destination_id", "-5"}, {"add_to_beginning", "false"}, {"clear_other_waypoints", "false"}}}));
    // Modes match whole and by exact case, so a capital, a trailing space or a shortened word is
    // refused, and the error repeats the mode as given.
    for (const std::string mode : {"Destination", "", "waypoint ", "dest"}) {
        const auto bad = waypoint_query(mode, 1);
        ASSERT_FALSE(bad) << mode;
        EXPECT_EQ(bad.error().text, "unknown mode " + mode);
    }
}

TEST(DefaultRoutePilot, PrefersAnOnlineMainThenAnyOnlineThenTheMain) {
    struct Case {
        const char* label;
        std::vector<RoutePilot> pilots;
        std::string want;
    };
    // Being online outranks being the main; list order settles what is left, and an empty list
    // gives an empty name.
    const Case cases[] = {
        {"none", {}, ""},
        {"two online, the second main", {{"Ana", true, false}, {"Bo", true, true}}, "Bo"},
        {"the online one before an offline main", {{"Ana", false, true}, {"Bo", true, false}}, "Bo"},
        {"nobody online: the main", {{"Ana", false, false}, {"Bo", false, true}}, "Bo"},
        {"nobody online, no main: the first", {{"Ana", false, false}, {"Bo", false, false}}, "Ana"},
        {"two online mains: the first", {{"Ana", true, true}, {"Bo", true, true}}, "Ana"},
    };
    for (const auto& c : cases) EXPECT_EQ(default_route_pilot(c.pilots), c.want) << c.label;
}

}  // namespace
}  // namespace vantrel::domain
