// The mining ledger copy: each pilot's ESI mining ledger kept in the user database,
// every increase between two checks recorded as a tick with the time it covers.
// The mining-sync job and the mining page's sync button call it.
#pragma once
#include "domain/mining/mining_sessions.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::kMiningScope;
inline constexpr std::string_view kMiningLedgerCheckedText = "Mining ledger checked.";

// One run for every pilot with one "now"; a second caller waits for the first
// run to end. A pilot's first check records only a baseline. Gives the problem
// texts in the order they arose.
std::vector<std::string> mining_sync();

}  // namespace vantrel::app
