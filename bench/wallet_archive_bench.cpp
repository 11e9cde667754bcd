// One pilot's wallet archive written as the finance sync writes it (10,000
// journal entries and 5,000 transactions from ESI's JSON, one transaction)
// against the floor of a bare prepared-insert loop over the same values in one
// transaction on the same encrypted database.
#include "app/sync/finance_sync.hpp"
#include "core/db/db.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"

#include <boost/json.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace vantrel;

// The counts size the generated data and also feed the items-processed figure, so one iteration of
// either benchmark counts as 15,000 rows.
constexpr int kJournal = 10'000;
constexpr int kTransactions = 5'000;

struct BenchHome {
    fs::path root;
    core::DbConn db;
    json::value journal;
    std::vector<json::value> transactions;

    // The environment is set before db_path() asks config() for the file, so the database lands in
    // the temporary folder. open_db then runs the whole schema ladder, which creates the journal
    // and transactions tables that the floor inserts into directly.
    BenchHome() {
        // mkdtemp overwrites the X's in place, so the template has to be a writable string.
        std::string tmpl = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        setenv("VANTREL_HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
        core::reset_config_for_tests();
        auto opened = core::open_db(core::db_path());
        if (!opened) std::abort();
        db = std::move(*opened);

        json::array entries;
        // For i = 7 the entry has id 20000000007, amount 7.5 and context_id 6000000007, which is
        // the transaction built from the same i.
        for (int i = 0; i < kJournal; ++i)
            entries.push_back(json::parse(fmt::format(
                R"({{"id":{},"date":"2026-12-30T10:00:00Z","ref_type":"market_transaction","amount":{}.5,)"
                R"("balance":123456789.25,"first_party_id":2112625428,"second_party_id":90000001,)"
                R"("description":"Market: Ada Lovelace bought stuff","context_id":{},"context_id_type":"market_transaction_id"}})",
                20'000'000'000 + i, i, 6'000'000'000 + i)));
        journal = std::move(entries);
        // For i = 53 this gives type_id 34 + 3 = 37, quantity 153, is_buy true and journal_ref_id
        // 20000000053. The floor repeats these formulas, so a change here belongs there too.
        for (int i = 0; i < kTransactions; ++i)
            transactions.push_back(json::parse(fmt::format(
                R"({{"transaction_id":{},"date":"2026-12-30T11:00:00Z","type_id":{},"quantity":{},"unit_price":5.25,)"
                R"("is_buy":{},"is_personal":true,"location_id":60003760,"client_id":2112625428,"journal_ref_id":{}}})",
                6'000'000'000 + i, 34 + i % 50, 100 + i, i % 2 ? "true" : "false", 20'000'000'000 + i)));
    }
    ~BenchHome() {
        // Members are destroyed only after this body, so the connection is closed by hand before
        // its folder is deleted.
        db.close();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

BenchHome& home() {
    // Built on the first call and shared by both benchmarks, whose rows pile up in the same
    // database.
    static BenchHome h;
    return h;
}

// Each run is a new pilot, so every row is a new row.
int64_t next_pilot() {
    static int64_t id = 90'000'000;
    // Both tables are keyed by character and id. With a repeated pilot, INSERT OR IGNORE would
    // skip the rows and the floor would time no writes.
    return ++id;
}

void BM_WalletArchiveWrite(benchmark::State& state) {
    auto& h = home();
    for (auto _ : state) {
        auto written = app::write_wallet_archive(h.db, next_pilot(), h.journal, h.transactions);
        if (!written) return state.SkipWithError(written.error().text.c_str());
    }
    state.SetItemsProcessed(state.iterations() * (kJournal + kTransactions));
}

// The floor: the same values bound straight from memory, no JSON read.
void BM_BarePreparedInserts(benchmark::State& state) {
    auto& h = home();
    struct J { int64_t id; double amount; };
    std::vector<J> journal;
    // The values are pulled out of the JSON before the timed loop starts.
    for (const auto& e : h.journal.as_array()) journal.push_back({e.at("id").to_number<int64_t>(), e.at("amount").to_number<double>()});
    for (auto _ : state) {
        const int64_t pilot = next_pilot();
        if (!h.db.exec("BEGIN")) return state.SkipWithError("begin");
        // No columns are named, so the bind numbers follow the table's column order: id,
        // character_id, date and so on.
        auto js = h.db.prepare("INSERT OR IGNORE INTO journal VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
        auto ts = h.db.prepare("INSERT OR IGNORE INTO transactions VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
        if (!js || !ts) return state.SkipWithError("prepare");
        for (const J& j : journal) {
            // SQLite refuses new bindings on a statement that has run until it is reset.
            js->reset();
            js->bind(1, j.id).bind(2, pilot).bind(3, "2026-12-30T10:00:00Z").bind(4, "market_transaction");
            js->bind(5, j.amount).bind(6, 123456789.25).bind(7, int64_t{2112625428}).bind(8, int64_t{90000001});
            js->bind(9, "Market: Ada Lovelace bought stuff");
            if (!js->run()) return state.SkipWithError("journal insert");
        }
        for (int i = 0; i < kTransactions; ++i) {
            ts->reset();
            ts->bind(1, int64_t{6'000'000'000} + i).bind(2, pilot).bind(3, "2026-12-30T11:00:00Z").bind(4, int64_t{34 + i % 50});
            ts->bind(5, int64_t{100 + i}).bind(6, 5.25).bind(7, int64_t{i % 2}).bind(8, int64_t{60003760});
            ts->bind(9, int64_t{2112625428});
            if (!ts->run()) return state.SkipWithError("transaction insert");
        }
        // The commit is inside the loop, so its cost counts towards the floor.
        if (!h.db.exec("COMMIT")) return state.SkipWithError("commit");
    }
    state.SetItemsProcessed(state.iterations() * (kJournal + kTransactions));
}

BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalletArchiveWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Results are looked up by registered name, so renaming a benchmark function means changing
    // its string here.
    test::print_ratio(reporter, "wallet archive write", "BM_WalletArchiveWrite", "BM_BarePreparedInserts");
    benchmark::Shutdown();
    return 0;
}
