/*
 * Finds how to get from a system of the chain to each trade hub, through holes first and gates
 * after, and offers plain breadth-first searches over gates. hub_routes searches the chain's links
 * for the best path to each system, takes the known-space systems reached as exits, then joins
 * them to each hub by the gate counts of jumps_to_hub. Paths carry the warning of their first
 * doubtful hole, and a path without one is preferred throughout, however much longer it is.
 */
#include "domain/wormhole/routes.hpp"

#include "domain/wormhole/space_kinds.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace vantrel::domain::wormhole {

namespace {

struct PathState {
    int32_t holes = 0;
    bool risky = false;
    std::string_view warning;   // one of the warning constants; empty while clean
};

// The first match wins, so a critical hole at its end of life reports only the critical warning.
// The fit test needs a positive mass and a positive limit; with either unknown the hole passes.
std::string_view link_warning(const Link& l, bool fit_test, double mass, const JumpLimits& limits) {
    if (l.note == kProbablyCollapsedNote) return kProbablyCollapsedWarning;
    if (l.critical) return kCriticalWarning;
    if (l.eol_at) return kEndOfLifeWarning;
    if (fit_test) {
        auto it = limits.find({l.a, l.b});
        if (it != limits.end() && it->second > 0 && mass > 0 && mass > it->second) return kShipDoesNotFitWarning;
    }
    return {};
}

// A clean path beats a risky one; otherwise only fewer holes win.
bool improves(const PathState& next, const PathState& old) {
    // A path of five holes without a warning replaces a risky one of two, and the risky one can't
    // win the place back. Equal paths never replace each other, which is what lets the search in
    // hub_routes end.
    if (!next.risky) return old.risky || next.holes < old.holes;
    return old.risky && next.holes < old.holes;
}

// Gate jumps from each exit to the hub, from one walk out of the hub rather
// than one per exit: gates join both ways, so the counts are the same, and the
// walk stops once every exit is found.
JumpDistances jumps_to_hub(const UniverseMap& map, int64_t hub, const std::vector<int64_t>& exits, int32_t limit) {
    const std::unordered_set<int64_t> wanted(exits.begin(), exits.end());
    JumpDistances all{{hub, 0}};
    JumpDistances found;
    if (wanted.contains(hub)) found.emplace(hub, 0);
    std::vector<int64_t> queue{hub};
    for (size_t head = 0; head < queue.size() && found.size() < wanted.size(); ++head) {
        const int64_t s = queue[head];
        const int32_t d = all[s];
        // The queue runs in order of distance, so once one system is at the limit all later ones
        // are too.
        if (d >= limit) break;
        for (int64_t n : map.neighbours(s)) {
            if (!all.emplace(n, d + 1).second) continue;
            if (wanted.contains(n)) found.emplace(n, d + 1);
            queue.push_back(n);
        }
    }
    return found;
}

}  // namespace

std::optional<int32_t> gate_jumps(const UniverseMap& map, int64_t from, int64_t to, int32_t limit) {
    if (from == to) return 0;
    JumpDistances distance{{from, 0}};
    std::vector<int64_t> queue{from};
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t s = queue[head];
        const int32_t d = distance[s];
        // A target exactly at the limit is still found, since it is returned when first met, from
        // a system one jump nearer.
        if (d >= limit) return std::nullopt;
        for (int64_t n : map.neighbours(s)) {
            if (!distance.emplace(n, d + 1).second) continue;
            if (n == to) return d + 1;
            queue.push_back(n);
        }
    }
    return std::nullopt;
}

JumpDistances chain_distances(const UniverseMap& map, int64_t from, int32_t limit) {
    JumpDistances distance{{from, 0}};
    std::vector<int64_t> queue{from};
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t s = queue[head];
        const int32_t d = distance[s];
        if (d >= limit) continue;
        for (int64_t n : map.neighbours(s))
            if (distance.emplace(n, d + 1).second) queue.push_back(n);
    }
    return distance;
}

std::vector<Route> hub_routes(const Chain& chain, int64_t start, const UniverseMap& map,
                              std::span<const HubDestination> hubs, bool fit_test, double mass,
                              const JumpLimits& limits) {
    // A start outside the chain gives no routes, even if it lies in known space.
    if (!chain.depth_of(start)) return {};

    std::unordered_map<int64_t, std::vector<const Link*>> adj;
    for (const Link& l : chain.links) {
        if (l.note == kWhGoneNote) continue;
        adj[l.a].push_back(&l);
        adj[l.b].push_back(&l);
    }

    std::unordered_map<int64_t, PathState> state{{start, {}}};
    std::vector<int64_t> queue{start};
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t s = queue[head];
        // Read on the visit, not when queued, so a system queued twice is expanded from its best
        // path so far.
        const PathState here = state[s];
        auto it = adj.find(s);
        if (it == adj.end()) continue;
        auto other = [s](const Link* l) { return s == l->a ? l->b : l->a; };
        std::vector<const Link*> next = it->second;
        std::ranges::stable_sort(next, [&](const Link* x, const Link* y) { return other(x) < other(y); });
        for (const Link* l : next) {
            PathState path{here.holes + 1, here.risky, here.warning};
            // Once risky, a path keeps its first warning; later holes neither change nor clear it.
            if (!here.risky) {
                path.warning = link_warning(*l, fit_test, mass, limits);
                path.risky = !path.warning.empty();
            }
            const int64_t to = other(l);
            auto old = state.find(to);
            if (old != state.end() && !improves(path, old->second)) continue;
            state.insert_or_assign(to, path);
            // Queued again each time its path gets better.
            queue.push_back(to);
        }
    }

    // The start is in the state with no holes, so a known-space start is itself an exit.
    std::vector<int64_t> exits;
    for (const auto& [s, path] : state)
        if (is_known_space(map, s)) exits.push_back(s);
    std::ranges::sort(exits);
    if (exits.empty()) return {};

    std::vector<Route> routes;
    for (const HubDestination& hub : hubs) {
        const JumpDistances gates = jumps_to_hub(map, hub.system, exits, kHubGateLimit);
        std::optional<std::tuple<bool, int64_t, int32_t, int64_t>> best;
        for (int64_t e : exits) {
            auto g = gates.find(e);
            if (g == gates.end()) continue;
            const PathState& path = state[e];
            // Compared left to right: an exit without a warning at 3 holes and 9 gates beats a
            // risky one at 1 and 2. Then the lower total, the lower grade and the lower id decide.
            const std::tuple key{path.risky, int64_t{path.holes} + g->second, exit_grade(map.system(e)), e};
            if (!best || key < *best) best = key;
        }
        // A hub with no exit within the gate limit is left out of the result.
        if (!best) continue;
        const int64_t e = std::get<3>(*best);
        const PathState& path = state[e];
        routes.push_back({hub.name, path.risky ? std::string(path.warning) : std::string(), hub.system, hub.station, e,
                          path.holes, gates.at(e)});
    }
    // The same preference across hubs: routes without a warning first, then the fewest holes and
    // gates together, then the name.
    std::ranges::stable_sort(routes, [](const Route& x, const Route& y) {
        if (x.warning.empty() != y.warning.empty()) return x.warning.empty();
        const int64_t tx = int64_t{x.holes} + x.gates, ty = int64_t{y.holes} + y.gates;
        if (tx != ty) return tx < ty;
        return x.name < y.name;
    });
    return routes;
}

}  // namespace vantrel::domain::wormhole
