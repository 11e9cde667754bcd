// The planetary scan's asset climb over one pilot of 50,000 items, each nested
// ten containers deep in one of 50 stations, against its floor in the same run:
// building the item_id index alone. The climb adds ten index steps per item, a
// remembered place per location and the sums by system and type name.
#include "app/planetary/pi_scan.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel;

constexpr int64_t kItems = 50'000;
constexpr int64_t kDepth = 10;
constexpr int64_t kGoodsTypes = 60;
constexpr int64_t kStations = 50;

struct Pilot {
    std::vector<app::PiAsset> items;
    std::unordered_map<int64_t, std::string> commodities, names;

    Pilot() {
        items.reserve(kItems);
        for (int64_t t = 0; t < kGoodsTypes; ++t) {
            commodities.emplace(2000 + t, fmt::format("Commodity {}", t));
            names.emplace(2000 + t, fmt::format("Commodity {}", t));
        }
        names.emplace(3467, "Small Secure Container");
        // Chains of ten containers, then goods at the bottom of each chain.
        const int64_t chains = kItems / (kDepth + 1);
        int64_t next_id = 1'000'000'000'000;
        for (int64_t c = 0; c < chains; ++c) {
            int64_t location = 60'000'000 + c % kStations;
            for (int64_t d = 0; d < kDepth; ++d) {
                const int64_t id = next_id++;
                items.push_back(app::PiAsset{id, 3467, location, "item", 1});
                location = id;
            }
            items.push_back(app::PiAsset{next_id++, 2000 + c % kGoodsTypes, location, "item", 100});
        }
        while (static_cast<int64_t>(items.size()) < kItems)
            items.push_back(app::PiAsset{next_id++, 2000, 60'000'000, "hangar", 1});
    }
};

const Pilot& pilot() {
    static const Pilot p;
    return p;
}

void BM_ItemIndexAlone(benchmark::State& state) {
    const auto& items = pilot().items;
    for (auto _ : state) {
        std::unordered_map<int64_t, int64_t> index;
        index.reserve(items.size());
        for (const auto& a : items) index.emplace(a.item_id, a.location_id);
        benchmark::DoNotOptimize(index);
    }
}

void BM_AssetClimb(benchmark::State& state) {
    const Pilot& p = pilot();
    const app::LocationSystemFn system_of = [](int64_t location) -> std::optional<int64_t> {
        return 30'000'000 + location % kStations;
    };
    for (auto _ : state) benchmark::DoNotOptimize(app::pi_climb_assets(p.items, p.commodities, p.names, system_of));
}

BENCHMARK(BM_ItemIndexAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetClimb)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    (void)pilot();
    test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    test::print_ratio(reporter, "asset climb of 50,000 items ten deep", "BM_AssetClimb", "BM_ItemIndexAlone");
    benchmark::Shutdown();
    return 0;
}
