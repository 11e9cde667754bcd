// `vantrel finance-check` and `vantrel networth-check`: the wallet archive's
// daily breakdown and raw journal, and every net-worth snapshot, large trade
// and journal entry with each pilot's assets valued now, so the finance pages'
// figures can be traced to their rows. cli calls the run_ functions.
#pragma once
#include "app/bin/console.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/finance/finance_summary.hpp"
#include "domain/trade/assets.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app::cli {

inline constexpr std::string_view kCouldntOpenDatabase = "Couldn't open the database.";

// An amount in millions: one decimal, right-aligned in 9, then "M".
std::string isk_millions(double amount);
// A pilot as the last four digits of its character id.
int64_t pilot_digits(int64_t character_id);

// The report over the read model and the opened user database (none: no journal part).
std::string finance_check_report(const domain::FinanceSummary& summary, core::DbConn* user);
Result<std::string> finance_check();

struct NetworthSources {
    core::DbConn* user = nullptr;
    std::function<std::unordered_map<int64_t, std::string>(std::span<const int64_t>)> type_names;
    boost::json::value plex_vault;
    std::vector<int64_t> characters;   // in list order
    // A pilot's assets, or nothing when the pilot has no client or the read fails.
    std::function<std::optional<std::vector<domain::AssetItem>>(int64_t character_id)> assets;
    std::function<std::unordered_map<int64_t, double>(std::span<const int64_t>)> unit_prices;
};
std::string networth_check_report(const NetworthSources& sources);
Result<std::string> networth_check();

int run_finance_check(Args args, Streams io);
int run_networth_check(Args args, Streams io);

}  // namespace vantrel::app::cli
