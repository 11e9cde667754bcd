// The planetary scan's static-data reads on a universe.db of full size (50,000
// types, 70 recipes), each against a floor in the same run: the recipe load and
// the type-name index against bare sqlite3_step loops filling plain vectors
// from the same four statements, and the volumes of 500 types against one bare
// statement rebound 500 times. The readers add typed column checks, a hash map
// by id and the name index's hashing; they must stay a small multiple of the floor.
#include "app/planetary/pi_static.hpp"

#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace vantrel;

// Type ids run from 1 to this number with no gaps. The fill loop and the row checks in both
// whole-table benchmarks use the constant, so it can be changed in one place.
constexpr int kTypes = 50'000;
constexpr int kRecipes = 70;
// The 70 recipes take ids 65 to 134.
constexpr int kFirstRecipe = 65;
constexpr int kVolumeIds = 500;

// The members are built in order, so home exists before the constructor body asks for
// universe_db_path(). The rows go in through a separate connection, and db is opened once they are
// committed.
struct BenchDb {
    test::TempHome home;
    core::DbConn db;

    BenchDb() {
        auto w = MUST(core::open_universe_db(core::universe_db_path()));
        // One transaction holds the 50,000 type rows, 70 recipes, 210 inputs and 210 pins. Without
        // it SQLite would commit after each insert, and the set-up would take far longer.
        MUST(w.exec("BEGIN"));
        auto type = MUST(w.prepare("INSERT INTO type_info VALUES (?1, ?2, 1, 'Group', 43, 'Planetary Commodities', NULL, 1, ?3, 1)"));
        for (int id = 1; id <= kTypes; ++id) {
            // A statement that has been stepped must be reset before SQLite accepts new bindings,
            // so each reuse starts here.
            type.reset();
            // Volumes cycle from 0.01 to 7.00 and are never zero: id 1 gets 0.02, id 699 gets 7.00
            // and id 700 starts again at 0.01. The padding makes each name 20 characters long.
            type.bind(1, int64_t{id}).bind(2, fmt::format("Planetary Type {:05}", id)).bind(3, 0.01 * (id % 700 + 1));
            MUST(type.run());
        }
        const char* planets[] = {"Barren", "Gas", "Ice", "Lava", "Oceanic", "Plasma", "Storm", "Temperate"};
        auto recipe = MUST(w.prepare("INSERT INTO pi_schematics VALUES (?1, ?2, 3600, ?3, 5)"));
        auto input = MUST(w.prepare("INSERT INTO pi_inputs VALUES (?1, ?2, 40)"));
        auto pin = MUST(w.prepare("INSERT INTO pi_pins VALUES (?1, ?2, ?3)"));
        for (int i = 0; i < kRecipes; ++i) {
            const int64_t id = kFirstRecipe + i;
            recipe.reset();
            // Output ids run from 1000 to 1069, so each one has a row in type_info.
            recipe.bind(1, id).bind(2, fmt::format("Recipe {}", id)).bind(3, int64_t{1000 + i});
            MUST(recipe.run());
            for (int k = 0; k < 3; ++k) {
                input.reset();
                // Multiplying by 3 gives each recipe inputs of its own: recipe 0 takes 2000 to
                // 2002, recipe 1 takes 2003 to 2005 and the last ends at 2209, still within the
                // type ids.
                input.bind(1, id).bind(2, int64_t{2000 + i * 3 + k});
                MUST(input.run());
                pin.reset();
                // The planet moves on by one with each pin and wraps after eight, so the recipe at
                // i = 6 gets Storm, Temperate and Barren. Pin ids 2400 to 2402 repeat in every
                // recipe; only the pair of recipe and pin is unique.
                pin.bind(1, id).bind(2, int64_t{2400 + k}).bind(3, fmt::format("{} {} Industry Facility", planets[(i + k) % 8],
                                                                              k == 0 ? "Basic" : "Advanced"));
                MUST(pin.run());
            }
        }
        // The commit comes before the second connection opens, because another connection can't
        // see rows that are still uncommitted.
        MUST(w.exec("COMMIT"));
        db = MUST(core::universe_db_connect());
    }
};

// The first call fills the database and later calls return the same one. The benchmarks call it
// ahead of their timed loops, so the fill isn't measured.
BenchDb& bench_db() {
    static BenchDb* db = new BenchDb;   // kept to the end: the benchmarks share it
    return *db;
}

// Spreads the ids over the whole table in steps of 97: 1, 98, 195 and so on up to 48,404. The
// largest product, 499 * 97 = 48,403, stays below kTypes, so the modulo doesn't wrap yet, and all
// the ids are distinct and present.
std::vector<int64_t> volume_ids() {
    std::vector<int64_t> ids;
    for (int i = 0; i < kVolumeIds; ++i) ids.push_back(1 + (i * 97) % kTypes);
    return ids;
}

void BM_LoadPiSchematicsAndTypeNames(benchmark::State& state) {
    core::DbConn& db = bench_db().db;
    for (auto _ : state) {
        auto recipes = app::load_pi_schematics(db);
        // Tests that there is a result before reading its size. A failed or short read stops the
        // program, so it can't pass for a fast one.
        if (!recipes || recipes->size() != kRecipes) std::abort();
        auto names = app::read_type_names(db);
        if (names.size() != kTypes) std::abort();
        benchmark::DoNotOptimize(recipes);
        benchmark::DoNotOptimize(names);
    }
}

// The floor: the same four statements stepped bare, rows copied into vectors.
void BM_BareStepLoopsIntoVectors(benchmark::State& state) {
    // The raw handle is only borrowed from the shared connection and isn't closed here. Subject
    // and floor read through the same connection, and so through the same SQLite page cache.
    sqlite3* db = bench_db().db.get();
    // The returned pointer finalizes its statement when it leaves scope at the end of a pass. Each
    // pass therefore pays for compiling its four statements as well as for stepping them.
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(st, sqlite3_finalize);
    };
    // SQLite's text pointer holds only until the next step or finalize, so the bytes are copied at
    // once.
    auto text = [](sqlite3_stmt* st, int i) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                           static_cast<size_t>(sqlite3_column_bytes(st, i)));
    };
    for (auto _ : state) {
        // The vectors start empty in each pass and reserve nothing, so their growth counts as part
        // of the floor.
        std::vector<std::tuple<int64_t, std::string, int64_t, int64_t, int64_t>> recipes;
        std::vector<std::tuple<int64_t, int64_t, int64_t>> inputs;
        std::vector<std::pair<int64_t, std::string>> pins;
        std::vector<std::pair<int64_t, std::string>> names;
        auto s = prepare("SELECT id, name, cycle, output_id, output_qty FROM pi_schematics");
        while (sqlite3_step(s.get()) == SQLITE_ROW)
            recipes.emplace_back(sqlite3_column_int64(s.get(), 0), text(s.get(), 1), sqlite3_column_int64(s.get(), 2),
                                 sqlite3_column_int64(s.get(), 3), sqlite3_column_int64(s.get(), 4));
        auto in = prepare("SELECT schematic_id, type_id, qty FROM pi_inputs");
        while (sqlite3_step(in.get()) == SQLITE_ROW)
            inputs.emplace_back(sqlite3_column_int64(in.get(), 0), sqlite3_column_int64(in.get(), 1),
                                sqlite3_column_int64(in.get(), 2));
        auto p = prepare("SELECT schematic_id, pin_name FROM pi_pins");
        while (sqlite3_step(p.get()) == SQLITE_ROW) pins.emplace_back(sqlite3_column_int64(p.get(), 0), text(p.get(), 1));
        auto n = prepare("SELECT id, name FROM type_info");
        while (sqlite3_step(n.get()) == SQLITE_ROW) names.emplace_back(sqlite3_column_int64(n.get(), 0), text(n.get(), 1));
        // The step loops end on any code but SQLITE_ROW, an error included. These counts tell a
        // full read of recipes and names from one that broke off.
        if (recipes.size() != kRecipes || names.size() != kTypes) std::abort();
        benchmark::DoNotOptimize(recipes);
        benchmark::DoNotOptimize(inputs);
        benchmark::DoNotOptimize(pins);
        benchmark::DoNotOptimize(names);
    }
}

void BM_ReadVolumes500(benchmark::State& state) {
    core::DbConn& db = bench_db().db;
    const std::vector<int64_t> ids = volume_ids();
    for (auto _ : state) {
        // All 500 ids go in with one call; the list itself is built outside the timed loop.
        auto volumes = app::read_volumes(db, ids);
        benchmark::DoNotOptimize(volumes);
    }
}

// The floor: one statement, bound, stepped and reset for each id.
void BM_BareStatementRebound500(benchmark::State& state) {
    sqlite3* db = bench_db().db.get();
    const std::vector<int64_t> ids = volume_ids();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // Compiled once per pass inside the timed loop, then reused for all 500 ids.
        if (sqlite3_prepare_v2(db, "SELECT volume FROM type_info WHERE id = ?1", -1, &st, nullptr) != SQLITE_OK) std::abort();
        std::vector<double> volumes;
        volumes.reserve(ids.size());
        for (int64_t id : ids) {
            // The step below stops at the row it finds and doesn't run on to SQLITE_DONE. The
            // reset ends that run so the next id can be bound; on the first id it changes nothing.
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, id);
            // An id without a row would give 0, which keeps volumes in step with ids.
            volumes.push_back(sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : 0);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(volumes);
    }
}

BENCHMARK(BM_BareStepLoopsIntoVectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPiSchematicsAndTypeNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStatementRebound500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadVolumes500)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the library reports single runs and aggregates such as mean and median.
        // Only the single runs and the median pass, and the median, which arrives later, replaces
        // the single times under the same function name.
        for (const auto& r : runs)
            if (!r.error_occurred && (r.aggregate_name.empty() || r.aggregate_name == "median"))
                ns_[r.run_name.function_name] = r.GetAdjustedRealTime() * unit_ns(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    // Runs after the last benchmark has been reported, when both times of each pair are known.
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("recipes and type names", "BM_LoadPiSchematicsAndTypeNames", "BM_BareStepLoopsIntoVectors");
        ratio("volumes of 500 types", "BM_ReadVolumes500", "BM_BareStatementRebound500");
    }

private:
    // Adjusted times come in each benchmark's own unit, so they are brought to nanoseconds before
    // being compared: 3 ms is stored as 3,000,000.
    static double unit_ns(benchmark::TimeUnit u) {
        switch (u) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
    void ratio(const char* what, const char* subject, const char* floor) const {
        auto s = ns_.find(subject), f = ns_.find(floor);
        // A command-line filter can leave out one half of a pair. Its ratio line is then skipped,
        // and a floor of zero never becomes a divisor.
        if (s == ns_.end() || f == ns_.end() || f->second <= 0) return;
        fmt::print("{}: {:.2f}x the floor ({} against {})\n", what, s->second / f->second, subject, floor);
    }
    std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reporter must outlive the run, which reports through this pointer and prints the ratios
    // from Finalize.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
