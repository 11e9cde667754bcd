/*
 * Copies each pilot's wallet journal and transactions from ESI into the user database and then
 * takes the net-worth snapshot. finance_sync holds a lock for the whole run and goes through the
 * pilots in turn; sync_pilot makes both wallet fetches before it opens the database, so a failed
 * fetch leaves the archive untouched. write_wallet_archive then stores both lists in one
 * transaction. Problems travel upwards as optional texts, where an empty optional means that the
 * step succeeded.
 */
#include "app/sync/finance_sync.hpp"

#include "app/pagekit/format.hpp"
#include "app/sync/networth.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <limits>
#include <mutex>
#include <unordered_set>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// Also held during the ESI requests, so a second caller may wait for as long as a full run takes.
std::mutex finance_sync_lock;

// Every page of the pilot's transactions, newest first as ESI serves them: each
// page after a full one starts below the smallest id the page before added.
core::EsiResult<std::vector<json::value>> fetch_transactions(const core::EsiClient& client, int64_t character_id) {
    const std::string path = fmt::format("/characters/{}/wallet/transactions", character_id);
    std::vector<json::value> rows;
    // Ids from all pages so far. Besides dropping repeats it makes sure the loop ends: a page that
    // brings nothing new leaves `smallest` empty.
    std::unordered_set<int64_t> seen;
    core::QueryPairs query;
    for (;;) {
        auto page = core::esi_get(client, path, query);
        // An error on any page discards the pages already read, so the caller never gets a partial
        // list as if it were whole.
        if (!page) return std::unexpected(std::move(page.error()));
        // An answer that isn't a list ends the paging without an error and keeps the rows gathered
        // so far.
        if (!page->is_array()) break;
        const auto& received = page->get_array();
        std::optional<int64_t> smallest;
        for (const json::value& row : received) {
            auto id = json_member_i64(row, "transaction_id");
            if (!id || !seen.insert(*id).second) continue;
            smallest = smallest ? std::min(*smallest, *id) : *id;
            rows.push_back(row);
        }
        // Compares the number of rows received, not the number added: a page of 2500 with 10
        // repeats is still full and leads to another request, while one of 2499 is the last.
        if (!smallest || received.size() < kTransactionsPage) break;
        // Nothing lies below the smallest id there is, and from_id must not wrap to the largest.
        if (*smallest == std::numeric_limits<int64_t>::min()) break;
        // Replaces the whole query: if the smallest new id was 7001, the next request carries
        // from_id=7000.
        query = {{"from_id", std::to_string(*smallest - 1)}};
    }
    return rows;
}

std::optional<std::string> sync_pilot(const core::Character& pilot, const std::filesystem::path& db_file) {
    const auto problem = [&](std::string_view text) { return fmt::format("{}: {}", pilot.name, text); };
    // Stops before any request is made for a pilot whose login has to be renewed.
    if (pilot.needs_relogin) return not_read_text(pilot.name);

    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) return problem(core::esi_error_text(client.error()));
    auto journal = core::esi_get_paged(*client, fmt::format("/characters/{}/wallet/journal", pilot.character_id));
    if (!journal) return problem(core::esi_error_text(journal.error()));
    auto transactions = fetch_transactions(*client, pilot.character_id);
    if (!transactions) return problem(core::esi_error_text(transactions.error()));

    auto db = core::pooled_db(db_file);
    if (!db) return problem(db.error().text);
    if (auto written = write_wallet_archive(**db, pilot.character_id, *journal, *transactions); !written)
        return problem(written.error().text);
    // Runs after the archive is written. A problem here is reported and the pilot doesn't count as
    // completed, although the wallet rows are already stored.
    return networth_snapshot(pilot, *client, **db);
}

}  // namespace

Status write_wallet_archive(core::DbConn& db, int64_t character_id, const json::value& journal,
                            std::span<const json::value> transactions) {
    // Journal and transactions share one transaction, so a failed insert in either loop ends the
    // write for both.
    return core::with_transaction(
        db,
        [&]() -> Status {
            // A journal that isn't a list is passed over, and the transactions are still written.
            if (journal.is_array()) {
                // Fetches overlap from run to run; OR IGNORE leaves rows that are already stored
                // as they are. The values are positional, so the nine binds must keep the table's
                // column order.
                auto st = TRY(db.prepare("INSERT OR IGNORE INTO journal VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
                for (const json::value& e : journal.get_array()) {
                    // Stays empty when ESI gives no balance, which keeps a missing balance apart
                    // from a balance of 0. A missing amount, in contrast, is stored as 0.
                    std::optional<double> balance;
                    if (const json::value* b = json_member(e, "balance")) balance = json_opt_f64(*b);
                    // SQLite refuses new bindings on a statement that has run and not been reset.
                    st.reset();
                    st.bind(1, json_member_i64(e, "id").value_or(0))
                        .bind(2, character_id)
                        .bind(3, json_string_or_empty(e, "date"))
                        .bind(4, json_string_or_empty(e, "ref_type"))
                        .bind(5, json_f64_or(e, "amount", 0))
                        .bind(6, balance)
                        .bind(7, json_member_i64(e, "first_party_id"))
                        .bind(8, json_member_i64(e, "second_party_id"))
                        .bind(9, json_string_or_empty(e, "description"));
                    TRY_VOID(st.run());
                }
            }
            auto st = TRY(db.prepare("INSERT OR IGNORE INTO transactions VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
            for (const json::value& t : transactions) {
                // Corporation transactions are the corporation's wallet, not the pilot's.
                if (!json_bool_or(t, "is_personal", true)) continue;
                st.reset();
                st.bind(1, json_member_i64(t, "transaction_id").value_or(0))
                    .bind(2, character_id)
                    .bind(3, json_string_or_empty(t, "date"))
                    .bind(4, json_member_i64(t, "type_id").value_or(0))
                    .bind(5, json_member_i64(t, "quantity").value_or(0))
                    .bind(6, json_f64_or(t, "unit_price", 0))
                    .bind(7, int64_t{json_bool_or(t, "is_buy", false) ? 1 : 0})
                    .bind(8, json_member_i64(t, "location_id"))
                    .bind(9, json_member_i64(t, "client_id"));
                TRY_VOID(st.run());
            }
            return ok();
        },
        "BEGIN");
}

std::string not_read_text(std::string_view name) {
    return fmt::format("{}: not read, press Update on EVE for them on EVE access.", name);
}

std::vector<std::string> finance_sync() {
    std::scoped_lock lock(finance_sync_lock);
    auto store = core::load_characters();
    if (!store) return {std::string(kCharacterFileUnreadText)};
    const std::filesystem::path db_file = core::db_path();

    std::vector<std::string> problems;
    size_t completed = 0;
    // A problem with one pilot is noted and the loop goes on to the next.
    for (const core::Character& pilot : core::list_characters(*store)) {
        if (auto p = sync_pilot(pilot, db_file))
            problems.push_back(std::move(*p));
        else
            ++completed;
    }
    // Done once per run, after the pilots and whatever their results were.
    if (auto p = plex_history_sync()) problems.push_back(std::move(*p));
    // One completed pilot is enough to move the sync time forward, even if others failed. When
    // none completed, the earlier time stays.
    if (completed > 0) {
        const std::string at = format_utc_datetime(core::esi_now());
        if (auto saved = core::setting_set(db_file, "finance_synced_at", json::value(at)); !saved)
            core::log_warn(kSyncLogTarget, "finance sync: the time of the sync wasn't stored: {}", saved.error().text);
    }
    return problems;
}

}  // namespace vantrel::app
