/*
 * Picks a chain, a split of links or a signature out of lists the caller holds, without changing
 * them.
 */
#include "domain/wormhole/chain_edits.hpp"

#include "domain/wormhole/space_kinds.hpp"

#include <algorithm>

namespace vantrel::domain::wormhole {

namespace {

bool in_wormhole_space(const UniverseMap& map, int64_t id) {
    const MapSystem* s = map.system(id);
    return s && is_wormhole_space(*s);
}

}  // namespace

std::optional<Chain> chain_for_root(std::span<const Chain> chains, int64_t system) {
    for (const Chain& chain : chains)
        if (!chain.links.empty() && chain.depth_of(system)) return chain;
    return std::nullopt;
}

WhGoneSplit split_for_wh_gone(std::span<const Link> links, const UniverseMap& map) {
    WhGoneSplit out;
    for (const Link& l : links) {
        if (l.note == kWhGoneNote) continue;
        // The two bools add up to 0, 1 or 2. A link with 0 matches neither test below and so is
        // left out.
        const int ends = in_wormhole_space(map, l.a) + in_wormhole_space(map, l.b);
        if (ends == 1) out.kept.emplace_back(l.a, l.b);
        if (ends == 2) out.dropped.emplace_back(l.a, l.b);
    }
    // Sorting makes the result independent of the order the links came in.
    std::ranges::sort(out.kept);
    std::ranges::sort(out.dropped);
    return out;
}

const Sig* find_signature(std::span<const Sig> signatures, std::string_view id) {
    auto it = std::ranges::find(signatures, id, &Sig::sig_id);
    // The pointer refers into the caller's list and holds only while that storage stays in place.
    return it == signatures.end() ? nullptr : &*it;
}

}  // namespace vantrel::domain::wormhole
