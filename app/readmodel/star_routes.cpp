/*
 * Loads the systems table, cuts the gate graph down to high security and walks the graphs breadth
 * first. The table and the cut graph sit in separate per-file caches, and building the second
 * needs the first. shortest_gate_route remembers parents to rebuild one path, while jump_distances
 * records only counts; route_jumps_map starts from such counts in high security and spreads
 * outward over the full graph. Both queue walks use a vector with a moving head, so systems are
 * taken in order of distance.
 */
#include "app/readmodel/star_routes.hpp"

#include "app/readmodel/universe_cache.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <utility>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

FileCache<SystemsMap>& systems_store() {
    static FileCache<SystemsMap> cache;
    return cache;
}

FileCache<GateGraph>& highsec_store() {
    static FileCache<GateGraph> cache;
    return cache;
}

// SQLite types each value, not the column, so a whole-number security may come back as an integer.
bool is_number(int type) { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }

SystemsMap read_systems(core::DbConn& db) {
    SystemsMap out;
    auto st = db.prepare("SELECT id, name, security, region_id FROM systems");
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        if (st->col_type(0) != SQLITE_INTEGER || st->col_type(1) != SQLITE_TEXT || !is_number(st->col_type(2)) ||
            st->col_type(3) != SQLITE_INTEGER)
            continue;
        out.insert_or_assign(st->col_int(0), SystemRow{st->col_text(1), st->col_double(2), st->col_int(3)});
    }
    return out;
}

GateGraph highsec_subgraph(const GateGraph& full, const SystemsMap& systems) {
    // A system missing from the table counts as not high, as does one at 0.44; one at exactly 0.45
    // is kept.
    auto high = [&](int64_t id) {
        auto it = systems.find(id);
        return it != systems.end() && it->second.security >= kHighSecFloor;
    };
    GateGraph out;
    for (const auto& [id, next] : full) {
        if (!high(id)) continue;
        std::vector<int64_t>& kept = out[id];   // entered even when no neighbour stays
        for (int64_t n : next)
            if (high(n)) kept.push_back(n);
    }
    return out;
}

}  // namespace

std::shared_ptr<const SystemsMap> systems_cache() { return cached_for_file(systems_store(), read_systems); }

std::shared_ptr<const GateGraph> route_graph() {
    // Holding both pointers here keeps the graph and the table alive during the build, even if
    // newer ones replace them in their caches.
    auto full = core::gate_graph_cached();
    auto systems = systems_cache();
    if (!full || !systems) return nullptr;
    // The connection is only a check that the file still opens.
    return cached_for_file(highsec_store(), [&](core::DbConn&) { return highsec_subgraph(*full, *systems); });
}

std::optional<std::vector<int64_t>> shortest_gate_route(const GateGraph& graph, int64_t origin, int64_t destination) {
    // Answered without consulting the graph, so an id the graph doesn't know still gets a route to
    // itself.
    if (origin == destination) return std::vector<int64_t>{origin};
    // The origin is its own parent, so a gate leading back to it finds it already claimed.
    std::unordered_map<int64_t, int64_t> parent{{origin, origin}};
    std::vector<int64_t> queue{origin};
    for (size_t head = 0; head < queue.size(); ++head) {
        if (parent.size() > kVisitedLimit) return std::nullopt;
        const int64_t at = queue[head];
        auto it = graph.find(at);
        if (it == graph.end()) continue;
        for (int64_t next : it->second) {
            // The first system to reach a neighbour stays its parent.
            if (!parent.try_emplace(next, at).second) continue;
            if (next != destination) {
                queue.push_back(next);
                continue;
            }
            // The destination is caught when first discovered, which is already at its shortest
            // distance. With gates 1-2 and 2-3, the parents lead from 3 back over 2 to 1, and
            // reversing gives 1, 2, 3.
            std::vector<int64_t> route{destination};
            for (int64_t step = destination; step != origin;) {
                step = parent.at(step);
                route.push_back(step);
            }
            std::reverse(route.begin(), route.end());
            return route;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> jump_count(int64_t from, int64_t to) {
    if (from <= 0 || to <= 0) return std::nullopt;
    auto graph = route_graph();
    if (!graph) return std::nullopt;
    auto route = shortest_gate_route(*graph, from, to);
    if (!route) return std::nullopt;
    // The route includes both ends, so three systems make two jumps, and a system to itself makes
    // 0.
    return static_cast<int32_t>(route->size() - 1);
}

JumpMap jump_distances(const GateGraph& graph, int64_t origin, int32_t limit) {
    JumpMap distance{{origin, 0}};
    std::vector<std::pair<int64_t, int32_t>> queue{{origin, 0}};
    for (size_t head = 0; head < queue.size(); ++head) {
        // Copied rather than referenced, because emplace_back below may reallocate the queue.
        const auto [at, jumps] = queue[head];
        // A system at the limit is recorded but not widened: with a limit of 2, those two jumps
        // away are the last. A limit of 0 or below leaves just the origin.
        if (distance.size() > kVisitedLimit || jumps >= limit) continue;
        auto it = graph.find(at);
        if (it == graph.end()) continue;
        for (int64_t next : it->second)
            if (distance.try_emplace(next, jumps + 1).second) queue.emplace_back(next, jumps + 1);
    }
    return distance;
}

JumpMap systems_within_jumps(int64_t origin, int32_t limit) {
    auto graph = route_graph();
    if (!graph) return {};
    return jump_distances(*graph, origin, limit);
}

std::unordered_map<int64_t, JumpMap> distances_from_systems(std::span<const int64_t> origins, int32_t limit) {
    std::unordered_map<int64_t, JumpMap> out;
    std::shared_ptr<const GateGraph> graph;
    for (int64_t origin : origins) {
        if (origin <= 0 || out.contains(origin)) continue;
        // Fetched at the first usable origin, so a list without one never loads the graph, and all
        // origins are walked over the same one.
        if (!graph) graph = core::gate_graph_cached();
        if (!graph) return {};
        out.emplace(origin, jump_distances(*graph, origin, limit));
    }
    return out;
}

bool readmodel_rank_less(const RankedSystem& a, const RankedSystem& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    // The starting list comes out of an unordered map; the tie on id makes its order independent
    // of hashing.
    return a.id < b.id;
}

std::unordered_map<int64_t, RouteJumps> route_jumps_map(int64_t origin) {
    auto full = core::gate_graph_cached();
    auto highsec = route_graph();   // there only with the systems table
    if (!full || !highsec) return {};

    std::unordered_map<int64_t, RouteJumps> out;
    std::vector<RankedSystem> current;
    // The jump limit is lifted, but the walk still obeys kVisitedLimit. An origin below high
    // security has no entry in this graph, so it comes back alone with 0 and everything else
    // counts as outside.
    for (const auto& [id, jumps] : jump_distances(*highsec, origin, std::numeric_limits<int32_t>::max())) {
        out.emplace(id, RouteJumps{jumps, 0});
        current.push_back({jumps, id});
    }
    // Each ring leaves in rank order, so of the systems that reach a neighbour
    // in the same wave the one with the fewest high-security jumps claims it.
    std::stable_sort(current.begin(), current.end(), readmodel_rank_less);
    std::vector<RankedSystem> next;
    for (int32_t layer = 1; !current.empty(); ++layer) {
        next.clear();
        for (const RankedSystem& system : current) {
            auto it = full->find(system.id);
            if (it == full->end()) continue;
            // The rank is handed on unchanged while the layer grows: if systems of rank 5 and 2
            // both border a new one in the first ring, rank 2 comes first and the neighbour gets
            // {2, 1}. Systems already placed are skipped, so the rings run dry and the loop ends.
            for (int64_t neighbour : it->second)
                if (out.try_emplace(neighbour, RouteJumps{system.rank, layer}).second) next.push_back({system.rank, neighbour});
        }
        std::stable_sort(next.begin(), next.end(), readmodel_rank_less);
        std::swap(current, next);
    }
    return out;
}

}  // namespace vantrel::app
