// The gank watch's ranking of gankers and its per-system summaries over 50,000
// gank kills of 8 attackers each across 300 systems, against the floor in the
// same run: one pass that hashes each attacker's character id into a set.
#include "domain/gankwatch/ganker_ranking.hpp"
#include "domain/gankwatch/system_summaries.hpp"
#include "tests/support/bench_ratio.hpp"

#include <fmt/format.h>

#include <random>
#include <unordered_set>
#include <vector>

namespace {

using namespace vantrel;

// 50,000 kills of 8 attackers make 400,000 attacker entries spread over 4,000 pilots, about 100
// entries each, so a pilot recurs across many kills.
constexpr int kKills = 50'000;
constexpr int kAttackers = 8;
constexpr int64_t kSystems = 300;
constexpr int64_t kPilots = 4'000;

struct World {
    std::vector<domain::GankKill> kills;
    std::unordered_map<int64_t, int32_t> alert;
    // These two lists stay empty, so system_summaries is timed on the kills and the alert map
    // alone.
    std::vector<domain::Concorded> concord;
    std::vector<domain::Fight> fights;

    World() {
        std::mt19937_64 rng(19);
        std::uniform_int_distribution<int64_t> system(0, kSystems - 1), pilot(0, kPilots - 1), minute(0, 30 * 24 * 60);
        kills.reserve(kKills);
        for (int i = 0; i < kKills; ++i) {
            const int64_t m = minute(rng);
            domain::GankKill k{i + 1, fmt::format("2025-02-{:02}T{:02}:{:02}:00Z", 1 + m / 1440, m / 60 % 24, m % 60),
                               30'000'000 + system(rng), 1e7 + static_cast<double>(i), {}};
            for (int a = 0; a < kAttackers; ++a) {
                const int64_t p = pilot(rng);
                // Twenty neighbouring pilots share the second id and 200 share the third, which is
                // 0 for each pilot number divisible by 3. Pilot 41 gets 98,000,002 and 99,000,000;
                // pilot 42 gets 98,000,002 and 0.
                k.attackers.push_back({90'000'000 + p, 98'000'000 + p / 20, p % 3 ? 99'000'000 + p / 200 : 0});
            }
            kills.push_back(std::move(k));
        }
        // Gives an entry to each system a kill can fall in, with values cycling from 0 to 10:
        // system 30,000,012 gets 1.
        for (int64_t s = 0; s < kSystems; ++s) alert.emplace(30'000'000 + s, static_cast<int32_t>(s % 11));
    }
};

// Built on the first call, which each benchmark makes before its loop, so the setup is never
// timed.
const World& world() {
    static World w;
    return w;
}

void BM_RankGankers(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(domain::rank_gankers(w.kills, "2025-02-01T00:00:00Z", {}));
}

void BM_SystemSummaries(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(domain::system_summaries(w.kills, w.concord, w.fights, w.alert, "2025-02-01T00:00:00Z"));
}

// The set starts empty on each iteration and ends with at most 4,000 ids, so nearly all of the
// 400,000 inserts meet an id already there.
void BM_HashEveryAttacker(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) {
        std::unordered_set<int64_t> pilots;
        for (const auto& k : w.kills)
            for (const auto& a : k.attackers) pilots.insert(a.character_id);
        benchmark::DoNotOptimize(pilots);
    }
}

BENCHMARK(BM_HashEveryAttacker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankGankers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemSummaries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The strings must match the function names registered above; renaming a benchmark means
    // changing them here too.
    test::print_ratio(rep, "ganker ranking", "BM_RankGankers", "BM_HashEveryAttacker");
    test::print_ratio(rep, "system summaries", "BM_SystemSummaries", "BM_HashEveryAttacker");
    benchmark::Shutdown();
    return 0;
}
