// Reads the wallet archive back for the pages: everything the finance breakdown
// needs, handed to finance_summary, and the transactions matched per item type
// for the trade ledger. The finance and wallet screens, the home page and the
// industry and market pages call them.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/finance/finance_summary.hpp"
#include "domain/finance/trade_matching.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

// The setting the finance sync stores its finish time in, as a JSON string.
inline constexpr std::string_view kFinanceSyncedAtKey = "finance_synced_at";

// Every journal entry, by date, pilot and id; a null party id reads as 0.
Result<std::vector<domain::JournalEntry>> read_journal(core::DbConn& db);
// Every transaction, by date, pilot and transaction id; any non-zero is_buy is a purchase.
Result<std::vector<domain::Trade>> read_transactions(core::DbConn& db);

// The finished manufacturing batches `sql` selects (product, end date, units,
// batch cost); the finance model and the job ledger each keep their own text of
// that query. Rows that don't read are left out; a failing statement gives none.
std::vector<domain::IndustryJob> read_finished_builds(core::DbConn& db, std::string_view sql);

// The finance breakdown of the archive in `db_file` for these pilots on `today`
// (YYYY-MM-DD). Fails with the database's message when the archive can't be read;
// the sync time, fees, industry jobs and planetary types fall back to nothing.
Result<domain::FinanceSummary> load_networth(const std::filesystem::path& db_file,
                                             std::span<const domain::PilotRef> characters, std::string_view today);

// Per item type, what was bought and sold from `since` on, over all transactions.
Result<std::unordered_map<int64_t, domain::TradeTypeSummary>> load_trade_ledger(const std::filesystem::path& db_file,
                                                                                std::string_view since);

// Today's date in UTC, YYYY-MM-DD.
std::string today_utc_date_f64();

}  // namespace vantrel::app
