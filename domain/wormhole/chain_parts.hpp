// How the Map page lays a chain out: the links still drawn (those the player
// hasn't called gone), whether "WH gone" makes sense for the chain, the parts a
// chain falls into once a hole to known space is gone, the system each part's
// way out starts from, and the drawn tree nested into nodes with their children.
// app/wormhole/chain_blocks calls them with the chains the page built.
#pragma once
#include "domain/wormhole/chains.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::domain::wormhole {

// One entry of the drawn tree with the entries it owns.
struct ChainNode {
    TreeEntry entry;
    std::vector<ChainNode> kids;
};

// The chain's links whose note isn't "wh-gone", in the chain's order.
std::vector<Link> drawn_links(const Chain& chain);

// True when, among the links not called gone, one has an end in known space
// and one has an end in wormhole space (systems the map doesn't know count as
// neither).
bool offers_wh_gone(std::span<const Link> links, const UniverseMap& map);

// The blocks the chain is drawn as. Without a map, or with no link called
// gone, the chain itself. Otherwise the chains its other links form, then,
// in ascending id order, each known-space end of a gone hole that none of
// them holds, alone; the chain itself when that gives nothing.
std::vector<Chain> chain_parts(const Chain& chain, const UniverseMap* map);

// Where the part's way out is looked for: the selected system when it is in
// the part and in wormhole space, else the first wormhole-space system of the
// part with a pilot in it (`pilot_systems` ascending), else the root when it
// is wormhole space, else the deepest wormhole-space system (the later one on
// a tie). None when the part has no wormhole-space system.
std::optional<int64_t> way_out_start(const Chain& part, std::optional<int64_t> selected,
                                     std::span<const int64_t> pilot_systems, const UniverseMap& map);

// Nests the depth-first list: an entry at depth d owns the entries after it at
// depth d + 1, up to the next entry at depth d or less. Gives the top entries.
std::vector<ChainNode> nest_chain_tree(std::span<const TreeEntry> entries);

}  // namespace vantrel::domain::wormhole
