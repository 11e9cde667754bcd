/*
 * Runs fixed queries over the archive and turns their rows into the domain's structs, leaving the
 * arithmetic to finance_summary and match_trade_batches. load_networth gathers its inputs in two
 * grades: net worth, journal and transactions must read or the whole load fails, while the rest
 * falls back to empty values. each_row serves the strict reads by passing errors up; the lenient
 * readers step by hand and stop quietly. Column numbers in the readers follow the SELECT lists, so
 * the two must change together.
 */
#include "app/readmodel/finance_reads.hpp"

#include "app/market/trader_fees.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/settings.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/trade/dates.hpp"

#include <utility>

namespace vantrel::app {
namespace {

using domain::FinanceInputs;

// The join keeps each pilot's rows of that pilot's own newest date, so pilots last recorded on
// different days all appear.
constexpr std::string_view kLatestSql =
    "SELECT n.character_id, n.wallet, n.assets, n.sell_orders, n.buy_escrow, n.date\n"
    "             FROM networth n\n"
    "             JOIN (SELECT character_id, MAX(date) d FROM networth GROUP BY character_id) m\n"
    "               ON n.character_id = m.character_id AND n.date = m.d";
// One total per row: wallet 100, assets 50, sell orders 20 and escrow 5 read as 175.
constexpr std::string_view kHistorySql =
    "SELECT date, character_id, wallet + assets + sell_orders + buy_escrow\n"
    "             FROM networth ORDER BY date, character_id";
constexpr std::string_view kJournalSql =
    "SELECT date, character_id, ref_type, amount,\n"
    "                    COALESCE(first_party_id, 0), COALESCE(second_party_id, 0)\n"
    "             FROM journal ORDER BY date, character_id, id";
constexpr std::string_view kTransactionsSql =
    "SELECT date, character_id, type_id, quantity, unit_price, is_buy\n"
    "             FROM transactions ORDER BY date, character_id, transaction_id";
constexpr std::string_view kFirstJournalSql = "SELECT MIN(date) FROM journal";
// A negative material cost is passed on as it stands, so adding the job cost can't hide it: cost
// 10 with material 90 gives 100, but cost 10 with material -1 gives -1, not 9.
constexpr std::string_view kIndustryJobsSql =
    "SELECT product_type_id, end_date, units,\n"
    "                    CASE WHEN material_cost < 0 THEN material_cost ELSE cost + material_cost END\n"
    "             FROM industry_jobs\n"
    "             WHERE activity = 1 AND status IN ('delivered', 'ready') AND product_type_id IS NOT NULL";
constexpr std::string_view kPlanetarySql =
    "SELECT id FROM type_info WHERE category_name = 'Planetary Commodities'";

// Runs the statement to its end, handing each row to `row`.
template <class F>
Status each_row(core::DbConn& db, std::string_view sql, F&& row) {
    // A failed prepare or step returns its error from here; rows handed over before a failing step
    // have already reached `row`.
    auto st = TRY(db.prepare(sql));
    while (TRY(st.step())) row(st);
    return ok();
}

std::optional<std::string> last_sync_time(const std::filesystem::path& db_file) {
    auto value = core::setting_get(db_file, kFinanceSyncedAtKey);
    // Three cases give no time: the read failed, the setting is absent, or its value isn't a
    // string.
    if (!value || !*value || !(*value)->is_string()) return std::nullopt;
    return std::string((*value)->as_string());
}

std::unordered_set<int64_t> planetary_commodity_ids() {
    std::unordered_set<int64_t> ids;
    // Read-only, so a missing universe.db fails to open and isn't created empty.
    auto db = core::DbConn::open(core::universe_db_path(), SQLITE_OPEN_READONLY);
    if (!db) return ids;
    auto st = db->prepare(kPlanetarySql);
    if (!st) return ids;
    for (;;) {
        auto more = st->step();
        // An error ends the loop just as the last row does, and the ids read so far are kept.
        if (!more || !*more) break;
        ids.insert(st->col_int(0));
    }
    return ids;
}

}  // namespace

std::vector<domain::IndustryJob> read_finished_builds(core::DbConn& db, std::string_view sql) {
    std::vector<domain::IndustryJob> jobs;
    auto st = db.prepare(sql);
    if (!st) return jobs;
    for (;;) {
        auto more = st->step();
        // A step that fails midway also ends here, so the batches already read are returned.
        if (!more || !*more) break;
        auto type = st->int_at(0), units = st->int_at(2);
        auto end = st->text_at(1);
        auto cost = st->real_at(3);
        if (!type || !units || !end || !cost) continue;   // a row that doesn't read is left out
        jobs.push_back({*type, std::move(*end), *units, *cost});
    }
    return jobs;
}

Result<std::vector<domain::JournalEntry>> read_journal(core::DbConn& db) {
    std::vector<domain::JournalEntry> out;
    TRY_VOID(each_row(db, kJournalSql, [&](const core::Stmt& st) {
        // The fields don't follow the SELECT's order: ref_type, column 2, goes in before the
        // pilot, column 1.
        out.push_back({st.col_text(0), st.col_text(2), st.col_int(1), st.col_double(3), st.col_int(4), st.col_int(5)});
    }));
    return out;
}

Result<std::vector<domain::Trade>> read_transactions(core::DbConn& db) {
    std::vector<domain::Trade> out;
    TRY_VOID(each_row(db, kTransactionsSql, [&](const core::Stmt& st) {
        out.push_back({st.col_text(0), st.col_int(1), st.col_int(2), st.col_int(3), st.col_double(4), st.col_int(5) != 0});
    }));
    return out;
}

Result<domain::FinanceSummary> load_networth(const std::filesystem::path& db_file,
                                             std::span<const domain::PilotRef> characters, std::string_view today) {
    // `pooled` has to live to the end of the function, since `db` only refers to the connection it
    // holds.
    auto pooled = TRY(core::pooled_db(db_file));
    core::DbConn& db = *pooled;
    FinanceInputs in;
    in.characters.assign(characters.begin(), characters.end());
    TRY_VOID(each_row(db, kLatestSql, [&](const core::Stmt& st) {
        // Keyed by pilot: should two rows share the newest date, the later one replaces the first
        // and isn't added to it.
        in.latest.insert_or_assign(st.col_int(0), domain::PilotFigures{st.col_double(1), st.col_double(2),
                                                                       st.col_double(3), st.col_double(4), st.col_text(5)});
    }));
    TRY_VOID(each_row(db, kHistorySql, [&](const core::Stmt& st) {
        in.history.push_back({st.col_text(0), st.col_int(1), st.col_double(2)});
    }));
    in.journal = TRY(read_journal(db));
    in.trades = TRY(read_transactions(db));
    TRY_VOID(each_row(db, kFirstJournalSql, [&](const core::Stmt& st) {
        // MIN over an empty journal still gives one row, holding NULL; the check leaves the day
        // unset then. The first ten characters are the YYYY-MM-DD part.
        if (!st.col_null(0)) in.first_journal_day = st.col_text(0).substr(0, 10);
    }));

    // From here on nothing uses TRY, so a failure in these reads leaves a gap in the summary but
    // doesn't fail it.
    in.last_sync = last_sync_time(db_file);
    // Per cent to fraction: 1.5 becomes 0.015.
    in.broker_fee = trader_fees(db_file).first / 100;
    in.jobs = read_finished_builds(db, kIndustryJobsSql);
    in.planetary_ids = planetary_commodity_ids();
    in.today = std::string(today);
    return domain::finance_summary(in);
}

Result<std::unordered_map<int64_t, domain::TradeTypeSummary>> load_trade_ledger(const std::filesystem::path& db_file,
                                                                                std::string_view since) {
    auto pooled = TRY(core::pooled_db(db_file));
    core::DbConn& db = *pooled;
    // Reads all transactions and leaves `since` to the matching, which thus also sees purchases
    // made before that day.
    auto trades = TRY(read_transactions(db));
    return domain::match_trade_batches(trades, since);
}

std::string today_utc_date_f64() { return domain::today_utc_date(); }

}  // namespace vantrel::app
