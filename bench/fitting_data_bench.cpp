// The fitting data over generated static data of the real schema (30,000
// types with 40 attributes and 3 effects each, 4,000 effects with modifier
// lists, 2,500 attributes, 150 buffs, 6,000 variants):
//  - a full load (the seven reads into a new record, names lower-cased,
//    modifier lists read, the derived members built) against the floor of
//    stepping the same seven statements and reading their columns alone;
//  - a cached call, as every fitting page makes one, against a bare mutex
//    section that copies a shared_ptr.
#include "app/fittings/fitting_data_loader.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"

#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

using namespace vantrel;

constexpr int64_t kTypes = 30000;
constexpr int64_t kAttrsPerType = 40;
constexpr int64_t kAttrIds = 2500;
constexpr int64_t kEffects = 4000;

// Setup can't go on without its data, so a failed Status ends the process. Code after the call
// relies on that: write_static_data dereferences db right after its check.
void must(const Status& s) {
    if (!s) {
        fmt::print(stderr, "fitting data bench: {}\n", s.error().text);
        std::abort();
    }
}

void write_static_data() {
    auto db = core::open_universe_db(core::universe_db_path());
    if (!db) must(std::unexpected(db.error()));
    // One transaction covers all the inserts. type_attrs alone gets 30,000 × 40 = 1,200,000 rows,
    // and SQLite would otherwise commit each row by itself. A failed TRY or TRY_VOID leaves the
    // lambda with the error.
    must(core::with_transaction(*db, [&]() -> Status {
        TRY_VOID(db->exec("INSERT INTO meta VALUES ('build', '3000000'), ('schema', '15')"));
        auto attrs = TRY(db->prepare("INSERT INTO type_attrs VALUES (?1, ?2, ?3)"));
        auto effects = TRY(db->prepare("INSERT INTO type_effects VALUES (?1, ?2, ?3)"));
        auto types = TRY(db->prepare("INSERT INTO type_info VALUES (?1, ?2, ?3, ?4, ?5, 'Cat', ?6, 1, 1.0, 1)"));
        auto variants = TRY(db->prepare("INSERT INTO type_variants VALUES (?1, ?2, 1)"));
        for (int64_t t = 1; t <= kTypes; ++t) {
            for (int64_t a = 0; a < kAttrsPerType; ++a) {
                // SQLite refuses to bind to a statement that has been stepped and not reset, so
                // each reused statement is reset before its binds.
                attrs.reset();
                // The 40 ids of a type are distinct, since a * 61 reaches at most 2,379 and so
                // never comes full circle round 2,500. Type 1 gets ids from 8 (a = 0) to 2,387 (a
                // = 39), the last with the value 58.5 + 1 = 59.5. Adding 1 keeps the ids in
                // 1..2,500, the range dogma_attrs is filled with.
                attrs.bind(1, t).bind(2, (t * 7 + a * 61) % kAttrIds + 1).bind(3, double(a) * 1.5 + double(t % 13));
                TRY_VOID(attrs.run());
            }
            for (int64_t e = 0; e < 3; ++e) {
                // Type 1 gets the effects 4, 1001 and 1998, and only the first has 1 in the third
                // column. The ids stay in 1..4,000, so each has a dogma_effects row.
                effects.reset();
                effects.bind(1, t).bind(2, (t * 3 + e * 997) % kEffects + 1).bind(3, int64_t(e == 0));
                (void)effects.run();   // an id pair that comes twice is left out
            }
            types.reset();
            const int64_t group = 100 + t % 800;
            types.bind(1, t).bind(2, fmt::format("Bench Type {} Mk {}", t, t % 9)).bind(3, group)
                .bind(4, fmt::format("Group {}", group)).bind(5, 6 + t % 4);
            // Two types in three have no meta group, which gives the readers nulls as well as
            // numbers. The null is bound outright because sqlite3_reset leaves the earlier binding
            // in place.
            if (t % 3 == 0) types.bind(6, t % 14);
            else types.bind_null(6);
            TRY_VOID(types.run());
            if (t % 5 == 0) {
                variants.reset();
                variants.bind(1, t).bind(2, t - 1);
                TRY_VOID(variants.run());
            }
        }
        auto dogma_effects = TRY(db->prepare("INSERT INTO dogma_effects VALUES (?1, ?2, ?3, ?4)"));
        for (int64_t e = 1; e <= kEffects; ++e) {
            dogma_effects.reset();
            // Doubled braces are fmt's escape for a literal brace, so the text is a JSON array of
            // two modifiers. Effect 1 yields modified 2 and modifying 6, then modified 4 and
            // modifying 2.
            dogma_effects.bind(1, e).bind(2, fmt::format("effect{}", e)).bind(3, e % 8)
                .bind(4, fmt::format(R"([{{"domain":"shipID","func":"ItemModifier","modifiedAttributeID":{},)"
                                     R"("modifyingAttributeID":{},"operation":6}},{{"domain":"charID",)"
                                     R"("func":"LocationRequiredSkillModifier","modifiedAttributeID":{},)"
                                     R"("modifyingAttributeID":{},"operation":2,"skillTypeID":3300}}])",
                                     e % kAttrIds + 1, (e * 5) % kAttrIds + 1, (e * 3) % kAttrIds + 1, e % 97 + 1));
            TRY_VOID(dogma_effects.run());
        }
        auto dogma_attrs = TRY(db->prepare("INSERT INTO dogma_attrs VALUES (?1, ?2, ?3, ?4, ?5)"));
        for (int64_t a = 1; a <= kAttrIds; ++a) {
            dogma_attrs.reset();
            dogma_attrs.bind(1, a).bind(2, fmt::format("attribute{}", a)).bind(3, double(a % 5)).bind(4, a % 2)
                .bind(5, int64_t(1));
            TRY_VOID(dogma_attrs.run());
        }
        auto buffs = TRY(db->prepare("INSERT INTO dbuffs VALUES (?1, ?2, 0, ?3)"));
        for (int64_t b = 1; b <= 150; ++b) {
            buffs.reset();
            buffs.bind(1, b).bind(2, fmt::format("Buff {}", b))
                .bind(3, fmt::format(R"([{{"domain":"shipID","func":"ItemModifier","modifiedAttributeID":{},)"
                                     R"("modifyingAttributeID":0,"operation":4}}])",
                                     b));
            TRY_VOID(buffs.run());
        }
        return ok();
    }));
}

struct Installed {
    test::TempHome home;
    // home is a member, so it is constructed before this body asks for the database path. The
    // directory has to exist before the database is opened in it. The load at the end makes the
    // first call of load_fitting_data here, outside the timed loops.
    Installed() {
        std::filesystem::create_directories(core::universe_db_path().parent_path());
        write_static_data();
        auto data = app::load_fitting_data();
        if (!data || (*data)->type_names.size() != kTypes) std::abort();
    }
};

// Built on the first call and shared after it. The benchmarks call it ahead of their state loop,
// where the clock isn't running yet.
const Installed& installed() {
    static auto* i = new Installed;   // kept to the end of the run
    return *i;
}

// The record is a local of the loop body, so each pass also pays for destroying the one it loaded.
void BM_FullLoad(benchmark::State& state) {
    (void)installed();
    for (auto _ : state) {
        auto data = app::load_fitting_tables(core::universe_db_path());
        if (!data) {
            state.SkipWithError(data.error().text.c_str());
            return;
        }
        benchmark::DoNotOptimize(data->type_attrs.size());
    }
}

// The seven statements stepped to their ends, each column read as the
// loader reads it (text left in SQLite's buffer), nothing kept.
void BM_StepColumnsFloor(benchmark::State& state) {
    (void)installed();
    constexpr std::string_view kStatements[] = {
        "SELECT type_id, attr_id, value FROM type_attrs",
        "SELECT type_id, effect_id FROM type_effects ORDER BY rowid",
        "SELECT id, category, modifiers FROM dogma_effects",
        "SELECT id, default_value, stackable, high_is_good, name FROM dogma_attrs",
        "SELECT id, name, group_id, category_id, meta_group, group_name FROM type_info",
        "SELECT id, name, lowest, modifiers FROM dbuffs",
        "SELECT type_id, parent_id FROM type_variants",
    };
    for (auto _ : state) {
        // Opening the connection is inside the timing, as a load that is given only a path has to
        // open one too. A new connection also starts with an empty page cache of its own.
        auto db = core::DbConn::open(core::universe_db_path(), SQLITE_OPEN_READWRITE);
        if (!db) {
            state.SkipWithError(db.error().text.c_str());
            return;
        }
        uint64_t sum = 0;
        for (std::string_view sql : kStatements) {
            auto st = db->prepare(sql);
            if (!st) {
                state.SkipWithError(st.error().text.c_str());
                return;
            }
            const int columns = st->column_count();
            core::for_each_row(*st, [&](core::Stmt& row) {
                for (int c = 0; c < columns; ++c) {
                    switch (row.col_type(c)) {
                        case SQLITE_INTEGER: sum += static_cast<uint64_t>(row.col_int(c)); break;
                        // Converting a negative double to an unsigned type is undefined in C++.
                        // The generated values run from 0 to 70.5, so the cast holds for them.
                        case SQLITE_FLOAT: sum += static_cast<uint64_t>(row.col_double(c)); break;
                        case SQLITE_TEXT:
                            // The length and the first byte make SQLite produce the text without
                            // copying it out. For an empty text the byte read is its terminating
                            // zero.
                            sum += static_cast<uint64_t>(sqlite3_column_bytes(row.get(), c)) +
                                   *sqlite3_column_text(row.get(), c);
                            break;
                        default: break;
                    }
                }
            });
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CachedCall(benchmark::State& state) {
    (void)installed();
    for (auto _ : state) {
        auto data = app::load_fitting_data();
        benchmark::DoNotOptimize(data);
    }
}

void BM_LockAndCopyFloor(benchmark::State& state) {
    std::mutex lock;
    auto held = std::make_shared<const int>(1);
    for (auto _ : state) {
        // Declared outside the inner block, so the copy outlives the lock and its count is dropped
        // after the mutex is free.
        std::shared_ptr<const int> copy;
        {
            std::scoped_lock hold(lock);
            copy = held;
        }
        benchmark::DoNotOptimize(copy);
    }
}

// A fixed count adds /iterations:5 to the reported name, and main has to look the result up with
// that suffix.
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StepColumnsFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CachedCall);
BENCHMARK(BM_LockAndCopyFloor);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "fitting data full load", "BM_FullLoad/iterations:5", "BM_StepColumnsFloor/iterations:5");
    test::print_ratio(rep, "fitting data cached call", "BM_CachedCall", "BM_LockAndCopyFloor");
    benchmark::Shutdown();
    return 0;
}
