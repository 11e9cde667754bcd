/*
 * Reads the ledger, the recent ticks and the earliest check over one pooled connection, then
 * prices and names the ore types found and hands everything to the domain summary. The readers
 * report failures as Results; mining_history_load stops at the first one and returns its text.
 * Pricing has to follow the reads, because its type list is gathered from both row sets.
 */
#include "app/mining/mining_history.hpp"

#include "app/market/trader_fees.hpp"
#include "app/mining/ore_values.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/market_search.hpp"
#include "app/records/settings_values.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"

#include <algorithm>
#include <vector>

namespace vantrel::app {

namespace {

using domain::MiningLedgerRow;
using domain::MiningTick;

// Reads the table without a date limit. A column that comes back empty fails the whole read
// instead of dropping the row, so the totals don't quietly leave out an entry.
Result<std::vector<MiningLedgerRow>> read_ledger(core::DbConn& db) {
    auto st = TRY(db.prepare("SELECT character_id, date, type_id, quantity FROM mining_ledger"));
    std::vector<MiningLedgerRow> rows;
    // TRY leaves the function when a step fails; otherwise an error halfway could pass for the end
    // of the rows.
    while (TRY(st.step())) {
        auto id = st.int_at(0), type = st.int_at(2), qty = st.int_at(3);
        auto date = st.text_at(1);
        if (!id || !date || !type || !qty) return fail("a mining ledger row doesn't read");
        rows.push_back({*id, std::move(*date), *type, *qty});
    }
    return rows;
}

Result<std::vector<MiningTick>> read_ticks(core::DbConn& db, double since) {
    auto st = TRY(db.prepare("SELECT ts, character_id, type_id, quantity, span FROM mining_ticks WHERE ts >= ?1"));
    st.bind(1, since);
    std::vector<MiningTick> rows;
    while (TRY(st.step())) {
        auto ts = st.real_at(0), span = st.real_at(4);
        auto id = st.int_at(1), type = st.int_at(2), qty = st.int_at(3);
        if (!ts || !id || !type || !qty || !span) return fail("a mining tick row doesn't read");
        rows.push_back({*ts, *id, *type, *qty, *span});
    }
    return rows;
}

// In SQL, min() over an empty table still yields one row, holding NULL, so "no check yet" is an
// empty column rather than a missing row.
Result<std::optional<double>> read_first_check(core::DbConn& db) {
    auto st = TRY(db.prepare("SELECT min(checked_at) FROM mining_checks"));
    if (!TRY(st.step())) return std::nullopt;
    return st.real_at(0);
}

}  // namespace

std::expected<MiningHistoryLoad, std::string> mining_history_load(const std::filesystem::path& db_file,
                                                                  std::span<const core::Character> characters,
                                                                  double now) {
    auto db = core::pooled_db(db_file);
    if (!db) return std::unexpected(db_error_text(std::move(db.error())));
    auto ledger = read_ledger(**db);
    if (!ledger) return std::unexpected(db_error_text(std::move(ledger.error())));
    auto ticks = read_ticks(**db, now - domain::kMiningWindowSeconds);
    if (!ticks) return std::unexpected(db_error_text(std::move(ticks.error())));
    auto first = read_first_check(**db);
    if (!first) return std::unexpected(db_error_text(std::move(first.error())));

    std::vector<int64_t> types;
    for (const auto& r : *ledger) types.push_back(r.type_id);
    for (const auto& t : *ticks) types.push_back(t.type_id);
    // unique only removes equal neighbours, so the sort must come first: 5, 3, 5 becomes 3, 5, 5
    // and then 3, 5.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());

    MiningHistoryLoad out;
    out.ore_values = reprocess_yield(types, trader_fees(db_file).second);
    domain::UnitValues values;
    // The summary takes one number per type; the full entries stay in the result, where the screen
    // looks up each basis.
    for (const auto& [id, v] : out.ore_values) values.emplace(id, v.value);
    const NameTable names = market_type_names_fill(types);

    std::vector<domain::MiningPilot> pilots;
    pilots.reserve(characters.size());
    for (const auto& c : characters) pilots.push_back({c.character_id, c.name, c.account, c.scopes});
    // The same moment goes in twice, as date text and as unix seconds, since ledger rows carry a
    // date and ticks a timestamp.
    out.history = domain::summarise_mining_ledger(*ledger, *ticks, pilots, values, names, format_unix_date(now), now,
                                                  *first);
    return out;
}

}  // namespace vantrel::app
