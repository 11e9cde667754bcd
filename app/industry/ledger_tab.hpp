// The Ledger tab of the industry page: whether building paid, per product
// (built, sold, cost and profit against the Ideas tab's estimate, unsold stock
// at cost, sales matched to batches first in, first out), the job fees and the
// pilots' courier contracts. The industry page renders it for the tab `ledger`.
#pragma once
#include "app/industry/industry_state.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoFinishedJobsText =
    "No finished manufacturing jobs archived yet. Jobs are recorded every 15 minutes while the app runs; sales come "
    "from the wallet archive (Finances).";
inline constexpr std::string_view kNoCouriersText = "No courier contracts from your pilots.";
inline constexpr std::string_view kShownAfterScanText = "Shown after the first scan.";
inline constexpr std::string_view kBatchCostText =
    "A batch's cost is its job fee plus its materials at the materials hub's price when the job was first seen "
    "(minerals from your own ore count at that price too). Courier costs are below, not in the per-item cost.";
inline constexpr std::string_view kUnpricedBatchText =
    " A batch whose materials have no price yet counts no profit until they do.";
// Couriers past this many are neither listed nor counted.
inline constexpr size_t kCouriersShown = 40;

// The whole tab from the archive on its own connection, opened and closed here;
// `scan` is the last scan or null. Never fails: a database that can't be opened
// gives only that sentence.
std::string render_job_ledger(const IndustryScan* scan);

// Registers the tab's body with the industry page.
void install_ledger_tab();

}  // namespace vantrel::app
