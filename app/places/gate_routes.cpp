/*
 * Finds the shortest route over the stargate graph and turns its ids into named systems with their
 * security, the two-id form loading the shared tables for the form that does the work.
 */
#include "app/places/gate_routes.hpp"

namespace vantrel::app {

std::vector<domain::RouteSystem> gate_route_systems(int64_t from, int64_t to) {
    // Tested before the tables are asked for, so a bad id doesn't wait for static data.
    if (from <= 0 || to <= 0) return {};
    auto graph = core::gate_graph_cached();
    auto systems = systems_cache();
    if (!graph || !systems) return {};
    return gate_route_systems(*graph, *systems, from, to);
}

std::vector<domain::RouteSystem> gate_route_systems(const GateGraph& graph, const SystemsMap& systems, int64_t from,
                                                    int64_t to) {
    std::vector<domain::RouteSystem> out;
    if (from <= 0 || to <= 0) return out;
    auto route = shortest_gate_route(graph, from, to);
    if (!route) return out;
    out.reserve(route->size());
    for (int64_t id : *route)
        if (auto it = systems.find(id); it != systems.end())
            out.push_back(domain::RouteSystem{it->second.name, id, it->second.security});
    return out;
}

}  // namespace vantrel::app
