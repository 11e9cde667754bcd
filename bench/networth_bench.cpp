// The finance breakdown over a generated wallet archive (200,000 journal
// entries, 100,000 transactions of 40 item types, 5 pilots, a year of daily
// snapshots), against its floor in the same run: the same SELECTs read into
// vectors plus one pass summing amounts by day into a hash map. The reader
// adds the classification, the FIFO matching, the industry cover and the
// sorted lists; it must stay a small multiple of the floor.
#include "app/readmodel/finance_reads.hpp"

#include "core/db/db.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel;

// World fills one database with rows computed from loop indices, so apart from today's date the
// content is the same on every run. Both benchmarks then work from that file in each iteration:
// load_networth gets only its path, and the floor opens a connection itself before running two
// networth SELECTs and the shared journal and transaction readers. A failed fill or read aborts
// the process, so no ratio is printed from partial data.
constexpr int kPilots = 5;
constexpr int kJournal = 200'000;
constexpr int kTrades = 100'000;
constexpr int kTypes = 40;
constexpr int kDays = 365;

constexpr std::array<std::string_view, 8> kRefTypes = {
    "bounty_prizes", "agent_mission_reward", "brokers_fee",   "transaction_tax",
    "market_escrow", "player_donation",      "contract_price", "insurance"};

struct World {
    // Declared first, so it is in place before the constructor body asks for db_path().
    test::TempHome home;
    // Taken once, so a run that passes midnight still measures against the date the rows were
    // written for.
    std::string today = app::today_utc_date_f64();
    std::vector<domain::PilotRef> pilots;

    World() {
        for (int p = 0; p < kPilots; ++p) pilots.push_back({fmt::format("Pilot {}", p), 90000001 + p, "Main"});
        auto db = core::open_db(core::db_path());
        if (!db) std::abort();
        // One transaction covers all 301,825 inserts; without it SQLite would commit each row by
        // itself. A failing TRY leaves the lambda with its error, which ends up in filled and
        // aborts below.
        auto filled = core::with_transaction(*db, [&]() -> Status {
            auto snap = TRY(db->prepare("INSERT INTO networth VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
            // Counts down from 364 to 0, so snapshots go in oldest first and the last ones carry
            // today's date.
            for (int d = kDays - 1; d >= 0; --d)
                for (int p = 0; p < kPilots; ++p) {
                    snap.bind(1, domain::shift_date(today, -d)).bind(2, pilots[p].character_id);
                    // Only the first amount changes, falling by 1e6 a day from 1.364e9 on the
                    // oldest day to 1e9 today.
                    snap.bind(3, 1e9 + d * 1e6).bind(4, 2e9).bind(5, 3e8).bind(6, 1e8);
                    TRY_VOID(snap.run());
                    // SQLite refuses new bindings on a stepped statement until it is reset. Every
                    // parameter is bound again on each turn, so no value carries over.
                    snap.reset();
                }
            auto journal = TRY(db->prepare("INSERT INTO journal (id, character_id, date, ref_type, amount, "
                                           "first_party_id, second_party_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
            for (int i = 0; i < kJournal; ++i) {
                const int64_t pilot = pilots[i % kPilots].character_id;
                // Dates cycle through the year, about 548 entries a day. Since 365 is a multiple
                // of 5, a pilot's entries fall on every fifth day: pilot 0 has those 0, 5, 10 and
                // so on up to 360 days ago.
                const std::string day = domain::shift_date(today, -(i % kDays));
                const std::string_view ref = kRefTypes[static_cast<size_t>(i) % kRefTypes.size()];
                // The sign repeats every 3 entries and the ref type every 8, so each type occurs
                // with both signs. Entry 0 is a bounty_prizes of -1,000 and entry 8 one of +9,000;
                // sizes stay between 1,000 and 997,000.
                const double amount = (i % 3 == 0 ? -1.0 : 1.0) * (1000 + i % 997 * 1000.0);
                journal.bind(1, int64_t{i + 1}).bind(2, pilot).bind(3, fmt::format("{}T{:02}:00:00Z", day, i % 24));
                // The two parties are always different pilots of the five; the last one wraps
                // round to pair with the first.
                journal.bind(4, ref).bind(5, amount).bind(6, pilots[(i + 1) % kPilots].character_id).bind(7, pilot);
                TRY_VOID(journal.run());
                journal.reset();
            }
            auto trade = TRY(db->prepare("INSERT INTO transactions (transaction_id, character_id, date, type_id, "
                                         "quantity, unit_price, is_buy) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
            for (int i = 0; i < kTrades; ++i) {
                // Integer division spreads the trades evenly, so days rise with the id: trade 0 is
                // 364 days old, trade 50,000 is 182 days old and trade 99,999 is from today. The
                // hour still cycles within a day.
                const std::string day = domain::shift_date(today, -(kDays - 1 - i * kDays / kTrades));
                trade.bind(1, int64_t{i + 1}).bind(2, pilots[i % kPilots].character_id);
                trade.bind(3, fmt::format("{}T{:02}:{:02}:00Z", day, i % 24, i % 60)).bind(4, int64_t{34 + i % kTypes});
                // Two buys are followed by one sell. Type 34 comes up at i = 0, 40 and 80, which
                // gives buy, buy, sell, so every type has sells to match against buys.
                trade.bind(5, int64_t{1 + i % 50}).bind(6, 100.0 + i % 13).bind(7, int64_t{i % 3 != 2});
                TRY_VOID(trade.run());
                trade.reset();
            }
            return ok();
        });
        if (!filled) std::abort();
    }
};

World& world() {
    static World* w = new World;   // kept to the end: the benchmarks share it
    return *w;
}

void BM_LoadNetworth(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        auto s = app::load_networth(core::db_path(), w.pilots, w.today);
        // A failed or incomplete result would make the timing meaningless, so the run stops.
        if (!s || s->pilots.size() != kPilots) std::abort();
        benchmark::DoNotOptimize(s);
    }
}

// The floor: the reads alone, into plain rows, and one pass of sums by day.
void BM_SameSelectsAndDailySums(benchmark::State& state) {
    // Called for its effect: it makes sure the database is filled before timing starts. This
    // benchmark is registered first, so in a full run the filling happens here.
    World& w = world();
    (void)w;
    for (auto _ : state) {
        auto db = core::open_db(core::db_path());
        if (!db) std::abort();
        struct Snap {
            int64_t id;
            double wallet, assets, sell, escrow;
            std::string date;
        };
        std::vector<Snap> latest;
        std::vector<domain::HistoryPoint> history;
        // Steps a statement to its end and hands each row to the callback. An error from step
        // aborts, while a false value means there are no more rows.
        auto read = [&](std::string_view sql, auto&& row) {
            auto st = db->prepare(sql);
            if (!st) std::abort();
            for (;;) {
                auto more = st->step();
                if (!more) std::abort();
                if (!*more) break;
                row(*st);
            }
        };
        // The inner SELECT finds each pilot's newest date and the join fetches that day's row, so
        // five rows come back. MAX compares text, which works because the dates are written year
        // first.
        read("SELECT n.character_id, n.wallet, n.assets, n.sell_orders, n.buy_escrow, n.date FROM networth n "
             "JOIN (SELECT character_id, MAX(date) d FROM networth GROUP BY character_id) m "
             "ON n.character_id = m.character_id AND n.date = m.d",
             [&](const core::Stmt& st) {
                 latest.push_back({st.col_int(0), st.col_double(1), st.col_double(2), st.col_double(3),
                                   st.col_double(4), st.col_text(5)});
             });
        read("SELECT date, character_id, wallet + assets + sell_orders + buy_escrow FROM networth ORDER BY date, "
             "character_id",
             [&](const core::Stmt& st) { history.push_back({st.col_text(0), st.col_int(1), st.col_double(2)}); });
        auto journal = app::read_journal(*db);
        auto trades = app::read_transactions(*db);
        if (!journal || !trades) std::abort();
        std::unordered_map<std::string, double> by_day;
        // The first ten characters of the timestamp are the day, so all hours of a day add up
        // under one key.
        for (const auto& e : *journal) by_day[e.date.substr(0, 10)] += e.amount;
        benchmark::DoNotOptimize(by_day);
        benchmark::DoNotOptimize(latest);
        benchmark::DoNotOptimize(history);
    }
}

BENCHMARK(BM_SameSelectsAndDailySums)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNetworth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "finance breakdown of 200,000 journal entries", "BM_LoadNetworth",
                      "BM_SameSelectsAndDailySums");
    benchmark::Shutdown();
    return 0;
}
