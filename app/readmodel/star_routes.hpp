// Stargate distances over the static data: the shared systems table, the
// high-security graph, shortest routes, jump counts and breadth-first distance
// maps. Agent, loyalty-store, hauling, market and planetary pages call them;
// every reader blocks, and none fails: no universe.db gives nothing.
#pragma once
#include "core/sde/sde_lookups.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

using core::GateGraph;

struct SystemRow {
    std::string name;
    double security = 0;
    int64_t region_id = 0;
    bool operator==(const SystemRow&) const = default;
};
using SystemsMap = std::unordered_map<int64_t, SystemRow>;

// High-security space as the game counts it for routes; a security that is no
// number is below.
inline constexpr double kHighSecFloor = 0.45;
// A walk stops widening once it knows more systems than this.
inline constexpr size_t kVisitedLimit = 12'000;

// System id to gate jumps from a walk's origin.
using JumpMap = std::unordered_map<int64_t, int32_t>;

struct RouteJumps {
    int32_t highsec_jumps = 0;   // through the high-security region that holds the origin
    int32_t outside_jumps = 0;   // after leaving it; 0 inside it
    bool operator==(const RouteJumps&) const = default;
};

// The systems table of the current universe.db, loaded once per modification
// time of the file and shared; nothing when the file is missing or can't be
// opened (a failed load keeps the older table for the next caller).
std::shared_ptr<const SystemsMap> systems_cache();

// The gate graph cut to high-security systems, neighbours in their listed
// order; systems the table doesn't know are left out. Cached as systems_cache.
std::shared_ptr<const GateGraph> route_graph();

// Origin to destination inclusive, breadth first: of several shortest routes
// the one reached first in neighbour-list order. Nothing when there is none
// within the visited limit.
std::optional<std::vector<int64_t>> shortest_gate_route(const GateGraph& graph, int64_t origin, int64_t destination);

// Jumps between two systems through high-security space only; nothing for an
// id that is 0 or below, without the graph, or without such a route.
std::optional<int32_t> jump_count(int64_t from, int64_t to);

// Every system within `limit` jumps of the origin (which is always there).
JumpMap jump_distances(const GateGraph& graph, int64_t origin, int32_t limit);

// jump_distances over the high-security graph; empty without it.
JumpMap systems_within_jumps(int64_t origin, int32_t limit);

// jump_distances over the whole graph from each distinct id above 0 of the list;
// empty when there is none or no graph.
std::unordered_map<int64_t, JumpMap> distances_from_systems(std::span<const int64_t> origins, int32_t limit);

// Every system gates connect to the origin: the jumps through the origin's
// high-security region, then the fewest jumps outside it, taking the smallest
// high-security count among those. Empty without the graph or the systems table.
std::unordered_map<int64_t, RouteJumps> route_jumps_map(int64_t origin);

// A system with the distance its list is ranked by, looked up once.
struct RankedSystem {
    int32_t rank = 0;
    int64_t id = 0;
};
// The order of route_jumps_map's lists: the smaller distance, then the smaller id.
bool readmodel_rank_less(const RankedSystem& a, const RankedSystem& b);

}  // namespace vantrel::app
