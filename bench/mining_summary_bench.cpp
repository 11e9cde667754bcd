// summarise_mining_ledger over 30 days of checks for five pilots (about 21,000
// ticks, 1,500 ledger rows) against its floor in the same run: one stable sort of
// the same ticks by time and one pass adding quantity × value.
#include "domain/mining/mining_summary.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantrel::domain;

constexpr double kNow = 1'709'251'200;   // 2024-03-01
constexpr int kPilots = 5;

struct World {
    std::vector<MiningTick> ticks;
    std::vector<MiningLedgerRow> ledger;
    std::vector<MiningPilot> pilots;
    UnitValues values;
    std::unordered_map<int64_t, std::string> names;

    World() {
        uint64_t x = 0x9E3779B97F4A7C15ull;
        auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
        for (int64_t t = 0; t < 10; ++t) {
            values[1200 + t] = 10 + static_cast<double>(t);
            names[1200 + t] = fmt::format("Ore {}", t);
        }
        // Each pilot mines one stretch of 70 checks ten minutes apart a day, two ores
        // a check: 30 days × 5 pilots × 140 = 21,000 ticks, and ten ledger rows a day.
        for (int p = 0; p < kPilots; ++p) {
            pilots.push_back({90'000'000 + p, fmt::format("Pilot {}", p), "", {std::string(kMiningScope)}});
            for (int day = 0; day < 30; ++day) {
                const double base = kNow - (30 - day) * 86'400.0 + static_cast<double>(next() % 3600);
                for (int check = 0; check < 70; ++check)
                    for (int ore = 0; ore < 2; ++ore)
                        ticks.push_back({base + check * 600.0, 90'000'000 + p, 1200 + static_cast<int64_t>(next() % 10),
                                         static_cast<int64_t>(next() % 5000), 600});
                for (int row = 0; row < 10; ++row)
                    ledger.push_back({90'000'000 + p, *date_add_days("2024-03-01", day - 29),
                                      1200 + static_cast<int64_t>(next() % 10), static_cast<int64_t>(next() % 100000)});
            }
        }
        // The mining sync writes checks in time order per pilot, not across pilots.
        std::shuffle(ticks.begin(), ticks.end(), std::mt19937_64(7));
    }
};

World& world() {
    static World w;
    return w;
}

void BM_SummariseMiningLedger(benchmark::State& state) {
    auto& w = world();
    state.counters["ticks"] = static_cast<double>(w.ticks.size());
    state.counters["ledger"] = static_cast<double>(w.ledger.size());
    for (auto _ : state) {
        auto h = summarise_mining_ledger(w.ledger, w.ticks, w.pilots, w.values, w.names, "2024-03-01", kNow,
                                         std::nullopt);
        benchmark::DoNotOptimize(h);
    }
}

void BM_SortTicksAndAddValues(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        std::vector<MiningTick> sorted = w.ticks;
        std::stable_sort(sorted.begin(), sorted.end(), [](const MiningTick& a, const MiningTick& b) {
            return std::strong_order(a.ts, b.ts) == std::strong_ordering::less;
        });
        double sum = 0;
        for (const auto& t : sorted) {
            auto it = w.values.find(t.type_id);
            sum += static_cast<double>(t.quantity) * (it == w.values.end() ? 0 : it->second);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_SummariseMiningLedger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortTicksAndAddValues)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "mining summary of five pilots' month", "BM_SummariseMiningLedger",
                               "BM_SortTicksAndAddValues");
    benchmark::Shutdown();
    return 0;
}
