/*
 * Folds the finished builds into one row per product, then sets the sales against them through
 * cover_with_industry_lots; the other functions rank the rows and test courier contracts by day
 * and status. A running cost per product gathers the known build costs, loses the known cost of
 * what sold and becomes stock_cost at the end. Builds must be folded first, because a sale counts
 * only when a build has already made its product's row.
 */
#include "domain/industry/job_ledger.hpp"

#include "domain/industry/industry_formulas.hpp"
#include "domain/trade/dates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

std::map<int64_t, JobLedgerRow> job_ledger_by_product(std::span<const IndustryJob> builds,
                                                   std::span<const MatchedSale> sales, double fee_fraction) {
    std::map<int64_t, JobLedgerRow> rows;
    std::unordered_map<int64_t, double> running_cost;   // known cost of what is still in stock
    for (const IndustryJob& b : builds) {
        JobLedgerRow& row = rows[b.product_type_id];
        row.built = saturating_add(row.built, b.units);
        // A batch without units still makes its product's row, so sales of that type are looked at
        // later.
        if (b.units <= 0) continue;
        // NaN fails this test too, so it cannot spoil the running sum.
        if (b.cost >= 0)
            running_cost[b.product_type_id] += b.cost;
        else
            row.unpriced_units = saturating_add(row.unpriced_units, b.units);
    }

    const std::vector<SaleCost> matched = cover_with_industry_lots(sales, builds);
    // matched is read by position: matched[i] belongs to sales[i].
    for (size_t i = 0; i < sales.size() && i < matched.size(); ++i) {
        const MatchedSale& s = sales[i];
        const SaleCost& m = matched[i];
        if (m.matched <= 0) continue;
        auto it = rows.find(s.type_id);
        if (it == rows.end()) continue;
        JobLedgerRow& row = it->second;
        const double value = static_cast<double>(m.matched) * s.unit_price;
        row.sold = saturating_add(row.sold, m.matched);
        row.revenue += value;
        row.fees += fee_fraction * value;
        row.cost_sold += m.cost;
        // Unpriced batches never entered the running cost, so the uncosted share stays out here
        // too: a cost of 50 with 20 uncosted takes off 30.
        running_cost[s.type_id] -= m.cost - m.uncosted;
    }

    for (auto& [type_id, row] : rows) {
        auto it = running_cost.find(type_id);
        // std::max keeps 0 when the running cost is NaN.
        row.stock_cost = it == running_cost.end() ? 0 : std::max(0.0, it->second);
    }
    return rows;
}

double ledger_profit(const JobLedgerRow& row) { return row.revenue - row.fees - row.cost_sold; }

std::vector<std::pair<int64_t, JobLedgerRow>> ledger_rows_by_profit(const std::map<int64_t, JobLedgerRow>& rows) {
    std::vector<std::pair<int64_t, JobLedgerRow>> out(rows.begin(), rows.end());
    std::ranges::stable_sort(out, [](const auto& a, const auto& b) {
        return ledger_profit(a.second) > ledger_profit(b.second);
    });
    return out;
}

std::string courier_cutoff_day(double now) {
    constexpr int64_t kThirtyDays = 2'592'000;
    // The cap keeps the cast inside int64_t, and NaN or an infinity becomes 0.
    const int64_t seconds = std::isfinite(now) && now > 0 ? static_cast<int64_t>(std::floor(std::min(now, 9e15))) : 0;
    return date_text(seconds - kThirtyDays);
}

bool courier_counts_since(std::string_view date_issued, std::string_view status, std::string_view cutoff) {
    static constexpr std::array<std::string_view, 3> kCounted = {"outstanding", "in_progress", "finished"};
    // A longer text that starts with the cut-off day sorts after it, so any hour of that day still
    // counts.
    if (date_issued < cutoff) return false;
    return std::ranges::find(kCounted, status) != kCounted.end();
}

}  // namespace vantrel::domain
