// A hull's recent losses grouped into popular fits: 2,000 kill fits of 30
// items each (8 high, 8 mid and 8 low slots, 3 rigs, drones and cargo) among
// 25 distinct fits, against the floor of building each loss's signature text
// and sorting those texts. The rest is the grouping's own: the groups, the
// time order, the medians, the representatives and the final order.
#include "domain/fitting/kill_fits.hpp"

#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>

namespace {

using namespace vantrel::domain;

std::vector<KillFit> make_losses() {
    std::vector<KillFit> out;
    for (int64_t n = 0; n < 2000; ++n) {
        const int64_t variant = (n * 7919) % 60;
        KillFit fit;
        fit.killmail_time = fmt::format("2024-{:02}-{:02}T{:02}:{:02}:00Z", 1 + n % 12, 1 + n % 28, n % 24, n % 60);
        fit.killmail_id = 120000000 + n;
        fit.ship_type_id = 17738;
        fit.total_value = 1e8 + static_cast<double>((n * 104729) % 50000) * 1e4;
        const std::pair<const char*, int> racks[] = {{"HiSlot", 8}, {"MedSlot", 8}, {"LoSlot", 8}, {"RigSlot", 3}};
        int64_t type = 2000;
        for (auto [flag, slots] : racks)
            for (int s = 0; s < slots; ++s, type += 10)
                // Slot order shuffled per loss; the variant changes a few modules.
                fit.items.push_back({fmt::format("{}{}", flag, (s + n) % slots),
                                     type + (s < 2 ? variant % 5 + s : variant / 12), 1});
        fit.items.push_back({"DroneBay", 2488, 5});
        fit.items.push_back({"Cargo", 30486, 200});
        fit.items.push_back({"Cargo", 27435, 3000});
        std::rotate(fit.items.begin(), fit.items.begin() + n % 30, fit.items.end());
        out.push_back(std::move(fit));
    }
    return out;
}

const std::vector<KillFit>& losses() {
    static const std::vector<KillFit> l = make_losses();
    return l;
}

void BM_PopularFits(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<PopularFit> fits = popular_fits(losses());
        if (fits.size() < 2) {
            state.SkipWithError("the losses did not group");
            return;
        }
        benchmark::DoNotOptimize(fits.data());
    }
}

void BM_SignaturesSortedFloor(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> signatures;
        signatures.reserve(losses().size());
        for (const KillFit& fit : losses()) signatures.push_back(fit_signature(fit));
        std::ranges::sort(signatures);
        benchmark::DoNotOptimize(signatures.data());
    }
}

BENCHMARK(BM_PopularFits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignaturesSortedFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "popular fits of 2,000 losses", "BM_PopularFits", "BM_SignaturesSortedFloor");
    benchmark::Shutdown();
    return 0;
}
