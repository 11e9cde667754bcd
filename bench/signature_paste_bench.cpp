// The Probe Scanner paste as the form runs it: store_pasted_signatures of a
// 60-row full paste into a wormhole system that holds the same 60 signatures
// and 20 links, each link already tied to one of them, so every run merges,
// rewrites the 60 rows under a new stamp and walks the link steps without
// changing a link. The floor, in the same run: the 60 INSERT OR REPLACE
// statements alone on one connection.
#include "app/wormhole/signature_paste.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace vantrel;

constexpr double kNow = 1'750'000'000;
constexpr int64_t kSystem = 31000001;
constexpr int kRows = 60;
constexpr int kLinks = 20;

const char* kGroups[] = {"Wormhole", "Data Site", "Relic Site", "Gas Site", "Combat Site"};

struct World {
    test::TempHome home;
    std::vector<domain::wormhole::Sig> pasted;
    World() {
        test::MapFixture map;
        map.wormhole(kSystem, 3).wh_type({"K162", 30579, std::nullopt, 960.0, 2e9, 3e8});
        for (int i = 0; i < kLinks; ++i) map.wormhole(31100000 + i, 4);
        test::write_installed_universe(map.sql());
        if (!app::load_universe_map()) std::abort();
        for (int i = 0; i < kRows; ++i)
            pasted.push_back({fmt::format("S{:02}-{:03}", i, i * 7), kGroups[i % 5], fmt::format("Site {}", i),
                              50.0 + i % 50, "", "", false});
        for (int i = 0; i < kLinks; ++i) {
            app::Link l = test::hole(kSystem, 31100000 + i, kNow - 100);
            l.sig_a = pasted[static_cast<size_t>(i) * 3].sig_id;
            if (!app::save_link(core::db_path(), l)) std::abort();
        }
        if (!paste(kNow - 50)) std::abort();
    }
    bool paste(double now) const {
        return static_cast<bool>(app::store_pasted_signatures(
            core::db_path(), kSystem, pasted, true, now, [](std::string_view, std::string_view, std::string_view) {}));
    }
};

World& world() {
    static World* w = new World;  // kept to the end of the run
    return *w;
}

void BM_StorePastedSignatures(benchmark::State& state) {
    World& w = world();
    double now = kNow;
    for (auto _ : state)
        if (!w.paste(now += 0.001)) state.SkipWithError("the paste failed");
}

void BM_InsertFloor(benchmark::State& state) {
    World& w = world();
    double now = kNow;
    for (auto _ : state) {
        auto db = core::pooled_db(core::db_path());
        if (!db) std::abort();
        auto insert = (*db)->prepare("INSERT OR REPLACE INTO signatures VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
        if (!insert) std::abort();
        now += 0.001;
        for (const auto& s : w.pasted) {
            insert->bind(1, kSystem).bind(2, s.sig_id).bind(3, s.group).bind(4, s.name).bind(5, s.signal);
            insert->bind(6, s.code).bind(7, s.note).bind(8, kNow).bind(9, now);
            if (!insert->run()) std::abort();
            insert->reset();
        }
    }
}

BENCHMARK(BM_InsertFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StorePastedSignatures)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "store_pasted_signatures, 60 rows and 20 links", "BM_StorePastedSignatures",
                      "BM_InsertFloor");
    benchmark::Shutdown();
    return 0;
}
