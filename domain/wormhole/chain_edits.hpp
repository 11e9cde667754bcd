// The chain rules behind the Map page's hand edits: which chain a removal or a
// "WH gone" means (`chain_for_root`), which of its links that button keeps as
// the known-space side and which it drops (`split_for_wh_gone`), and the
// signature a link row names (`find_signature`). app/wormhole/link_edits calls
// them.
#pragma once
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/chains.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain::wormhole {

// The first chain that holds the system and has a link.
std::optional<Chain> chain_for_root(std::span<const Chain> chains, int64_t system);

struct WhGoneSplit {
    std::vector<LinkPair> kept;     // one end in wormhole space: the known-space side to keep
    std::vector<LinkPair> dropped;  // both ends in wormhole space
};

// Links already noted "wh-gone" and links wholly in known space are in neither
// list; a system the map lacks counts as known space. Both lists ascending.
WhGoneSplit split_for_wh_gone(std::span<const Link> links, const UniverseMap& map);

// The first Sig with exactly that id.
const Sig* find_signature(std::span<const Sig> signatures, std::string_view id);

}  // namespace vantrel::domain::wormhole
