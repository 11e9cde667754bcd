// The Ledger tab over an archive of 20,000 finished manufacturing jobs and
// 200,000 wallet transactions in the encrypted user database, against its
// floor in the same run: the tab's two SELECTs read bare into vectors on the
// same database and one first-in-first-out pass over the transactions.
#include "app/industry/ledger_tab.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "domain/finance/finance_summary.hpp"
#include "domain/finance/trade_matching.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

constexpr int kJobs = 20'000;
constexpr int kTransactions = 200'000;
// Draws run from 1 to 400. Jobs build types 10,001 to 10,400, while types 20,001 to 20,400 occur
// only in transactions.
constexpr int64_t kProducts = 400;

// The temporary home is a member declared ahead of the constructor body, so it is in place before
// db_path() is asked for and lasts as long as the world does.
struct World {
    test::TempHome home;

    World() {
        auto db = core::open_db(core::db_path()).value();
        (void)core::setting_set(core::db_path(), "trader_fees",
                                boost::json::object{{"broker_pct", 1.5}, {"sales_tax_pct", 3.375}});
        // The fixed seed repeats the same rows on every run with the same standard library.
        std::mt19937_64 rng(7);
        std::uniform_int_distribution<int64_t> product(1, kProducts), units(1, 500), day(1, 28);
        (void)db.exec("BEGIN");
        // Both insert loops run inside the one transaction opened above, which spares SQLite a
        // commit for each of the 220,000 rows.
        auto jobs = db.prepare("INSERT INTO industry_jobs VALUES (?1, 90000001, 1, 1, ?2, 1, ?3, 1000, ?4, 0, "
                               "'2026-01-01T00:00:00Z', ?5, 'delivered')").value();
        for (int i = 0; i < kJobs; ++i) {
            // A stepped statement must be reset before SQLite accepts new bindings, which lets one
            // prepared statement serve every row.
            jobs.reset();
            jobs.bind(1, int64_t{i + 1}).bind(2, 10'000 + product(rng)).bind(3, units(rng));
            // Every tenth job has a negative material cost. The floor's SELECT passes such a value
            // through as it is instead of adding the job cost to it.
            jobs.bind(4, i % 10 == 0 ? -1.0 : 50'000.0);
            // The integer division spreads the jobs over the year: i = 0 gives month 1, i = 1,667
            // gives month 2 and the last job gives month 12. Days stop at 28, so the date is valid
            // in every month.
            jobs.bind(5, fmt::format("2026-{:02}-{:02}T12:00:00Z", 1 + i * 12 / kJobs, day(rng)));
            (void)jobs.run();
        }
        auto trades = db.prepare("INSERT INTO transactions VALUES (?1, ?2, ?3, ?4, ?5, 120.5, ?6, 60003760, 1)").value();
        for (int i = 0; i < kTransactions; ++i) {
            trades.reset();
            // A quarter are of types never built, a tenth are purchases.
            const int64_t type = i % 4 == 0 ? 20'000 + product(rng) : 10'000 + product(rng);
            trades.bind(1, int64_t{i + 1}).bind(2, int64_t{90000001 + i % 3});
            trades.bind(3, fmt::format("2026-{:02}-{:02}T{:02}:00:00Z", 1 + i * 12 / kTransactions, day(rng), i % 24));
            trades.bind(4, type).bind(5, units(rng)).bind(6, int64_t{i % 10 == 0 ? 1 : 0});
            (void)trades.run();
        }
        (void)db.exec("COMMIT");
    }
};

World& world() {
    static World w;
    return w;
}

void BM_LedgerTab(benchmark::State& state) {
    // Builds the database before the loop starts, so the inserts are not timed.
    world();
    for (auto _ : state) benchmark::DoNotOptimize(app::render_job_ledger(nullptr));
}

void BM_TwoSelectsAndOneMatch(benchmark::State& state) {
    world();
    for (auto _ : state) {
        // Opened in each pass, so opening the database is part of the floor's time.
        auto db = core::open_db(core::db_path()).value();
        std::vector<domain::IndustryJob> builds;
        auto jobs = db.prepare("SELECT product_type_id, end_date, units, CASE WHEN material_cost < 0 THEN "
                               "material_cost ELSE cost + material_cost END FROM industry_jobs WHERE activity = 1 "
                               "AND status IN ('delivered', 'ready') AND product_type_id IS NOT NULL").value();
        while (jobs.step().value_or(false))
            builds.push_back({jobs.col_int(0), jobs.col_text(1), jobs.col_int(2), jobs.col_double(3)});
        std::vector<domain::Trade> trades;
        // First-in-first-out matching depends on this order. The zero-padded dates sort by time as
        // plain text, and the character and transaction ids settle rows that share an hour.
        auto st = db.prepare("SELECT date, character_id, type_id, quantity, unit_price, is_buy\n"
                             "             FROM transactions ORDER BY date, character_id, transaction_id").value();
        while (st.step().value_or(false))
            trades.push_back({st.col_text(0), st.col_int(1), st.col_int(2), st.col_int(3), st.col_double(4),
                              st.col_int(5) != 0});
        benchmark::DoNotOptimize(domain::fifo_match_sales(trades));
        benchmark::DoNotOptimize(builds);
    }
}

BENCHMARK(BM_TwoSelectsAndOneMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerTab)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // No suffix here, as these benchmarks are registered without UseRealTime.
    test::print_ratio(rep, "job ledger", "BM_LedgerTab", "BM_TwoSelectsAndOneMatch");
    benchmark::Shutdown();
    return 0;
}
