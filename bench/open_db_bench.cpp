// open_db on a database whose schema is current, against the floor of a bare
// sqlite3_open_v2 keyed with the same raw key (with and without the schema load
// a first statement brings); callers that open per use pay it each time. And a
// setting read as pages do it on every request (setting_get, through the pool
// of kept connections) against the floor of the same statement on a connection
// that stays open, with the read on a connection opened for it for comparison.
#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/db/settings.hpp"

#include <boost/json.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vantrel;
using namespace vantrel::core;

constexpr std::string_view kSettingKey = "ui.jumps";
constexpr std::string_view kSettingSelect = "SELECT value FROM settings WHERE key = ?1";

struct BenchHome {
    fs::path root;
    fs::path file;
    std::string raw_key;

    BenchHome() {
        std::string tmpl = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        setenv("VANTREL_HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
        reset_config_for_tests();
        file = db_path();
        auto db = open_db(file);   // creates the key and the whole schema once
        if (!db) std::abort();
        raw_key = raw_key_value(database_key(file.parent_path()).value());
        if (!setting_set(file, kSettingKey, boost::json::value(5))) std::abort();
    }
    ~BenchHome() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

BenchHome& home() {
    static BenchHome h;
    return h;
}

void BM_OpenDbCurrentSchema(benchmark::State& state) {
    const fs::path file = home().file;
    for (auto _ : state) {
        auto db = open_db(file);
        if (!db) state.SkipWithError(db.error().text.c_str());
        benchmark::DoNotOptimize(db);
    }
}

// The floor: open, key, and one read of the header (the key is only used on a read).
// With `sql` set to the WAL pragma, the read also loads the schema, as a
// caller's first statement would.
void bare_open(benchmark::State& state, const char* sql) {
    const std::string file = home().file.string();
    const std::string& key = home().raw_key;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_key_v2(db, "main", key.data(), static_cast<int>(key.size()));
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (sqlite3_step(st) != SQLITE_ROW) state.SkipWithError("bare open could not read the file");
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }
}

void BM_BareOpenWithKey(benchmark::State& state) { bare_open(state, "PRAGMA user_version"); }
void BM_BareOpenWithKeyAndSchema(benchmark::State& state) { bare_open(state, "PRAGMA journal_mode = WAL"); }

void read_setting(benchmark::State& state, DbConn& db) {
    auto st = db.prepare(kSettingSelect);
    if (!st) return state.SkipWithError(st.error().text.c_str());
    st->bind(1, kSettingKey);
    auto row = st->step();
    if (!row || !*row) return state.SkipWithError("no setting");
    benchmark::DoNotOptimize(st->col_text(0));
}

void BM_SettingReadOnAKeptConnection(benchmark::State& state) {
    auto db = open_db(home().file);
    if (!db) return state.SkipWithError(db.error().text.c_str());
    for (auto _ : state) read_setting(state, *db);
}

void BM_SettingGet(benchmark::State& state) {
    const fs::path file = home().file;
    for (auto _ : state) {
        auto v = setting_get(file, kSettingKey);
        if (!v || !*v) state.SkipWithError("no setting");
        benchmark::DoNotOptimize(v);
    }
}

void BM_SettingReadOnAFreshOpen(benchmark::State& state) {
    const fs::path file = home().file;
    for (auto _ : state) {
        auto db = open_db(file);
        if (!db) return state.SkipWithError(db.error().text.c_str());
        read_setting(state, *db);
    }
}

BENCHMARK(BM_BareOpenWithKey);
BENCHMARK(BM_BareOpenWithKeyAndSchema);
BENCHMARK(BM_OpenDbCurrentSchema);
BENCHMARK(BM_SettingReadOnAKeptConnection);
BENCHMARK(BM_SettingGet);
BENCHMARK(BM_SettingReadOnAFreshOpen);

// Prints each measured path's ratio to its floor after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One figure per benchmark: the run itself, or the median when repeated.
        for (const auto& r : runs) {
            if (r.aggregate_name.empty() || r.aggregate_name == "median")
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_OpenDbCurrentSchema", "BM_BareOpenWithKey"},
            {"BM_OpenDbCurrentSchema", "BM_BareOpenWithKeyAndSchema"},
            {"BM_SettingGet", "BM_SettingReadOnAKeptConnection"},
            {"BM_SettingReadOnAFreshOpen", "BM_SettingReadOnAKeptConnection"},
        };
        for (const auto& [name, floor_name] : pairs) {
            auto measured = times_.find(name);
            auto floor = times_.find(floor_name);
            if (floor == times_.end() || measured == times_.end() || floor->second <= 0) continue;
            fmt::print("{} / {}: {:.2f}x\n", name, floor_name, measured->second / floor->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
