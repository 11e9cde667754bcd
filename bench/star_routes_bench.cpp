// Stargate walks over a generated star map of 8,000 systems (about 12,000
// links, two thirds of the systems high-security), against the same run's
// floor: a bare breadth-first walk over adjacency vectors indexed 0..7999 with
// a vector of distances. jump_distances walks the hashed graph into a hashed
// map; route_jumps_map adds the high-security walk, the outside rings and
// their sorts, and reaches the shared graphs through their caches.
#include "app/readmodel/star_routes.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kSystems = 8'000;
constexpr int64_t kFirstId = 30'000'001;
constexpr int kOrigin = 137;   // high-security

struct StarMap {
    test::TempHome home;
    std::vector<std::pair<int, int>> links;   // by index
    std::vector<std::vector<int>> adjacency;

    StarMap() : adjacency(kSystems) {
        // A spanning tree of short hops, then as many again of random near links:
        // neighbourhoods like the game's, where most gates join nearby systems.
        uint64_t seed = 88172645463325252ull;
        auto next = [&] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return seed;
        };
        for (int i = 1; i < kSystems; ++i) links.emplace_back(i, i - 1 - static_cast<int>(next() % std::min(i, 12)));
        for (int k = 0; k < kSystems / 2; ++k) {
            const int a = static_cast<int>(next() % kSystems);
            const int b = (a + 2 + static_cast<int>(next() % 40)) % kSystems;
            links.emplace_back(a, b);
        }
        for (const auto& [a, b] : links) {
            adjacency[a].push_back(b);
            adjacency[b].push_back(a);
        }

        auto db = MUST(core::open_universe_db(core::universe_db_path()));
        MUST(db.exec("BEGIN"));
        auto system = MUST(db.prepare("INSERT INTO systems VALUES (?1, ?2, 1, 10000002, ?3, NULL)"));
        for (int i = 0; i < kSystems; ++i) {
            // Bands of 400 systems: two high-security, one low.
            const double security = (i / 400) % 3 == 2 ? 0.3 : 0.5 + 0.5 * static_cast<double>(i % 10) / 10.0;
            system.reset();
            system.bind(1, kFirstId + i).bind(2, fmt::format("System {}", i)).bind(3, security);
            MUST(system.run());
        }
        auto gate = MUST(db.prepare("INSERT OR IGNORE INTO gates VALUES (?1, ?2)"));
        for (const auto& [a, b] : links) {
            gate.reset();
            gate.bind(1, kFirstId + a).bind(2, kFirstId + b);
            MUST(gate.run());
        }
        MUST(db.exec("COMMIT"));
        if (!app::route_graph() || app::route_jumps_map(kFirstId + kOrigin).size() < kSystems / 2) std::abort();
    }
};

StarMap& star_map() {
    static StarMap* map = new StarMap;   // kept to the end: the benchmarks share it
    return *map;
}

void BM_JumpDistances(benchmark::State& state) {
    star_map();
    auto graph = core::gate_graph_cached();
    for (auto _ : state) {
        auto d = app::jump_distances(*graph, kFirstId + kOrigin, std::numeric_limits<int32_t>::max());
        benchmark::DoNotOptimize(d);
    }
}

void BM_RouteJumpsMap(benchmark::State& state) {
    star_map();
    for (auto _ : state) {
        auto r = app::route_jumps_map(kFirstId + kOrigin);
        benchmark::DoNotOptimize(r);
    }
}

// The floor: a queue and a distance per index, nothing hashed.
void BM_BareBreadthFirst(benchmark::State& state) {
    const auto& adjacency = star_map().adjacency;
    for (auto _ : state) {
        std::vector<int32_t> distance(adjacency.size(), -1);
        std::vector<int> queue;
        queue.reserve(adjacency.size());
        distance[kOrigin] = 0;
        queue.push_back(kOrigin);
        for (size_t head = 0; head < queue.size(); ++head) {
            const int at = queue[head];
            for (int n : adjacency[at])
                if (distance[n] < 0) {
                    distance[n] = distance[at] + 1;
                    queue.push_back(n);
                }
        }
        benchmark::DoNotOptimize(distance);
    }
}

BENCHMARK(BM_BareBreadthFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JumpDistances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteJumpsMap)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "jump distances", "BM_JumpDistances", "BM_BareBreadthFirst");
    test::print_ratio(rep, "route jumps map", "BM_RouteJumpsMap", "BM_BareBreadthFirst");
    benchmark::Shutdown();
    return 0;
}
