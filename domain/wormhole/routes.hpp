// How far things are and which way to go: stargate jumps between two systems
// up to a limit, the stargate distance to every system within a limit, and the
// routes from a system of a chain through its holes and on by stargate to each
// trade hub, clean holes preferred over dying, critical, collapsed or too small
// ones. The tracker, the system panel, EVE-Scout's list and the gank and Local
// watches call them.
#pragma once
#include "domain/wormhole/chains.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain::wormhole {

// The route search's stargate limit beyond the chain's exit.
inline constexpr int32_t kHubGateLimit = 200;

// A path's first risk names it, tested on each link in this order.
inline constexpr std::string_view kProbablyCollapsedWarning = "probably collapsed";
inline constexpr std::string_view kCriticalWarning = "critical";
inline constexpr std::string_view kEndOfLifeWarning = "end of life";
inline constexpr std::string_view kShipDoesNotFitWarning = "ship does not fit";

struct HubDestination {
    std::string name;      // the hub's short name, "Jita"
    int64_t system = 0;
    int64_t station = 0;   // carried through to the route
};

// A link's pair, exactly as stored, to the largest ship mass in kg it lets through.
using JumpLimits = std::unordered_map<LinkPair, double, LinkPairHash>;

struct Route {
    std::string name;
    std::string warning;   // empty for a clean path
    int64_t system = 0;
    int64_t station = 0;
    int64_t exit = 0;      // where the path leaves the chain; the start when it is known space and wins
    int32_t holes = 0;     // jumped inside the chain
    int32_t gates = 0;     // stargate jumps from the exit to the hub
    bool operator==(const Route&) const = default;
};

// System id to stargate jumps.
using JumpDistances = std::unordered_map<int64_t, int32_t>;

// 0 from a system to itself (known or not); none beyond `limit` jumps or
// without a stargate path.
std::optional<int32_t> gate_jumps(const UniverseMap& map, int64_t from, int64_t to, int32_t limit);

// `from` with 0 and every system within `limit` stargate jumps; holes play no part.
JumpDistances chain_distances(const UniverseMap& map, int64_t from, int32_t limit);

// One route per hub reachable within 200 gate jumps of an exit, "wh-gone" holes
// never used: clean before risky, then fewer holes and gates, then by name.
// `fit_test` says the caller knows the ship, whose `mass` (kg) is then tested
// against `limits`.
std::vector<Route> hub_routes(const Chain& chain, int64_t start, const UniverseMap& map,
                              std::span<const HubDestination> hubs, bool fit_test, double mass,
                              const JumpLimits& limits);

}  // namespace vantrel::domain::wormhole
