// The chain map's rules over a large chain: build_chains, chain_tree, way_out
// and hub_routes for five hubs, on a chain of 2,000 links (a random tree of
// wormhole systems with 20 holes into known space) hanging off a generated
// gate graph of 8,000 systems. The floor, in the same run: one plain
// breadth-first search per exit and hub over the same gate adjacency, stopping
// at the hub, which is what the route search would cost asked one pair at a time.
#include "domain/wormhole/chains.hpp"
#include "domain/wormhole/routes.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel::domain::wormhole;
namespace test = vantrel::test;

constexpr int kSystems = 8'000;
constexpr int64_t kFirstKnown = 30'000'001;
constexpr int64_t kFirstWormhole = 31'000'001;
constexpr int kLinks = 2'000;
constexpr int kExits = 20;
constexpr double kNow = 1'050'000;

struct Fixture {
    UniverseMap map;
    std::vector<Link> links;
    std::vector<int64_t> exits;
    std::vector<HubDestination> hubs;
    int64_t start = 0;
    JumpLimits limits;

    Fixture() {
        std::mt19937_64 next(88172645463325252ull);   // the same map on every run
        std::vector<MapSystem> systems;
        std::vector<std::pair<int64_t, int64_t>> gates;
        for (int i = 0; i < kSystems; ++i) {
            const double security = (i / 400) % 3 == 2 ? 0.3 : 0.5 + 0.5 * static_cast<double>(i % 10) / 10.0;
            systems.push_back({kFirstKnown + i, "K" + std::to_string(i), 1, 1, "", security, 7});
            if (i > 0) gates.emplace_back(kFirstKnown + i, kFirstKnown + i - 1 - static_cast<int>(next() % std::min(i, 12)));
        }
        for (int k = 0; k < kSystems / 2; ++k) {
            const int a = static_cast<int>(next() % kSystems);
            const int b = (a + 2 + static_cast<int>(next() % 40)) % kSystems;
            gates.emplace_back(kFirstKnown + a, kFirstKnown + b);
        }
        // A random tree of wormhole systems: each new one hangs off an earlier one.
        const int wormholes = kLinks - kExits + 1;
        for (int i = 0; i < wormholes; ++i)
            systems.push_back({kFirstWormhole + i, "J" + std::to_string(i), 2, 2, "", -1.0, 1 + i % 6});
        for (int i = 1; i < wormholes; ++i) {
            Link l;
            l.a = kFirstWormhole + static_cast<int64_t>(next() % static_cast<uint64_t>(i));
            l.b = kFirstWormhole + i;
            l.kind = "wormhole";
            l.first_seen = l.last_seen = 1'000'000 + i;
            if (i % 37 == 0) l.eol_at = 1'040'000;
            if (i % 53 == 0) l.critical = true;
            links.push_back(l);
        }
        for (int e = 0; e < kExits; ++e) {
            Link l;
            l.a = kFirstKnown + static_cast<int64_t>(next() % kSystems);
            l.b = kFirstWormhole + static_cast<int64_t>(next() % static_cast<uint64_t>(wormholes));
            l.kind = "wormhole";
            l.first_seen = l.last_seen = 1'000'000;
            limits[{l.a, l.b}] = e % 2 ? 62'000'000 : 375'000'000;
            exits.push_back(l.a);
            links.push_back(l);
        }
        map = build_universe_map(std::move(systems), gates, {});
        start = links[kLinks / 2].b;
        const int hub_at[] = {137, 1900, 3400, 5100, 7700};
        for (int h : hub_at) hubs.push_back({"H" + std::to_string(h), kFirstKnown + h, 60000000 + h});
        if (build_chains(links, kNow, {}).size() != 1 || hub_routes(chain_from(start, links, kNow), start, map, hubs,
                                                                    true, 180'000'000, limits).size() != hubs.size())
            std::abort();
    }
};

const Fixture& fixture() {
    static const Fixture* f = new Fixture;   // shared by both benchmarks to the end
    return *f;
}

void BM_ChainRules(benchmark::State& state) {
    const Fixture& f = fixture();
    const std::vector<int64_t> pilots{f.start};
    for (auto _ : state) {
        std::vector<Chain> chains = build_chains(f.links, kNow, pilots);
        std::vector<TreeEntry> tree = chain_tree(chains[0]);
        std::optional<WayOut> out = way_out(chains[0], f.start, f.map);
        std::vector<Route> routes = hub_routes(chains[0], f.start, f.map, f.hubs, true, 180'000'000, f.limits);
        benchmark::DoNotOptimize(tree);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(routes);
    }
}

void BM_SearchPerExitAndHub(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        int64_t total = 0;
        for (int64_t exit : f.exits) {
            for (const HubDestination& hub : f.hubs) {
                std::unordered_map<int64_t, int32_t> distance{{exit, 0}};
                std::vector<int64_t> queue{exit};
                for (size_t head = 0; head < queue.size() && !distance.contains(hub.system); ++head) {
                    const int64_t s = queue[head];
                    const int32_t d = distance[s];
                    for (int64_t n : f.map.neighbours(s))
                        if (distance.emplace(n, d + 1).second) queue.push_back(n);
                }
                total += distance[hub.system];
            }
        }
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_SearchPerExitAndHub)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainRules)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "chain rules", "BM_ChainRules", "BM_SearchPerExitAndHub");
    benchmark::Shutdown();
    return 0;
}
