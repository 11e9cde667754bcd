/*
 * Compares ESI's mining totals with those stored at the last check and records the growth as
 * ticks, each with the time since that check. mining_sync holds a lock and gives every pilot the
 * same time; check_pilot fetches the ledger, reads the stored totals and the last check, works out
 * the increases and hands everything to write_check. The stored totals must be read before the
 * write, because the write replaces them and they are the basis of the comparison.
 */
#include "app/sync/mining_sync.hpp"

#include "app/sync/finance_sync.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/mining/mining_ledger.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// Without it, two overlapping runs could compare against the same stored totals and record one
// increase twice.
std::mutex mining_sync_lock;

// stored_ledger reads these columns by position, so their order must match its col_ calls.
constexpr std::string_view kStoredLedgerSql =
    "SELECT date, type_id, solar_system_id, quantity FROM mining_ledger\n"
    "             WHERE character_id = ?1";
constexpr std::string_view kLastCheckSql = "SELECT checked_at FROM mining_checks WHERE character_id = ?1";
constexpr std::string_view kTickSql = "INSERT INTO mining_ticks VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
// ESI gives running totals, so a known row is overwritten and not added to: 500 stored and 800
// fetched leaves 800, not 1300.
constexpr std::string_view kLedgerSql =
    "INSERT INTO mining_ledger VALUES (?1, ?2, ?3, ?4, ?5)\n"
    "             ON CONFLICT (character_id, date, type_id, solar_system_id)\n"
    "             DO UPDATE SET quantity = excluded.quantity";
constexpr std::string_view kCheckSql = "INSERT OR REPLACE INTO mining_checks VALUES (?1, ?2)";

std::vector<domain::LedgerEntry> ledger_rows(const json::value& reply) {
    std::vector<domain::LedgerEntry> rows;
    if (!reply.is_array()) return rows;
    for (const json::value& r : reply.get_array()) {
        std::string date = json_string_or_empty(r, "date");
        // Keeps the YYYY-MM-DD part if a time follows. The date is part of the key, so a longer
        // form would not match the stored row.
        if (date.size() > 10) date.resize(10);
        rows.push_back({std::move(date), json_i64_or_zero(r, "type_id"), json_i64_or_zero(r, "solar_system_id"),
                        json_i64_or_zero(r, "quantity")});
    }
    return rows;
}

Result<domain::LedgerTotals> stored_ledger(core::DbConn& db, int64_t character_id) {
    auto st = TRY(db.prepare(kStoredLedgerSql));
    st.bind(1, character_id);
    domain::LedgerTotals totals;
    // A failed step returns the error and drops what was read. A partly read ledger would make
    // quantities already known look newly mined.
    while (TRY(st.step()))
        totals.insert_or_assign(domain::LedgerKey{st.col_text(0), st.col_int(1), st.col_int(2)}, st.col_int(3));
    return totals;
}

// An error and a pilot never checked before are different answers: the second is a success holding
// an empty optional, and check_pilot then takes the baseline.
Result<std::optional<double>> last_check(core::DbConn& db, int64_t character_id) {
    auto st = TRY(db.prepare(kLastCheckSql));
    st.bind(1, character_id);
    if (!TRY(st.step())) return std::optional<double>();
    return std::optional<double>(st.col_double(0));
}

Status write_check(core::DbConn& db, int64_t character_id, double now, const domain::LedgerTotals& fresh,
                   const std::vector<domain::LedgerIncrease>& increases, double span) {
    // Ticks, totals and check time belong together. Totals stored without their ticks would lose
    // the increase, and ticks stored without the totals would be recorded again at the next check.
    return core::with_transaction(
        db,
        [&]() -> Status {
            auto tick = TRY(db.prepare(kTickSql));
            for (const auto& inc : increases) {
                tick.reset();
                tick.bind(1, now)
                    .bind(2, character_id)
                    .bind(3, inc.key.type_id)
                    .bind(4, inc.key.solar_system_id)
                    .bind(5, inc.quantity)
                    .bind(6, span);
                TRY_VOID(tick.run());
            }
            auto ledger = TRY(db.prepare(kLedgerSql));
            // Writes every fetched total, changed or not. Nothing is deleted, so rows that ESI no
            // longer lists stay in the table.
            for (const auto& [key, quantity] : fresh) {
                ledger.reset();
                ledger.bind(1, character_id)
                    .bind(2, key.date)
                    .bind(3, key.type_id)
                    .bind(4, key.solar_system_id)
                    .bind(5, quantity);
                TRY_VOID(ledger.run());
            }
            // Written even when nothing was mined, so the next span is measured from this check.
            auto check = TRY(db.prepare(kCheckSql));
            check.bind(1, character_id).bind(2, now);
            return check.run();
        },
        "BEGIN");
}

std::optional<std::string> check_pilot(const core::Character& pilot, const std::filesystem::path& db_file,
                                       double now) {
    const auto problem = [&](std::string_view text) { return fmt::format("{}: {}", pilot.name, text); };
    // A login without the mining scope gets the same text as an expired one, and no request is
    // made for either.
    if (pilot.needs_relogin || !core::has_scope(pilot, kMiningScope))
        return not_read_text(pilot.name);

    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) return problem(core::esi_error_text(client.error()));
    auto reply = core::esi_get_paged(*client, fmt::format("/characters/{}/mining", pilot.character_id));
    if (!reply) return problem(core::esi_error_text(reply.error()));
    const domain::LedgerTotals fresh = domain::mining_ledger_totals(ledger_rows(*reply));

    auto db = core::pooled_db(db_file);
    if (!db) return problem(db.error().text);
    auto stored = stored_ledger(**db, pilot.character_id);
    if (!stored) return problem(stored.error().text);
    auto checked_at = last_check(**db, pilot.character_id);
    if (!checked_at) return problem(checked_at.error().text);

    // The first check is the baseline: what the ledger held before it is no tick.
    std::vector<domain::LedgerIncrease> increases;
    double span = 0;
    // The outer optional was tested above; this tests whether there was an earlier check. With the
    // last one at 1000 and now at 1600, the span is 600 seconds.
    if (*checked_at) {
        increases = domain::mining_ledger_increases(*stored, fresh);
        span = now - **checked_at;
    }
    if (auto written = write_check(**db, pilot.character_id, now, fresh, increases, span); !written)
        return problem(written.error().text);
    return std::nullopt;
}

}  // namespace

std::vector<std::string> mining_sync() {
    std::scoped_lock lock(mining_sync_lock);
    auto store = core::load_characters();
    if (!store) return {std::string(kCharacterFileUnreadText)};
    const std::filesystem::path db_file = core::db_path();
    // Read once before the first request, so all pilots of a run share one check time however long
    // the fetches take.
    const double now = core::esi_now();

    std::vector<std::string> problems;
    // A pilot that fails adds a text and keeps its old check time, and the others are still
    // checked.
    for (const core::Character& pilot : core::list_characters(*store))
        if (auto p = check_pilot(pilot, db_file, now)) problems.push_back(std::move(*p));
    return problems;
}

}  // namespace vantrel::app
