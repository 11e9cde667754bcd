// The item costing of the make-ideas scan over 5,000 generated blueprints of 10
// materials each, prices, adjusted prices and volumes in hash maps as a scan
// fills them. The floor, in the same run, walks the same lines with the same
// lookups and only sums quantity × price: what costing cannot do without. Time
// and allocations are reported per costing, with the costing's ratio to the floor.
#include "domain/industry/item_costing.hpp"
#include "tests/support/bench_allocations.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

using vantrel::test::g_allocations;

namespace {

using namespace vantrel::domain;

// One iteration covers 5,000 blueprints with 10 lines each, so 50,000 material lines.
constexpr int kBlueprints = 5'000;
constexpr int kMaterials = 10;
constexpr int kMaterialTypes = 2'000;

// unit_prices runs parallel to blueprints: entry i is the price of blueprint i's product, so the
// two must grow together.
struct World {
    std::vector<BlueprintCosting> blueprints;
    std::vector<double> unit_prices;
    CostingContext context;

    World() {
        std::mt19937_64 rng(39);
        std::uniform_int_distribution<int64_t> material(1, kMaterialTypes), quantity(1, 5'000);
        std::uniform_real_distribution<double> price(1, 50'000), volume(0.01, 50);
        for (int64_t t = 1; t <= kMaterialTypes; ++t) {
            // One material in twenty has no hub price, as thin markets do.
            if (t % 20 != 0) context.material_prices[t] = price(rng);
            // Unlike the hub price, this one and the volume are set for each material, so types
            // 20, 40 and so on up to 2000 lack a hub price but nothing else.
            context.adjusted_prices[t] = price(rng);
            context.volumes[t] = volume(rng);
        }
        for (int b = 0; b < kBlueprints; ++b) {
            BlueprintCosting bp;
            // Product ids start at 100,000, well above the material ids, so a product's volume
            // never overwrites a material's in the shared map.
            bp.product_type_id = 100'000 + b;
            // Products 0, 7, 14 and so on come in batches of 100, the others singly.
            bp.product_quantity = b % 7 == 0 ? 100 : 1;
            // Materials are drawn independently, so one blueprint may list the same type twice.
            // The braces fix the order of the two draws, which keeps the data the same for a given
            // seed.
            for (int m = 0; m < kMaterials; ++m) bp.materials.push_back({material(rng), quantity(rng)});
            context.volumes[bp.product_type_id] = volume(rng);
            blueprints.push_back(std::move(bp));
            unit_prices.push_back(price(rng) * 20);
        }
        context.cost_index = 0.05;
        context.facility_tax = 0.01;
        context.fee_rate = 0.045;
        context.per_jump = 1'000'000;
        context.load_m3 = 60'000;
        context.collateral_cap = 1e9;
        context.own_per_m3 = 300;
        context.jumps = 9;
        // The first factor comes to 0.99 × 0.976 = 0.96624.
        context.factors = {0.99 * (1 - 0.024), 0.85, 0.97};
    }
};

const World& world() {
    static const World* w = new World;   // shared by both benchmarks
    return *w;
}

// Call it after the timed loop, when the iteration count is final.
void report_per_costing(benchmark::State& state, uint64_t allocations) {
    const double n = static_cast<double>(state.iterations()) * kBlueprints;
    state.counters["allocs/costing"] = static_cast<double>(allocations) / n;
    // kIsRate divides n by the elapsed seconds and kInvert turns that over into time per costing:
    // 5,000 costings in 1 ms give 200 ns each.
    state.counters["ns/costing"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CostItem(benchmark::State& state) {
    const World& w = world();
    // Read after world(), so the allocations of the setup are not counted.
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        double profit = 0;
        for (size_t i = 0; i < w.blueprints.size(); ++i) {
            const ItemCosting c = cost_item(w.blueprints[i], 10, w.unit_prices[i], w.context);
            // Sums revenue and all the cost parts, so that the compiler can't leave out any of
            // them as unused.
            profit += c.revenue - (c.material_cost + c.job_fee + c.haul_cost + c.courier_cost + c.sales_fees);
        }
        benchmark::DoNotOptimize(profit);
    }
    report_per_costing(state, g_allocations.load() - before);
}

void BM_CostingFloor(benchmark::State& state) {
    const World& w = world();
    const CostingContext& c = w.context;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        double sum = 0;
        for (const BlueprintCosting& bp : w.blueprints) {
            for (const MaterialLine& m : bp.materials) {
                // All three lookups are made before any is tested, so a line costs the same number
                // of lookups whether or not it has a price. A missing entry adds nothing to the
                // sum.
                auto price = c.material_prices.find(m.type_id);
                auto adjusted = c.adjusted_prices.find(m.type_id);
                auto volume = c.volumes.find(m.type_id);
                const double q = static_cast<double>(m.quantity);
                if (price != c.material_prices.end()) sum += q * price->second;
                if (adjusted != c.adjusted_prices.end()) sum += q * adjusted->second;
                if (volume != c.volumes.end()) sum += q * volume->second;
            }
            // The product's own volume is looked up once per blueprint, outside the loop over its
            // lines.
            auto product = c.volumes.find(bp.product_type_id);
            if (product != c.volumes.end()) sum += product->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    report_per_costing(state, g_allocations.load() - before);
}

BENCHMARK(BM_CostingFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CostItem)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The two names have to stay equal to the registered functions' names.
    vantrel::test::print_ratio(reporter, "cost_item", "BM_CostItem", "BM_CostingFloor");
    benchmark::Shutdown();
    return 0;
}
