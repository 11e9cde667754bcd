/*
 * Checks the gate route between two systems against a small star map in a temporary home. The test
 * asks once without a map, then writes it, adds gates and a system of its own, and compares a
 * table of start and end pairs. Routes are compared as short texts that a helper makes from names
 * and securities.
 */
#include "app/places/gate_routes.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/places_world.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// "Name@security" per system of the route.
std::vector<std::string> names(const std::vector<domain::RouteSystem>& route) {
    std::vector<std::string> out;
    // Cuts the six decimals of to_string without rounding: 1.000000 gives 1.00, and a minus sign
    // takes one place, so -0.990000 gives -0.9.
    for (const auto& s : route) out.push_back(s.name + "@" + std::to_string(s.security).substr(0, 4));
    return out;
}

TEST(GateRouteSystems, TheShortestRouteWithBothEndsAndOnlyTheSystemsTheTableKnows) {
    test::TempHome home;
    EXPECT_TRUE(gate_route_systems(test::kPlacesJita, test::kPlacesAmarr).empty()) << "no star map";
    test::write_places_universe();
    // A gate on past Amarr to a system the table lacks, and one more beyond it.
    auto conn = core::open_universe_db(core::universe_db_path());
    // Beyond is reached through 30009999, which has gates but no systems row, so the route lists
    // Beyond right after Amarr.
    ASSERT_TRUE(conn && conn->exec("INSERT INTO gates VALUES (30002187, 30009999), (30009999, 30002187),"
                                   " (30009999, 30009998), (30009998, 30009999);"
                                   "INSERT INTO systems VALUES (30009998, 'Beyond', 3, 10000043, 0.7, NULL);"));
    using V = std::vector<std::string>;
    struct Case {
        int64_t from, to;
        V want;
    };
    // No route and an id of no system both give an empty list; a start equal to the end gives that
    // one system.
    const Case cases[] = {
        {test::kPlacesJita, test::kPlacesAmarr, V{"Jita@0.94", "Perimeter@0.90", "Uedama@0.50", "Amarr@1.00"}},
        {test::kPlacesAmarr, test::kPlacesPerimeter, V{"Amarr@1.00", "Uedama@0.50", "Perimeter@0.90"}},
        {test::kPlacesJita, test::kPlacesJita, V{"Jita@0.94"}},
        {test::kPlacesWormhole, test::kPlacesWormhole, V{"J100001@-0.9"}},
        {test::kPlacesJita, 30009998, V{"Jita@0.94", "Perimeter@0.90", "Uedama@0.50", "Amarr@1.00", "Beyond@0.70"}},
        {test::kPlacesJita, test::kPlacesWormhole, V{}},
        {0, test::kPlacesJita, V{}},
        {test::kPlacesJita, -3, V{}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(gate_route_systems(c.from, c.to)), c.want) << c.from << " " << c.to;
}

}  // namespace
}  // namespace vantrel::app
