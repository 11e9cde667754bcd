// The "Plan and results" panel over 90 days of 20 pilots' colony readings,
// sales and customs taxes. Against its floor in the same run: the same two
// databases opened and the same statements prepared and stepped over the same
// rows, reading every column and doing nothing with it. After the table: the ratio.
#include "app/planetary/pi_plan_results.hpp"

#include "app/pagekit/format.hpp"
#include "core/db/db.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace vantrel;

constexpr int kPilots = 20, kPlanetsPerPilot = 3, kDays = 90, kSalesPerDay = 5;
// A fixed time, given to the page clock as well as to the fixture's dates and the floor's cutoff,
// so the rows stay inside the window whenever the benchmark is run.
constexpr double kNow = 1'700'000'000;
constexpr int64_t kFirstPlanet = 40'000'000, kGood = 2393;

// Ends the program at the first failed statement, so nothing is timed over a half-filled database.
void must(const Status& s) {
    if (!s) {
        fmt::print(stderr, "fixture: {}\n", s.error().text);
        std::exit(1);
    }
}

// The temporary home comes first because the constructor asks for both database paths, which
// should lie inside it. The report and the databases describe the same pilots and planets by id.
struct Fixture {
    test::TempHome home;
    test::FakePageClock clock{kNow};
    app::PiReport report;
    Fixture() {
        report.systems_label = "Ikao";
        for (int p = 0; p < kPilots; ++p) {
            app::PiPilot pilot{.name = fmt::format("Pilot & {}", p), .character_id = 1000 + p};
            pilot.command_centers_here = {{"Barren", 1}};
            pilot.assets_read = true;
            report.pilots.push_back(std::move(pilot));
            for (int k = 0; k < kPlanetsPerPilot; ++k) {
                // A flat planet number that is also the planet's position in report.planets: pilot
                // 19 with k = 2 gives 59, named "Ikao 60".
                const int i = p * kPlanetsPerPilot + k;
                report.planets.push_back({.name = fmt::format("Ikao {}", i + 1),
                                          .planet_type = k == 0 ? "Barren" : "Gas",
                                          .planet_id = kFirstPlanet + i});
                // The colony points at its pilot and planet by position, so both have to be pushed
                // in this same order.
                app::PlannedColony c{.pilot_index = size_t(p), .planet_index = size_t(i)};
                c.row.option.name = "Toxic Metals";
                c.row.option.isk_a_day = 900'000 + i;
                c.row.customs_tax = 40'000;
                report.planned_colonies.push_back(std::move(c));
            }
        }

        std::filesystem::create_directories(core::universe_db_path().parent_path());
        auto sde = core::DbConn::open(core::universe_db_path());
        // If the open failed, its error goes to must() and the program ends there, so the later
        // uses of sde have a connection behind them.
        must(sde ? sde->exec("CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT NOT NULL, group_id INTEGER "
                             "NOT NULL, group_name TEXT NOT NULL, category_id INTEGER NOT NULL, category_name TEXT "
                             "NOT NULL, meta_group INTEGER, portion INTEGER NOT NULL, volume REAL NOT NULL, market "
                             "INTEGER NOT NULL)")
                 : Status(std::unexpected(sde.error())));
        // The one good sold, among a hundred the static data lists.
        for (int64_t i = 0; i < 100; ++i)
            must(sde->exec(fmt::format("INSERT INTO type_info VALUES ({}, 'Good', 1, 'G', 43, 'Planetary "
                                       "Commodities', NULL, 1, 0.38, 1)",
                                       i == 0 ? kGood : 5000 + i)));

        auto db = core::open_db(core::db_path());
        // One transaction around some 16,000 inserts; without it SQLite would commit each row by
        // itself and the setup would be far slower.
        must(db ? db->exec("BEGIN") : Status(std::unexpected(db.error())));
        // Shared by sales and tax rows. Ids need only be unique within a table, so the gaps this
        // leaves in each do no harm.
        int64_t id = 1;
        // Counts down to zero inclusive, so there are 91 days, oldest first, the last being the
        // day of kNow.
        for (int back = kDays; back >= 0; --back) {
            const std::string day = app::format_unix_date(kNow - back * 86'400.0);
            for (int p = 0; p < kPilots; ++p) {
                for (int k = 0; k < kPlanetsPerPilot; ++k)
                    must(db->exec(fmt::format("INSERT INTO pi_daily VALUES ('{}', {}, {}, {}, {}, {})", day, 1000 + p,
                                              kFirstPlanet + p * kPlanetsPerPilot + k, kGood, k, 300'000 + back)));
                // Sale 3 is marked as a purchase and sale 4 is of type 34, which the static data
                // above doesn't list. That leaves three planetary sales per pilot and day, worth 3
                // * 100 * 1500 = 450,000.
                for (int s = 0; s < kSalesPerDay; ++s)
                    must(db->exec(fmt::format("INSERT INTO transactions (transaction_id, character_id, date, type_id, "
                                              "quantity, unit_price, is_buy) VALUES ({}, {}, '{}T10:{:02}:00Z', {}, "
                                              "100, 1500, {})",
                                              id++, 1000 + p, day, s, s == 4 ? 34 : kGood, s == 3 ? 1 : 0)));
                // One tax row per pilot and day, negative because it is money paid: 20 pilots make
                // -500,000 a day.
                must(db->exec(fmt::format("INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES ({}, "
                                          "{}, '{}T11:00:00Z', 'planetary_export_tax', -25000)",
                                          id++, 1000 + p, day)));
            }
        }
        must(db->exec("COMMIT"));
    }
};

// Held by pointer and not destroyed, so the temporary home and the clock last until the process
// ends.
Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_PlanAndResults20Pilots90Days(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::string html = app::render_plan_and_results(f.report);
        benchmark::DoNotOptimize(html);
    }
}

// Prepares one statement and hands each row to read. An empty since means the statement has no ?1,
// and nothing is bound.
template <class F>
void step_all(core::DbConn& db, std::string_view sql, std::string_view since, F&& read) {
    auto stmt = db.prepare(sql);
    if (!stmt) return;
    if (!since.empty()) stmt->bind(1, since);
    core::for_each_row(*stmt, read);
}

// The floor: the panel's statements, stepped and read.
void BM_TheStatementsSteppedBare(benchmark::State& state) {
    // Called for its effect alone: the databases have to be filled before the loop opens them.
    fixture();
    // 7,776,000 seconds are 90 days, so the cutoff is the fixture's oldest day. Dates compare as
    // text, and a day with a time after it sorts above the bare day, so that day's rows are
    // included.
    const std::string since = app::format_unix_date(kNow - 7'776'000);
    for (auto _ : state) {
        // Every column read is added in here, which keeps the compiler from dropping the reads.
        double sink = 0;
        auto db = core::open_db(core::db_path());
        auto sde = core::universe_db_connect();
        if (!db || !sde) state.SkipWithError("no database");
        // Only the newest day's rows come back: 20 pilots with 3 planets, 60 rows.
        step_all(*db,
                 "SELECT character_id, planet_id, value, units FROM pi_daily WHERE date = (SELECT MAX(date) FROM "
                 "pi_daily)",
                 "", [&](core::Stmt& s) { sink += double(s.col_int(0) + s.col_int(1)) + s.col_double(2) + s.col_double(3); });
        step_all(*db, "SELECT date, SUM(value) FROM pi_daily GROUP BY date ORDER BY date", "",
                 [&](core::Stmt& s) { sink += double(s.col_text(0).size()) + s.col_double(1); });
        step_all(*sde, "SELECT id FROM type_info WHERE category_name = 'Planetary Commodities'", "",
                 [&](core::Stmt& s) { sink += double(s.col_int(0)); });
        // The largest result by far: four of the five daily rows aren't purchases, so 91 * 20 * 4
        // = 7,280 rows are stepped.
        step_all(*db,
                 "SELECT substr(date, 1, 10), type_id, quantity * unit_price FROM transactions WHERE is_buy = 0 AND "
                 "date >= ?1",
                 since, [&](core::Stmt& s) { sink += double(s.col_text(0).size() + s.col_int(1)) + s.col_double(2); });
        step_all(*db,
                 "SELECT substr(date, 1, 10), SUM(amount) FROM journal WHERE ref_type IN ('planetary_export_tax', "
                 "'planetary_import_tax') AND date >= ?1 GROUP BY 1",
                 since, [&](core::Stmt& s) { sink += double(s.col_text(0).size()) + s.col_double(1); });
        benchmark::DoNotOptimize(sink);
    }
}

BENCHMARK(BM_PlanAndResults20Pilots90Days)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TheStatementsSteppedBare)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    auto& f = fixture();
    const std::string html = app::render_plan_and_results(f.report);
    // Checks the panel before anything is timed: the last pilot's row has to be there, with its
    // "&" escaped, and the notice for missing daily figures must not be. Otherwise the ratio would
    // describe an almost empty page.
    if (html.find("<td><b>Pilot &amp; 19</b></td>") == std::string::npos || html.find("No daily figures yet.") != std::string::npos) {
        fmt::print(stderr, "the panel doesn't show the fixture's rows and sales\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "the plan and results panel over 20 pilots and 90 days",
                               "BM_PlanAndResults20Pilots90Days", "BM_TheStatementsSteppedBare");
    benchmark::Shutdown();
    return 0;
}
