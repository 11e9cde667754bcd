// Chains out of the stored links: the connected groups of systems joined by
// holes still alive, each with its root, its systems in breadth-first order
// with their depth and copies of its links; the tree the Map page draws, the
// chain re-rooted at its best known-space exit, the chain that holds a system,
// and the way out from a wormhole system with a bookmark name for each hole.
// The Map page, the system panel, the link edits and the signature paste call
// them with the links they loaded and one `now`.
#pragma once
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::domain::wormhole {

struct ChainSystem {
    int64_t system = 0;
    int32_t depth = 0;   // holes from the root along the breadth-first search
    bool operator==(const ChainSystem&) const = default;
};

struct Chain {
    int64_t root = 0;
    std::vector<ChainSystem> systems;   // visiting order, the root first, each system once
    std::vector<Link> links;            // in the order they were met, each pair (a, b) once

    std::optional<int32_t> depth_of(int64_t system) const;
};

// One entry of the drawn tree, in depth-first pre-order.
struct TreeEntry {
    std::optional<Link> via;    // the link the search came in by; none for the root
    std::vector<Link> extra;    // the chain's other links that close a loop here
    int64_t system = 0;
    int32_t depth = 0;          // depth-first depth, the root 0
};

struct WayHop {
    std::string bookmark;   // the name to put on the hole
    std::string name;       // of the system the hole leads to, or its id in decimal
    int64_t from = 0;
    int64_t to = 0;
};

struct WayOut {
    std::vector<WayHop> hops;   // from the start towards the exit
    int64_t start = 0;
    int64_t exit = 0;
};

// The chain of `root` over the links alive at `now`; a root without an alive
// link is a chain of itself alone.
Chain chain_from(int64_t root, std::span<const Link> links, double now);

// Every chain of the links alive at `now`, plus a chain of its own for each
// pilot system outside them. A chain is rooted at its first pilot's system,
// else at an end of its most recently seen link; chains holding a pilot come
// first, then larger chains, then lower root ids.
std::vector<Chain> build_chains(std::span<const Link> links, double now, std::span<const int64_t> pilot_systems);

// The chain rebuilt from its best known-space system (lowest exit grade, then
// lowest id), with no link dropped for age; an unchanged copy when it has no
// known-space system or the best is already its root.
Chain reroot_at_exit(const Chain& chain, const UniverseMap& map);

// The tree from the root, neighbours entered in ascending id order, each link
// that closes a loop attached to the deeper of its two ends (to `b` on a tie).
std::vector<TreeEntry> chain_tree(const Chain& chain);

// The first chain, in list order, that holds the system.
std::optional<Chain> chain_containing(std::vector<Chain> chains, int64_t system);

// The fewest holes from a wormhole system of the chain to a known-space system
// of it (the better grade, then the lower id, among equally near ones), never
// through a hole noted "wh-gone". None from known space, from a system outside
// the chain or one the map doesn't know.
std::optional<WayOut> way_out(const Chain& chain, int64_t start, const UniverseMap& map);

}  // namespace vantrel::domain::wormhole
