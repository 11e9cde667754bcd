/*
 * Derives what is drawn from a chain that is already built: its blocks, the start of its way out
 * and its nested tree. A link counts as gone by its note alone, and gone is the one test for that
 * here. chain_parts regroups the remaining links with build_chains, and its blocks can then each
 * be given to way_out_start as a part.
 */
#include "domain/wormhole/chain_parts.hpp"

#include "domain/wormhole/space_kinds.hpp"

#include <algorithm>

namespace vantrel::domain::wormhole {

namespace {

bool gone(const Link& l) { return l.note == kWhGoneNote; }

bool in_wormhole_space(const UniverseMap& map, int64_t system) {
    const MapSystem* s = map.system(system);
    return s && is_wormhole_space(*s);
}

// Builds the nodes of entries[at..] that lie deeper than `depth`, moving `at` past them.
std::vector<ChainNode> nest_below(std::span<const TreeEntry> entries, size_t& at, int32_t depth) {
    std::vector<ChainNode> out;
    while (at < entries.size() && entries[at].depth > depth) {
        ChainNode node{entries[at], {}};
        ++at;
        // The position is shared by reference, so this call goes on where the inner one stopped.
        // After a top entry at depth 0, depths 1, 2, 1 give it two kids, the first owning the
        // entry at depth 2.
        node.kids = nest_below(entries, at, node.entry.depth);
        out.push_back(std::move(node));
    }
    return out;
}

}  // namespace

std::vector<Link> drawn_links(const Chain& chain) {
    std::vector<Link> out;
    for (const Link& l : chain.links)
        if (!gone(l)) out.push_back(l);
    return out;
}

bool offers_wh_gone(std::span<const Link> links, const UniverseMap& map) {
    bool known = false, wormhole = false;
    for (const Link& l : links) {
        if (gone(l)) continue;
        for (int64_t end : {l.a, l.b}) {
            // The two ends may belong to different links, so the flags gather over the whole list.
            known = known || is_known_space(map, end);
            wormhole = wormhole || in_wormhole_space(map, end);
        }
    }
    return known && wormhole;
}

std::vector<Chain> chain_parts(const Chain& chain, const UniverseMap* map) {
    if (!map || std::ranges::none_of(chain.links, gone)) return {chain};
    // Time 0: the links were alive when the chain was built.
    std::vector<Chain> parts = build_chains(drawn_links(chain), 0, {});
    std::vector<int64_t> kspace_ends;
    for (const Link& l : chain.links) {
        if (!gone(l)) continue;
        for (int64_t end : {l.a, l.b})
            if (is_known_space(*map, end)) kspace_ends.push_back(end);
    }
    // unique removes only neighbouring duplicates, so the sort must come first. A system at the
    // end of two gone holes is then listed once.
    std::ranges::sort(kspace_ends);
    kspace_ends.erase(std::unique(kspace_ends.begin(), kspace_ends.end()), kspace_ends.end());
    // Taken before the loop appends, so the search covers the regrouped chains alone; the ends are
    // distinct, so an appended one can't hold a later one.
    const size_t regrouped = parts.size();
    for (int64_t end : kspace_ends) {
        // With links A-B and B-C, B-C gone and C in known space, regrouping gives A-B and C is
        // added alone. If C had another drawn link, it would already be held. A wormhole-space end
        // left without links gets no block.
        const auto held = std::ranges::any_of(std::span(parts).first(regrouped),
                                              [&](const Chain& c) { return c.depth_of(end).has_value(); });
        if (!held) parts.push_back(chain_from(end, {}, 0));
    }
    // Happens when all links are gone and none has a known-space end; the caller still gets one
    // block.
    if (parts.empty()) return {chain};
    return parts;
}

std::optional<int64_t> way_out_start(const Chain& part, std::optional<int64_t> selected,
                                     std::span<const int64_t> pilot_systems, const UniverseMap& map) {
    if (selected && part.depth_of(*selected) && in_wormhole_space(map, *selected)) return selected;
    // Systems are tried in the part's own order, which for a built chain runs outward from the
    // root, so a pilot nearer the root wins.
    for (const ChainSystem& s : part.systems)
        if (std::ranges::binary_search(pilot_systems, s.system) && in_wormhole_space(map, s.system)) return s.system;
    if (in_wormhole_space(map, part.root)) return part.root;
    std::optional<ChainSystem> deepest;
    for (const ChainSystem& s : part.systems)
        if (in_wormhole_space(map, s.system) && (!deepest || s.depth >= deepest->depth)) deepest = s;
    if (!deepest) return std::nullopt;
    return deepest->system;
}

std::vector<ChainNode> nest_chain_tree(std::span<const TreeEntry> entries) {
    std::vector<ChainNode> top;
    size_t at = 0;
    while (at < entries.size()) {
        // Entries deeper than the first are its own; a shallower one starts a new top node.
        ChainNode node{entries[at], {}};
        ++at;
        node.kids = nest_below(entries, at, node.entry.depth);
        top.push_back(std::move(node));
    }
    return top;
}

}  // namespace vantrel::domain::wormhole
