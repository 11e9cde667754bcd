// Two hot paths of the industry scan, each against its floor in the same run.
// Assets: three pilots with 60,000 assets each, nested up to four deep (ships
// and containers in hangars), counted by root location; the floor puts every
// asset once into a hash map by item id. Ideas: the second pass over 5,000
// examined candidates of 10 materials with four pilots; the floor costs the
// same candidates once each with cost_item, which every idea needs.
#include "app/industry/make_ideas.hpp"
#include "app/industry/scan_readers.hpp"
#include "base/json_util.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

namespace json = boost::json;
using namespace vantrel;
using namespace vantrel::app;

// Three pilots give 180,000 assets in all. The 5,000 candidates with 10 materials each give 50,000
// material lines to cost in one pass.
constexpr int kPilots = 3;
constexpr int64_t kAssetsPerPilot = 60'000;
constexpr int kCandidates = 5'000;
constexpr int kMaterials = 10;
constexpr int64_t kMaterialTypes = 2'000;

// Every fourth asset holds the next few: a hangar of ships and containers with cargo inside.
json::value pilot_assets(int pilot) {
    // Each pilot has its own fixed seed, so the lists differ from one another but repeat from run
    // to run.
    std::mt19937_64 rng(42 + pilot);
    std::uniform_int_distribution<int64_t> type(1, 5'000), quantity(1, 1'000), station(60'000'001, 60'000'200);
    json::array out;
    out.reserve(kAssetsPerPilot);
    // Each pilot's ids start 60,000 after the previous one's, so item ids never repeat across
    // pilots.
    const int64_t base = 1'000'000'000'000'000 + pilot * kAssetsPerPilot;
    int64_t holder = 0;
    for (int64_t i = 0; i < kAssetsPerPilot; ++i) {
        const int64_t item = base + i;
        json::object a;
        a["item_id"] = item;
        a["type_id"] = type(rng);
        a["quantity"] = quantity(rng);
        if (i % 4 == 0) {
            // The condition covers both tests before the question mark. Asset 0 sits in a station,
            // 4 in 0, 8 in 4 and 12 in 8, and 16 starts again in a station. Asset 13 therefore has
            // four holders between it and its station.
            a["location_id"] = i % 16 == 0 || holder == 0 ? station(rng) : holder;
            a["location_flag"] = "Hangar";
            // Updated only after the location has been set; the other way round, asset 4 would be
            // its own holder.
            holder = item;
        } else {
            // The three assets after a holder go inside it: 1, 2 and 3 lie in asset 0, the first
            // in HiSlot0 and the others in Cargo.
            a["location_id"] = holder;
            a["location_flag"] = i % 4 == 1 ? "HiSlot0" : "Cargo";
        }
        out.push_back(std::move(a));
    }
    return out;
}

// The lists are built once and never freed, and both asset benchmarks read the same ones.
const std::vector<json::value>& assets() {
    static const auto* lists = [] {
        auto* v = new std::vector<json::value>;
        for (int p = 0; p < kPilots; ++p) v->push_back(pilot_assets(p));
        return v;
    }();
    return *lists;
}

void BM_CountAssets(benchmark::State& state) {
    for (auto _ : state) {
        AssetCounts all;
        // Each pilot is counted separately and then merged. Nothing is lost by this, as no
        // generated asset lies inside another pilot's.
        for (const auto& list : assets()) add_asset_counts(all, count_pilot_assets(list));
        benchmark::DoNotOptimize(all);
    }
}

void BM_AssetsFloor(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& list : assets()) {
            // A fresh map for each pilot with no reserve, so the floor includes the rehashing as
            // it grows to 60,000 entries.
            std::unordered_map<int64_t, int64_t> by_item;
            for (const auto& a : list.get_array()) by_item.emplace(json_i64_or_zero(a, "item_id"), json_i64_or_zero(a, "location_id"));
            benchmark::DoNotOptimize(by_item);
        }
    }
}

// The inputs in `in` hold pointers to this object's own members, so a copied or moved Ideas would
// still point into the old one. It is used in place, through a reference.
struct Ideas {
    BlueprintMap blueprints;
    domain::TypeInfoMap types;
    domain::SkillIndex index{{"Industry", 3380}, {"Advanced Industry", 3388}, {"Mass Production", 3387}};
    std::vector<ScanPilot> pilots;
    std::vector<int64_t> examined;
    std::unordered_map<int64_t, std::vector<OwnedBlueprint>> owned;
    HubHistories histories;
    IdeaInputs in;

    Ideas() {
        std::mt19937_64 rng(7);
        std::uniform_int_distribution<int64_t> material(1, kMaterialTypes), quantity(1, 5'000);
        std::uniform_real_distribution<double> price(1, 50'000);
        for (int64_t t = 1; t <= kMaterialTypes; ++t) {
            // Every twentieth material, 100 of the 2,000, has no market price, so candidates with
            // unpriced materials occur. Adjusted prices and volumes exist for all.
            if (t % 20 != 0) in.context.material_prices[t] = price(rng);
            in.context.adjusted_prices[t] = price(rng);
            in.context.volumes[t] = 0.01;
        }
        for (int p = 0; p < 4; ++p) {
            ScanPilot pilot;
            pilot.name = "Pilot " + std::to_string(p);
            // The pilots differ only in skill 3388, from level 0 to level 3.
            pilot.skills = {{3380, 5}, {3388, p}, {3387, 4}};
            pilots.push_back(std::move(pilot));
        }
        for (int b = 0; b < kCandidates; ++b) {
            const int64_t bp = 10'000 + b, product = 100'000 + b;
            // Every seventh product comes in batches of 100. The one skill asked for, 3380 at
            // level 1, is held by all four pilots at level 5.
            BlueprintMake make{bp, product, b % 7 == 0 ? 100 : 1, 3'600, {}, {{3380, 1}}};
            // Values inside braces are evaluated left to right, so the material is drawn before
            // the quantity and the sequence stays fixed for the seed.
            for (int m = 0; m < kMaterials; ++m) make.materials.push_back({material(rng), quantity(rng)});
            blueprints.emplace(bp, std::move(make));
            types[product] = domain::TypeInfo{"Item", "Group", "Module", 1, 5, std::nullopt, true};
            in.sell_prices[product] = price(rng) * 2'000;
            in.context.volumes[product] = 5;
            histories[product] = domain::trade::HistoryStats{.daily_volume = 100, .vwap = in.sell_prices[product]};
            // One candidate in ten is owned, 500 in all. A multiple of ten leaves 0 or 2 when
            // divided by 4, so only pilots 0 and 2 get blueprints: b = 20 gives pilot 0 a -1 copy,
            // b = 10 gives pilot 2 one with 10.
            if (b % 10 == 0) pilots[b % 4].blueprints.push_back({bp, pilots[b % 4].name, b, b % 20 == 0 ? -1 : 10, 10, 20});
            examined.push_back(bp);
        }
        in.context.cost_index = 0.05;
        in.context.facility_tax = 0.01;
        in.context.fee_rate = 0.045;
        in.blueprints = &blueprints;
        in.types = &types;
        in.skill_index = &index;
        // Comes after the loop above, so that both this and owned_by_type on the next line see the
        // pilots with all their blueprints.
        in.pilots = pilots;
        owned = owned_by_type(pilots);
    }
};

const Ideas& ideas() {
    static const Ideas* w = new Ideas;
    return *w;
}

void BM_SecondPass(benchmark::State& state) {
    const Ideas& w = ideas();
    for (auto _ : state) benchmark::DoNotOptimize(build_make_ideas(w.in, w.examined, w.owned, w.histories, {}));
}

void BM_CostingFloor(benchmark::State& state) {
    const Ideas& w = ideas();
    for (auto _ : state) {
        double profit = 0;
        for (int64_t bp : w.examined) {
            // Lookup by at() works on the const maps and throws on a missing key, so a gap in the
            // generated data would show up instead of being costed as zero.
            const auto& b = w.blueprints.at(bp);
            const auto c = domain::cost_item({b.materials, b.product_id, b.product_qty}, 10,
                                             w.in.sell_prices.at(b.product_id), w.in.context);
            // Summed only so that the compiler cannot drop the costing.
            profit += c.revenue - c.material_cost;
        }
        benchmark::DoNotOptimize(profit);
    }
}

BENCHMARK(BM_AssetsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAssets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostingFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Matched by name after the run, each subject before its floor.
    vantrel::test::print_ratio(reporter, "asset counting", "BM_CountAssets", "BM_AssetsFloor");
    vantrel::test::print_ratio(reporter, "second pass", "BM_SecondPass", "BM_CostingFloor");
    benchmark::Shutdown();
    return 0;
}
