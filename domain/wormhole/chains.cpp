/*
 * Groups links into chains and answers questions about a finished one. build_chains drops dead
 * links, splits the rest into connected groups, picks a root for each and walks it with
 * chain_over; chain_from does the same walk from a given root. reroot_at_exit, chain_tree and
 * way_out then work on the chain's own links. An Adjacency holds positions in one particular list,
 * so it must be used with the list it was made from.
 */
#include "domain/wormhole/chains.hpp"

#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <algorithm>
#include <compare>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::domain::wormhole {

namespace {

using PairSet = std::unordered_set<LinkPair, LinkPairHash>;
// System id to the positions of its links in some list, in that list's order.
using Adjacency = std::unordered_map<int64_t, std::vector<size_t>>;

// s must be an end of l; for an unrelated id this gives l.a.
int64_t other_end(const Link& l, int64_t s) { return s == l.a ? l.b : l.a; }

// The two overloads let adjacency_of take a list of links or a list of pointers to them.
const Link& deref(const Link& l) { return l; }
const Link& deref(const Link* l) { return *l; }

// Each link listed under its `a`, then under its `b`.
template <class Links>
Adjacency adjacency_of(const Links& links) {
    Adjacency adj;
    for (size_t p = 0; p < links.size(); ++p) {
        // A link from a system to itself is listed twice under it; the visited sets of the walks
        // make the second listing harmless.
        adj[deref(links[p]).a].push_back(p);
        adj[deref(links[p]).b].push_back(p);
    }
    return adj;
}

// The breadth-first walk of chain_from over links already filtered. Depths are
// kept beside the list rather than found by scanning it: a long chain would
// make that quadratic, and the order is the same.
Chain chain_over(int64_t root, const std::vector<const Link*>& alive, const Adjacency& adj) {
    Chain c;
    c.root = root;
    c.systems.push_back({root, 0});
    std::unordered_map<int64_t, int32_t> depth{{root, 0}};
    PairSet taken;
    std::vector<int64_t> queue{root};
    // The queue grows inside the loop, so it is walked by index and s is copied: push_back may
    // move the storage, which would leave iterators and references dangling.
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t s = queue[head];
        const int32_t d = depth[s];
        auto it = adj.find(s);
        if (it == adj.end()) continue;
        for (size_t p : it->second) {
            const Link& l = *alive[p];
            // A link is listed under both ends and would otherwise be added twice. A second link
            // with the same a and b is dropped too, so the earlier one in the list stays.
            if (!taken.insert({l.a, l.b}).second) continue;
            c.links.push_back(l);
            const int64_t other = other_end(l, s);
            // A link to a system already reached is still recorded but adds no system. Links 1-2,
            // 1-3 and 2-3 from root 1 give depths 0, 1, 1 and all three links. The walk is
            // breadth-first, so the first depth found is the smallest.
            if (depth.emplace(other, d + 1).second) {
                c.systems.push_back({other, d + 1});
                queue.push_back(other);
            }
        }
    }
    return c;
}

// The pointers refer into the caller's links, which must stay in place while the result is in use.
std::vector<const Link*> alive_refs(std::span<const Link> links, double now) {
    std::vector<const Link*> out;
    out.reserve(links.size());
    for (const Link& l : links)
        if (link_alive(l, now)) out.push_back(&l);
    return out;
}

// The first pilot in the component, else an end of its most recently seen link
// (IEEE total order, the later link on a tie), else its seed.
int64_t pick_chain_root(const std::vector<int64_t>& component, size_t component_index,
                        const std::unordered_map<int64_t, size_t>& component_of, const std::vector<const Link*>& alive,
                        const Adjacency& adj, std::span<const int64_t> pilots) {
    auto in_component = [&](int64_t s) {
        auto it = component_of.find(s);
        return it != component_of.end() && it->second == component_index;
    };
    // Pilots are tried in the order given, so of two in one component the earlier in the list
    // becomes the root.
    for (int64_t p : pilots)
        if (in_component(p)) return p;
    // Every link touching the component lies in it, so its systems' lists hold them all.
    std::optional<size_t> best;
    for (int64_t s : component) {
        auto it = adj.find(s);
        if (it == adj.end()) continue;
        for (size_t p : it->second) {
            if (!best) {
                best = p;
                continue;
            }
            const auto order = std::strong_order(alive[p]->last_seen, alive[*best]->last_seen);
            // The position settles ties, so the choice doesn't depend on the order the systems are
            // visited: of positions 2 and 5 seen at the same time, 5 wins. A link met again under
            // its other end can't displace itself.
            if (order > 0 || (order == 0 && p > *best)) best = p;
        }
    }
    if (best) {
        const Link& l = *alive[*best];
        return in_component(l.a) ? l.a : l.b;
    }
    return component.front();
}

}  // namespace

std::optional<int32_t> Chain::depth_of(int64_t system) const {
    for (const ChainSystem& s : systems)
        if (s.system == system) return s.depth;
    return std::nullopt;
}

Chain chain_from(int64_t root, std::span<const Link> links, double now) {
    const std::vector<const Link*> alive = alive_refs(links, now);
    // A root without live links isn't an error; the chain is then that one system at depth 0.
    return chain_over(root, alive, adjacency_of(alive));
}

std::vector<Chain> build_chains(std::span<const Link> links, double now, std::span<const int64_t> pilot_systems) {
    const std::vector<const Link*> alive = alive_refs(links, now);
    const Adjacency adj = adjacency_of(alive);

    // The hash map yields its keys in no set order, so the seeds are sorted to make the grouping
    // repeatable. Pilot systems are added so that one without links still gets a chain of its own.
    std::vector<int64_t> seeds;
    seeds.reserve(adj.size() + pilot_systems.size());
    for (const auto& [s, list] : adj) seeds.push_back(s);
    seeds.insert(seeds.end(), pilot_systems.begin(), pilot_systems.end());
    std::ranges::sort(seeds);
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());

    std::unordered_map<int64_t, size_t> component_of;   // also the visited set
    std::vector<std::vector<int64_t>> components;
    for (int64_t seed : seeds) {
        // Links 1-2 and 3-4 with a pilot in 9 give seeds 1, 2, 3, 4, 9. Seeds 2 and 4 are skipped
        // here, leaving the components {1, 2}, {3, 4} and {9}.
        if (component_of.contains(seed)) continue;
        const size_t index = components.size();
        std::vector<int64_t> component{seed};
        component_of.emplace(seed, index);
        // The component is its own queue: systems appended below are visited in a later pass,
        // until no new one turns up.
        for (size_t head = 0; head < component.size(); ++head) {
            const int64_t s = component[head];
            auto it = adj.find(s);
            if (it == adj.end()) continue;
            for (size_t p : it->second) {
                const int64_t other = other_end(*alive[p], s);
                if (component_of.emplace(other, index).second) component.push_back(other);
            }
        }
        components.push_back(std::move(component));
    }

    // The set serves quick membership tests; choosing a root still uses the span, whose order
    // matters there.
    const std::unordered_set<int64_t> pilots(pilot_systems.begin(), pilot_systems.end());
    struct Built {
        Chain chain;
        bool has_pilot = false;
    };
    std::vector<Built> built;
    built.reserve(components.size());
    for (size_t i = 0; i < components.size(); ++i) {
        const int64_t root = pick_chain_root(components[i], i, component_of, alive, adj, pilot_systems);
        Built b{chain_over(root, alive, adj)};
        b.has_pilot = std::ranges::any_of(b.chain.systems, [&](const ChainSystem& s) { return pilots.contains(s.system); });
        built.push_back(std::move(b));
    }
    const bool any_pilots = !pilot_systems.empty();
    std::ranges::stable_sort(built, [&](const Built& x, const Built& y) {
        // A chain of two systems with a pilot comes before one of nine without. After that the
        // larger chain comes first, and the lower root settles ties; components share no system,
        // so no two roots are equal.
        if (any_pilots && x.has_pilot != y.has_pilot) return x.has_pilot;
        if (x.chain.systems.size() != y.chain.systems.size()) return x.chain.systems.size() > y.chain.systems.size();
        return x.chain.root < y.chain.root;
    });

    std::vector<Chain> out;
    out.reserve(built.size());
    for (Built& b : built) out.push_back(std::move(b.chain));
    return out;
}

Chain reroot_at_exit(const Chain& chain, const UniverseMap& map) {
    std::optional<std::tuple<int32_t, int64_t>> best;
    for (const ChainSystem& s : chain.systems) {
        if (!is_known_space(map, s.system)) continue;
        // Tuples compare from left to right, so the lowest grade wins and the lowest id breaks a
        // tie: (1, 40) beats (1, 50) and (2, 10).
        const std::tuple key{exit_grade(map.system(s.system)), s.system};
        if (!best || key < *best) best = key;
    }
    // With no known-space system, or with the root already the best one, the chain is returned
    // unchanged.
    if (!best || std::get<1>(*best) == chain.root) return chain;
    // Time 0: the chain's links were alive when it was built.
    return chain_from(std::get<1>(*best), chain.links, 0);
}

// Walks depth first with a stack of its own, then hangs the links that didn't become tree edges on
// an entry as extras. Depths here count steps in the tree, so they can exceed the chain's
// breadth-first depths.
std::vector<TreeEntry> chain_tree(const Chain& chain) {
    const Adjacency adj = adjacency_of(chain.links);
    struct Pending {
        int64_t system;
        int32_t depth;
        // Position of the link that led here in chain.links; empty for the root.
        std::optional<size_t> via;
    };
    std::vector<Pending> stack{{chain.root, 0, std::nullopt}};
    std::unordered_map<int64_t, size_t> entry_of;   // also the visited set
    PairSet used;
    std::vector<TreeEntry> out;
    while (!stack.empty()) {
        const Pending top = stack.back();
        stack.pop_back();
        // Two neighbours can push the same system before it is visited; the first pop wins and
        // later ones are dropped. out.size() is the index the entry is about to get, so this has
        // to run before the push_back.
        if (!entry_of.emplace(top.system, out.size()).second) continue;
        TreeEntry e;
        e.system = top.system;
        e.depth = top.depth;
        if (top.via) {
            const Link& l = chain.links[*top.via];
            used.insert({l.a, l.b});
            e.via = l;
        }
        out.push_back(std::move(e));

        auto it = adj.find(top.system);
        if (it == adj.end()) continue;
        std::vector<size_t> next = it->second;
        std::ranges::stable_sort(next, [&](size_t x, size_t y) {
            return other_end(chain.links[x], top.system) > other_end(chain.links[y], top.system);
        });
        // Pushed in descending order, so popped in ascending order.
        for (size_t p : next) {
            const Link& l = chain.links[p];
            const int64_t other = other_end(l, top.system);
            // A link skipped because its other end is already in the tree isn't lost; the loop
            // after the walk picks it up.
            if (used.contains({l.a, l.b}) || entry_of.contains(other)) continue;
            stack.push_back({other, top.depth + 1, p});
        }
    }

    auto depth_in_tree = [&](int64_t s) {
        auto it = entry_of.find(s);
        return it == entry_of.end() ? 0 : out[it->second].depth;
    };
    for (const Link& l : chain.links) {
        if (used.contains({l.a, l.b})) continue;
        // The extra goes to the deeper end, or to b on a tie. Links 1-2, 1-3 and 2-3 from root 1
        // give the tree 1, 2, 3 at depths 0, 1, 2, since 3 is reached through 2 first; 1-3 is left
        // over and goes to 3.
        const int64_t to = depth_in_tree(l.a) > depth_in_tree(l.b) ? l.a : l.b;
        auto it = entry_of.find(to);
        if (it != entry_of.end()) out[it->second].extra.push_back(l);
    }
    return out;
}

std::optional<Chain> chain_containing(std::vector<Chain> chains, int64_t system) {
    // The list was taken by value, so the match can be moved out without touching the caller's
    // chains.
    for (Chain& c : chains)
        if (c.depth_of(system)) return std::move(c);
    return std::nullopt;
}

// Finds the nearest known-space system by a breadth-first walk from start, follows the
// predecessors back to get the hops, then names each hop. Gives nothing when start isn't in the
// chain, isn't wormhole space in the map, or reaches no known space.
std::optional<WayOut> way_out(const Chain& chain, int64_t start, const UniverseMap& map) {
    if (!chain.depth_of(start)) return std::nullopt;
    const MapSystem* from = map.system(start);
    if (!from || !is_wormhole_space(*from)) return std::nullopt;

    const Adjacency adj = adjacency_of(chain.links);
    std::unordered_map<int64_t, int32_t> distance{{start, 0}};
    std::unordered_map<int64_t, int64_t> predecessor;
    std::vector<int64_t> queue{start};
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t s = queue[head];
        auto it = adj.find(s);
        if (it == adj.end()) continue;
        std::vector<size_t> next = it->second;
        // Neighbours are taken in ascending id, so the choice between equally short routes doesn't
        // follow from the order of the links.
        std::ranges::stable_sort(next, [&](size_t x, size_t y) {
            return other_end(chain.links[x], s) < other_end(chain.links[y], s);
        });
        for (size_t p : next) {
            // The player said that hole is gone: no way through it, though it
            // stays on the chain to keep its known-space side listed.
            if (chain.links[p].note == kWhGoneNote) continue;
            const int64_t other = other_end(chain.links[p], s);
            // Only the first arrival sets the distance and the predecessor; a later arrival can't
            // be shorter in a breadth-first walk.
            if (!distance.emplace(other, distance[s] + 1).second) continue;
            predecessor[other] = s;
            queue.push_back(other);
        }
    }

    std::optional<std::tuple<int32_t, int32_t, int64_t>> best;
    for (const ChainSystem& s : chain.systems) {
        if (s.system == start || !is_known_space(map, s.system)) continue;
        auto d = distance.find(s.system);
        // Known space that lies behind gone holes alone was never reached and can't be the exit.
        if (d == distance.end()) continue;
        // Fewest jumps come first, then the lowest grade, then the lowest id: (2, 5, 90) beats (3,
        // 0, 10).
        const std::tuple key{d->second, exit_grade(map.system(s.system)), s.system};
        if (!best || key < *best) best = key;
    }
    if (!best) return std::nullopt;
    const int64_t exit = std::get<2>(*best);

    // The first link of the chain joining two systems, whichever way round.
    std::unordered_map<LinkPair, size_t, LinkPairHash> first_link;
    for (size_t p = 0; p < chain.links.size(); ++p)
        first_link.emplace(link_pair(chain.links[p].a, chain.links[p].b), p);
    auto joining = [&](int64_t x, int64_t y) -> const Link* {
        auto it = first_link.find(link_pair(x, y));
        return it == first_link.end() ? nullptr : &chain.links[it->second];
    };

    WayOut out;
    out.start = start;
    out.exit = exit;
    // Runs from the exit back to start, so the hops come out last first and are reversed
    // afterwards. The exit is never start itself, so there is at least one hop. Bookmarks stay
    // empty for now, as their numbers need the final count.
    for (int64_t current = exit; current != start;) {
        auto p = predecessor.find(current);
        if (p == predecessor.end() || !joining(p->second, current)) return std::nullopt;
        const MapSystem* to = map.system(current);
        out.hops.push_back({"", to ? to->name : std::to_string(current), p->second, current});
        current = p->second;
    }
    std::ranges::reverse(out.hops);

    // The exit passed is_known_space, which doesn't hold for a system the map lacks, so there is a
    // system to dereference.
    const std::string label = space_label(*map.system(exit));
    const auto count = static_cast<int32_t>(out.hops.size());
    for (int32_t i = 0; i < count; ++i) {
        WayHop& hop = out.hops[static_cast<size_t>(i)];
        const Link* l = joining(hop.from, hop.to);
        // The number counts the holes still ahead, this one included, so three hops read *3, *2,
        // *1. The label is the exit's on each of them, while EOL and crit come from the hop's own
        // link.
        hop.bookmark = hop_bookmark_name(count - i, label, l && l->eol_at.has_value(), l && l->critical);
    }
    return out;
}

}  // namespace vantrel::domain::wormhole
