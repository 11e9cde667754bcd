// The industry ledger: per product, what the player built, what of it sold and
// for how much, and what the unsold stock cost, setting wallet sales against
// finished batches first in, first out. The job ledger tab and the industry
// summary call it.
#pragma once
#include "domain/finance/finance_summary.hpp"

#include <cstdint>
#include <map>
#include <span>

namespace vantrel::domain {

// Named apart from the finance rules' staple ledger row.
struct JobLedgerRow {
    int64_t built = 0;
    int64_t sold = 0;
    double revenue = 0;
    double fees = 0;
    double cost_sold = 0;
    double stock_cost = 0;        // what the built units still unsold cost, never below 0
    int64_t unpriced_units = 0;   // built in batches whose cost is not known
    bool operator==(const JobLedgerRow&) const = default;
};

// Builds are finished manufacturing batches (a negative or NaN cost is not
// known); sales are the wallet's, with the units no market purchase covered.
// `fee_fraction` is (broker fee + sales tax) percent ÷ 100. Keyed by product
// type id, ascending; a sale of a type never built is left out.
std::map<int64_t, JobLedgerRow> job_ledger_by_product(std::span<const IndustryJob> builds,
                                                   std::span<const MatchedSale> sales, double fee_fraction);

}  // namespace vantrel::domain
