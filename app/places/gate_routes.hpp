// The systems of the shortest stargate route between two systems, with their
// names and security, for the Places screen's route heat. Blocks on the static
// data the first time; never fails: no route, no graph or no systems table is
// the empty list.
#pragma once
#include "app/readmodel/star_routes.hpp"
#include "domain/game_actions/places.hpp"

#include <cstdint>
#include <vector>

namespace vantrel::app {

// Both ends included, in route order; from a system to itself that one system.
// Empty for an id that is 0 or below, without the gate graph or the systems
// table, or when no gates join the two. Systems the table lacks are left out.
std::vector<domain::RouteSystem> gate_route_systems(int64_t from, int64_t to);

// The same over a graph and table the caller has already loaded.
std::vector<domain::RouteSystem> gate_route_systems(const GateGraph& graph, const SystemsMap& systems, int64_t from,
                                                    int64_t to);

}  // namespace vantrel::app
