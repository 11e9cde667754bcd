// The industry scan's two item-data loaders over a generated universe.db of
// 50,000 types and 8,000 manufacturing blueprints (8 materials and 2 skills
// each). The floor, in the same run, steps the same statements over the same
// rows and reads every column into locals: the cost of SQLite alone, before
// any record or hash map is built.
#include "app/industry/item_data.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

// Material ids are drawn from 1 to 2,000, skill ids from 3,300 to 3,500 and products run from 1 to
// 8,000, so with 50,000 types every id a blueprint row refers to also has a type_info row.
constexpr int kTypes = 50'000;
constexpr int kBlueprints = 8'000;
constexpr int kMaterials = 8;
constexpr int kSkills = 2;

// Owns the scratch directory for the whole run. The process id in its name keeps two runs at once
// from writing to the same universe.db.
struct Universe {
    fs::path dir;
    fs::path file;
    Universe() {
        dir = fs::temp_directory_path() / fmt::format("vantrel-item-bench-{}", ::getpid());
        fs::create_directories(dir);
        file = dir / "universe.db";
        auto db = MUST(core::open_universe_db(file));
        // The fixed seed makes the drawn materials, quantities, skills and levels repeat from run
        // to run, so timings compare over the same rows.
        std::mt19937_64 rng(41);
        std::uniform_int_distribution<int64_t> material(1, 2'000), qty(1, 5'000), skill(3'300, 3'500), level(1, 5);
        // One transaction spans all the inserts. Without it SQLite would commit each of the
        // 138,000 rows on its own, and building the file would take far longer than the
        // benchmarks.
        MUST(db.exec("BEGIN"));
        {
            auto st = MUST(db.prepare("INSERT INTO type_info VALUES (?1, ?2, 1, ?3, 1, ?4, ?5, ?6, ?7, ?8)"));
            for (int64_t id = 1; id <= kTypes; ++id) {
                st.bind(1, id).bind(2, fmt::format("Type {}", id)).bind(3, id % 50 == 0 ? "Skill" : "Module");
                // Two types in three get a NULL meta group, so that case is read too. Type 150,
                // for example, is a Skill with meta group 1, portion 51, volume 1.5 and market 1.
                st.bind(4, id % 50 == 0 ? "Skill" : "Module").bind(5, id % 3 == 0 ? std::optional<int64_t>(1) : std::nullopt);
                st.bind(6, static_cast<int64_t>(1 + id % 100)).bind(7, 0.01 * static_cast<double>(id % 500));
                st.bind(8, static_cast<int64_t>(id % 4 != 0));
                MUST(st.run());
                // A statement that has been stepped must be reset before it takes new bindings.
                // All eight parameters are bound again on each pass, so nothing carries over from
                // the row before.
                st.reset();
            }
        }
        {
            auto act = MUST(db.prepare("INSERT INTO bp_activity VALUES (?1, 'manufacturing', ?2, ?3, ?4)"));
            auto mat = MUST(db.prepare("INSERT INTO bp_materials VALUES (?1, ?2, ?3)"));
            auto skl = MUST(db.prepare("INSERT INTO bp_skills VALUES (?1, ?2, ?3)"));
            for (int64_t b = 0; b < kBlueprints; ++b) {
                const int64_t bp = 100'000 + b;
                // For b = 7 this writes blueprint 100,007 with time 607, product 8 and a product
                // quantity of 100; six blueprints in seven make a single unit.
                act.bind(1, bp).bind(2, int64_t{600} + b).bind(3, 1 + b).bind(4, b % 7 == 0 ? int64_t{100} : int64_t{1});
                MUST(act.run());
                act.reset();
                for (int m = 0; m < kMaterials; ++m) {
                    // The draws are independent, so one blueprint can name the same material twice
                    // with different quantities.
                    mat.bind(1, bp).bind(2, material(rng)).bind(3, qty(rng));
                    MUST(mat.run());
                    mat.reset();
                }
                for (int s = 0; s < kSkills; ++s) {
                    skl.bind(1, bp).bind(2, skill(rng)).bind(3, level(rng));
                    MUST(skl.run());
                    skl.reset();
                }
            }
        }
        MUST(db.exec("COMMIT"));
    }
    ~Universe() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    core::DbConn open() const { return MUST(core::DbConn::open(file, SQLITE_OPEN_READONLY)); }
};

// Built on the first call and removed at normal exit. The benchmarks call it ahead of their timed
// loops, so generating the file is not measured.
const Universe& universe() {
    static Universe u;
    return u;
}

// Every row's columns read as the loaders read them, summed so nothing is dropped.
int64_t floor_walk(core::DbConn& db, std::string_view sql, int columns) {
    // The statement is prepared on each call, so the floor includes compiling the SQL as well as
    // stepping it.
    auto st = MUST(db.prepare(sql));
    int64_t sum = 0;
    while (MUST(st.step())) {
        for (int c = 0; c < columns; ++c) {
            // Text adds its length and anything else its integer value. The total has no meaning;
            // it only makes every column read count. The caller's column count must match its
            // SELECT list.
            if (st.col_type(c) == SQLITE_TEXT)
                sum += static_cast<int64_t>(st.col_text(c).size());
            else
                sum += st.col_int(c);
        }
    }
    return sum;
}

void BM_TypeInfoFloor(benchmark::State& state) {
    auto db = universe().open();
    for (auto _ : state)
        benchmark::DoNotOptimize(floor_walk(
            db, "SELECT id, name, group_name, category_name, portion, volume, meta_group, market FROM type_info", 8));
}

void BM_LoadTypeInfo(benchmark::State& state) {
    auto db = universe().open();
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so freeing the records is timed along
        // with building them.
        auto types = app::load_type_info(db);
        benchmark::DoNotOptimize(types);
    }
}

void BM_BlueprintFloor(benchmark::State& state) {
    auto db = universe().open();
    for (auto _ : state) {
        // The three walks visit 8,000, 64,000 and 16,000 rows. The WHERE clause drops none of
        // them, since each generated activity is manufacturing and has a product.
        int64_t sum = floor_walk(db,
                                 "SELECT bp_id, product_id, product_qty, time FROM bp_activity WHERE activity = "
                                 "'manufacturing' AND product_id IS NOT NULL",
                                 4);
        sum += floor_walk(db, "SELECT bp_id, material_id, qty FROM bp_materials", 3);
        sum += floor_walk(db, "SELECT bp_id, skill_id, level FROM bp_skills", 3);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_LoadBlueprintData(benchmark::State& state) {
    auto db = universe().open();
    for (auto _ : state) {
        auto bps = app::load_blueprint_data(db);
        benchmark::DoNotOptimize(bps);
    }
}

BENCHMARK(BM_TypeInfoFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTypeInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlueprintFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBlueprintData)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reporter has to see the run before print_ratio can look results up by name, so these
    // strings must stay equal to the registered function names.
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "load_type_info", "BM_LoadTypeInfo", "BM_TypeInfoFloor");
    vantrel::test::print_ratio(reporter, "load_blueprint_data", "BM_LoadBlueprintData", "BM_BlueprintFloor");
    benchmark::Shutdown();
    return 0;
}
