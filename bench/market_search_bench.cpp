// The type-ahead search over a universe.db of 50,000 market type names, against
// its floor in the same run: the same LIKE statement without its ORDER BY, on a
// connection opened the same way, with the same limit. The floor stops at the
// limit's twentieth match; the search must rank every match, so the gap is the
// price of showing the best hits first rather than the first ones found.
#include "app/readmodel/market_search.hpp"

#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <cstdlib>
#include <string>

namespace {

using namespace vantrel;

constexpr int kTypes = 50'000;
constexpr int64_t kLimit = 20;
// About one name in twenty holds it: a common word after two letters typed more.
constexpr std::string_view kQuery = "veld";

struct World {
    test::TempHome home;

    World() {
        const char* firsts[] = {"Compressed", "Dense", "Concentrated", "Caldari Navy", "Republic Fleet",
                                "Imperial Navy", "Federation Navy", "Shadow Serpentis", "Dread Guristas", "Domination"};
        const char* seconds[] = {"Tritanium", "Pyerite", "Mexallon", "Isogen", "Nocxium", "Zydrine", "Megacyte",
                                 "Scordite", "Plagioclase", "Omber", "Kernite", "Jaspet", "Hemorphite", "Hedbergite",
                                 "Gneiss", "Dark Ochre", "Spodumain", "Crokite", "Bistot", "Veldspar"};
        const char* thirds[] = {"", " Blueprint", " I", " II", " Charge", " Rig", " Crystal", " Array"};
        auto w = MUST(core::open_universe_db(core::universe_db_path()));
        MUST(w.exec("BEGIN"));
        auto st = MUST(w.prepare("INSERT INTO market_types VALUES (?1, ?2, 1, 0.01)"));
        for (int id = 1; id <= kTypes; ++id) {
            st.reset();
            st.bind(1, int64_t{id})
                .bind(2, fmt::format("{} {}{} {}", firsts[id % 10], seconds[(id / 10) % 20], thirds[(id / 200) % 8], id));
            MUST(st.run());
        }
        MUST(w.exec("COMMIT"));
    }
};

World& world() {
    static World* w = new World;   // kept to the end: the benchmarks share it
    return *w;
}

void BM_SearchMarketTypes(benchmark::State& state) {
    world();
    for (auto _ : state) {
        auto hits = app::search_market_types(kQuery, kLimit);
        if (hits.size() != static_cast<size_t>(kLimit)) std::abort();
        benchmark::DoNotOptimize(hits);
    }
}

// The floor: the same match and limit, rows taken in the order the table gives them.
void BM_SameLikeWithoutOrdering(benchmark::State& state) {
    world();
    const std::string pattern = "%" + std::string(kQuery) + "%";
    for (auto _ : state) {
        auto db = MUST(core::universe_db_connect());
        auto st = MUST(db.prepare("SELECT id, name FROM market_types WHERE name LIKE ?1 ESCAPE '!' LIMIT ?2"));
        st.bind(1, pattern).bind(2, kLimit);
        std::vector<std::pair<int64_t, std::string>> rows;
        while (MUST(st.step())) rows.emplace_back(st.col_int(0), st.col_text(1));
        if (rows.size() != static_cast<size_t>(kLimit)) std::abort();
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_SameLikeWithoutOrdering)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMarketTypes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "search over 50,000 names", "BM_SearchMarketTypes", "BM_SameLikeWithoutOrdering");
    benchmark::Shutdown();
    return 0;
}
