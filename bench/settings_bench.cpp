// A setting read as a page does it on every request (setting_get on vantrel.db,
// through the pool of kept connections), against the floor of the same
// statement on a connection that stays open; the read on a connection opened
// for it (how each use went before the pool) for comparison.
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/config.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vantrel;
using namespace vantrel::core;

constexpr std::string_view kKey = "ui.jumps";
constexpr std::string_view kSelect = "SELECT value FROM settings WHERE key = ?1";

// Both variables are set and the config is reset before db_path() is asked, so a path worked out
// from the environment lands in the temporary folder.
struct BenchHome {
    fs::path root;
    fs::path file;

    BenchHome() {
        // mkdtemp writes the chosen name over the six X's, so it needs a writable string of its
        // own.
        std::string tmpl = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        setenv("VANTREL_HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
        reset_config_for_tests();
        file = db_path();
        // This writes the one row that all the benchmarks read. Without it each of them would stop
        // with "no setting", so a failure ends the program at once.
        if (!setting_set(file, kKey, boost::json::value(5))) std::abort();
    }
    ~BenchHome() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on the first call, which each benchmark makes ahead of its loop, so the setup is never
// timed.
BenchHome& home() {
    static BenchHome h;
    return h;
}

// The statement is prepared anew on each call, so the floor covers preparing, binding, stepping
// and reading the column, but not opening.
void read_once(benchmark::State& state, DbConn& db) {
    auto st = db.prepare(kSelect);
    if (!st) return state.SkipWithError(st.error().text.c_str());
    st->bind(1, kKey);
    auto row = st->step();
    // The outer check catches a failed step, the inner one a step that gave no row.
    if (!row || !*row) return state.SkipWithError("no setting");
    benchmark::DoNotOptimize(st->col_text(0));
}

void BM_ReadOnAKeptConnection(benchmark::State& state) {
    auto db = open_db(home().file);
    if (!db) return state.SkipWithError(db.error().text.c_str());
    for (auto _ : state) read_once(state, *db);
}

void BM_SettingGet(benchmark::State& state) {
    const fs::path file = home().file;
    for (auto _ : state) {
        auto v = setting_get(file, kKey);
        if (!v || !*v) state.SkipWithError("no setting");
        benchmark::DoNotOptimize(v);
    }
}

void BM_ReadOnAFreshOpen(benchmark::State& state) {
    const fs::path file = home().file;
    for (auto _ : state) {
        // The connection lives for one iteration, so its destruction is timed along with its
        // opening.
        auto db = open_db(file);
        if (!db) return state.SkipWithError(db.error().text.c_str());
        read_once(state, *db);
    }
}

BENCHMARK(BM_ReadOnAKeptConnection);
BENCHMARK(BM_SettingGet);
BENCHMARK(BM_ReadOnAFreshOpen);

// Prints each read's ratio to the floor after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            // With repetitions, plain runs overwrite each other and the median, reported after
            // them, replaces the last one. Mean and deviation are passed over.
            if (r.aggregate_name.empty() || r.aggregate_name == "median")
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto floor = times_.find("BM_ReadOnAKeptConnection");
        // A filter on the command line can leave the floor out. There is then nothing to divide
        // by, and no ratio is printed.
        if (floor == times_.end() || floor->second <= 0) return;
        for (const char* name : {"BM_SettingGet", "BM_ReadOnAFreshOpen"}) {
            if (auto t = times_.find(name); t != times_.end())
                fmt::print("{} / BM_ReadOnAKeptConnection: {:.2f}x\n", name, t->second / floor->second);
        }
    }

private:
    // Keyed by the bare function name, so the names in Finalize() must match the registered
    // functions.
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
