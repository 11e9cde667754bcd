// The chain stores' reads as the Map page makes them on every draw, over a user
// database of 5,000 links and 2,000 signatures (20 in each of 100 systems):
// load_links reads every link, all alive, and list_signatures prunes and lists
// one system. Their floors, in the same run: the same SELECT on a freshly
// opened connection, stepped to the end with nothing kept.
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "core/db/db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace {

using namespace vantrel;

// This fixed clock goes into the stored times and into both store calls, so the age of each row is
// the same on every run.
constexpr double kNow = 1'750'000'000;
// Must be one of the filled systems, 31000000 to 31000099. Here it is the one written with s = 50.
constexpr int64_t kListed = 31000050;
constexpr size_t kLinks = 5000;
constexpr size_t kSystems = 100;
constexpr size_t kSigsPerSystem = 20;

// home is a member, so it is built before the constructor body first asks for core::db_path(), and
// it lives as long as the rows are needed. Any failure aborts, since a half-filled database would
// give times that mean nothing.
struct Filled {
    test::TempHome home;
    Filled() {
        auto db = core::open_db(core::db_path());
        // One transaction spans all 7,000 inserts. Without it each insert would be committed on
        // its own.
        if (!db || !db->exec("BEGIN")) std::abort();
        for (size_t i = 0; i < kLinks; ++i) {
            // The b side repeats after 2604 systems, so links 0 and 2604 share it, but the a side
            // differs for every link and no pair occurs twice.
            app::Link l = test::hole(30000000 + static_cast<int64_t>(i), 31000000 + static_cast<int64_t>(i % 2604),
                                     kNow - static_cast<double>(i));
            l.sig_a = fmt::format("A{:02}-{:03}", i % 100, i % 1000);
            l.code = "B274";
            // With no column list, the values must stand in the table's own column order.
            auto st = db->prepare("INSERT INTO wh_links VALUES (?1,?2,?3,?4,?5,?6,NULL,0,'',?7,?8,'',?9)");
            if (!st) std::abort();
            st->bind(1, l.a).bind(2, l.b).bind(3, l.kind).bind(4, l.first_seen).bind(5, l.last_seen)
                .bind(6, l.character_id).bind(7, l.code).bind(8, l.sig_a).bind(9, l.life);
            if (!st->run()) std::abort();
        }
        for (size_t s = 0; s < kSystems; ++s)
            for (size_t k = 0; k < kSigsPerSystem; ++k) {
                // For s = 50, k = 7 the id is 'S50-007'. The last value alternates between 100 and
                // 101 seconds before kNow.
                const std::string sql = fmt::format(
                    "INSERT INTO signatures VALUES ({}, 'S{:02}-{:03}', 'Wormhole', 'Unstable Wormhole', 100, '', '', {}, {})",
                    31000000 + s, s, k, kNow - 100, kNow - 100 - static_cast<double>(k % 2));
                if (!db->exec(sql)) std::abort();
            }
        if (!db->exec("COMMIT")) std::abort();
        // Checked after the commit: if load_links dropped a row, it would be timed on less work
        // than its floor.
        if (app::load_links(core::db_path(), kNow).size() != kLinks) std::abort();
    }
};

Filled& filled() {
    // The constructor runs on the first call only. Each benchmark calls filled() before its loop,
    // which keeps the filling out of the timing.
    static Filled* f = new Filled;   // kept to the end of the run
    return *f;
}

void step_through(std::string_view sql, std::optional<int64_t> system) {
    auto db = core::open_db(core::db_path());
    if (!db) std::abort();
    auto st = db->prepare(sql);
    if (!st) std::abort();
    // Only the signatures query has a ?1 to bind; the links query passes nullopt.
    if (system) st->bind(1, *system);
    core::for_each_row(*st, [](core::Stmt& row) { benchmark::DoNotOptimize(row.get()); });
}

void BM_LoadLinks(benchmark::State& state) {
    filled();
    for (auto _ : state) {
        auto links = app::load_links(core::db_path(), kNow);
        benchmark::DoNotOptimize(links);
    }
}

void BM_LinksSelectFloor(benchmark::State& state) {
    filled();
    for (auto _ : state)
        step_through(
            "SELECT a, b, kind, first_seen, last_seen, character_id, eol_at, mass_crit, note, code, sig_a, sig_b, life "
            "FROM wh_links",
            std::nullopt);
}

void BM_ListSignatures(benchmark::State& state) {
    filled();
    for (auto _ : state) {
        auto sigs = app::list_signatures(core::db_path(), kListed, kNow);
        // A shorter list would mean that rows were pruned, and the floor still steps over 20.
        if (sigs.size() != kSigsPerSystem) state.SkipWithError("the system's signatures were not all listed");
        benchmark::DoNotOptimize(sigs);
    }
}

void BM_SignaturesSelectFloor(benchmark::State& state) {
    filled();
    for (auto _ : state)
        step_through(
            "SELECT sig_id, grp, name, signal, code, note, pasted_at FROM signatures WHERE system_id = ?1 ORDER BY sig_id",
            kListed);
}

BENCHMARK(BM_LinksSelectFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLinks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignaturesSelectFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListSignatures)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The names must match the registered functions exactly, as the reporter's times are looked up
    // by them.
    test::print_ratio(rep, "load_links, 5,000 links", "BM_LoadLinks", "BM_LinksSelectFloor");
    test::print_ratio(rep, "list_signatures, 20 of 2,000", "BM_ListSignatures", "BM_SignaturesSelectFloor");
    benchmark::Shutdown();
    return 0;
}
