// The industry ledger: per product, what the player built, what of it sold and
// for how much, and what the unsold stock cost, setting wallet sales against
// finished batches first in, first out; the rows by profit, and which courier
// contracts count as the last 30 days' spending. The job ledger tab and the
// industry summary call it.
#pragma once
#include "domain/finance/finance_summary.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// revenue − fees − cost of what sold.
double ledger_profit(const JobLedgerRow& row);

// Highest profit first; equal profits keep the map's ascending type id order.
std::vector<std::pair<int64_t, JobLedgerRow>> ledger_rows_by_profit(const std::map<int64_t, JobLedgerRow>& rows);

// The first day whose couriers count as the last 30 days': the UTC date of `now`
// (0 when the clock reads before 1970) less 2,592,000 seconds, as YYYY-MM-DD.
std::string courier_cutoff_day(double now);

// A contract counts when it was issued on the cut-off day or later (the texts
// compared byte for byte) and is outstanding, in progress or finished.
bool courier_counts_since(std::string_view date_issued, std::string_view status, std::string_view cutoff);

}  // namespace vantrel::domain
