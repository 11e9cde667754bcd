// load_universe_map as pages and the tracker call it: the map is published and
// the file was looked at less than a minute ago, so a call is one read lock,
// one clock read and one short mutex section. The floor, in the same run: a
// bare copy of a shared_ptr under a shared lock.
#include "app/wormhole/universe_map_loader.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <shared_mutex>

namespace {

using namespace vantrel;

struct Installed {
    test::TempHome home;
    Installed() {
        test::write_installed_universe(
            "INSERT INTO regions VALUES (10000002, 'The Forge');"
            "INSERT INTO systems VALUES (30000142, 'Jita', 20000020, 10000002, 0.9459, 7),"
            " (30000144, 'Perimeter', 20000020, 10000002, 0.9, 7);"
            "INSERT INTO gates VALUES (30000142, 30000144);");
        if (!app::load_universe_map()) std::abort();
    }
};

void BM_LoadUniverseMap(benchmark::State& state) {
    static Installed* installed = new Installed;   // kept to the end of the run
    benchmark::DoNotOptimize(installed);
    for (auto _ : state) {
        auto map = app::load_universe_map();
        benchmark::DoNotOptimize(map);
    }
}

void BM_SharedLockCopy(benchmark::State& state) {
    std::shared_mutex lock;
    auto held = std::make_shared<const int>(1);
    for (auto _ : state) {
        std::shared_ptr<const int> copy;
        {
            std::shared_lock hold(lock);
            copy = held;
        }
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(BM_SharedLockCopy);
BENCHMARK(BM_LoadUniverseMap);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "load_universe_map common path", "BM_LoadUniverseMap", "BM_SharedLockCopy");
    benchmark::Shutdown();
    return 0;
}
