#include "domain/industry/job_ledger.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain {
namespace {

constexpr int64_t kWidget = 7, kGadget = 9, kNever = 11;

MatchedSale sale(std::string date, int64_t type_id, int64_t uncovered, double unit_price) {
    return {std::move(date), 90000001, type_id, uncovered, unit_price, 0, 0, uncovered};
}

TEST(JobLedger, SalesTakeBatchesFirstInFirstOutAtTheirCost) {
    const std::vector<IndustryJob> builds = {
        {kWidget, "2024-03-01T10:00:00Z", 10, 1000},
        {kWidget, "2024-03-02T10:00:00Z", 5, -1},   // cost not known yet
    };
    const std::vector<MatchedSale> sales = {sale("2024-03-03T12:00:00Z", kWidget, 12, 150)};
    const auto ledger = job_ledger_by_product(builds, sales, 0.05);
    ASSERT_EQ(ledger.size(), 1u);
    // 10 units at 100 each and 2 of the unknown batch at the sale's 150.
    EXPECT_EQ(ledger.at(kWidget), (JobLedgerRow{15, 12, 1800, 1800 * 0.05, 1300, 0, 5}));
}

TEST(JobLedger, RowsPerProductWithStockAndLeftOutSales) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<IndustryJob> builds = {
        {kWidget, "2024-03-01", 10, 1000},
        {kGadget, "2024-03-05", 4, kNaN},   // NaN counts as not known
        {kGadget, "2024-03-01", 0, 500},    // no units: counted as built, its cost left out
        {kGadget, "2024-03-01", -2, 500},
        {kWidget, "2024-03-09", 10, 3000},
    };
    const std::vector<MatchedSale> sales = {
        sale("2024-03-04T00:00:00Z", kGadget, 3, 50),   // before the only batch with units ended
        sale("2024-03-04T00:00:00Z", kWidget, 4, 200),
        sale("2024-03-06T00:00:00Z", kNever, 5, 10),    // a type never built
        sale("2024-03-06T00:00:00Z", kWidget, 0, 200),  // market purchases covered all of it
        sale("2024-03-06T00:00:00Z", kGadget, 1, 60),
    };
    const auto ledger = job_ledger_by_product(builds, sales, 0.1);
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger.begin()->first, kWidget);   // ascending by type id
    // 6 of the first batch (600) and the whole second (3000) are still in stock.
    EXPECT_EQ(ledger.at(kWidget), (JobLedgerRow{20, 4, 800, 80, 400, 3600, 0}));
    // The gadget sold had no known cost: priced at the sale, it leaves no stock cost.
    EXPECT_EQ(ledger.at(kGadget), (JobLedgerRow{2, 1, 60, 6, 60, 0, 4}));
}

TEST(JobLedger, ExtremeUnitsSaturate) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const std::vector<IndustryJob> builds = {{kWidget, "2024-03-01", kMax, -1}, {kWidget, "2024-03-01", kMax, -1}};
    const std::vector<MatchedSale> sales = {sale("2024-03-02", kWidget, kMax, 1), sale("2024-03-02", kWidget, kMax, 1)};
    const JobLedgerRow row = job_ledger_by_product(builds, sales, 0).at(kWidget);
    EXPECT_EQ(row.built, kMax);
    EXPECT_EQ(row.unpriced_units, kMax);
    EXPECT_EQ(row.sold, kMax);
    EXPECT_EQ(row.stock_cost, 0);
    EXPECT_TRUE(job_ledger_by_product({}, sales, 0).empty());
}

TEST(JobLedger, RowsGoByProfitAndEqualProfitsKeepTypeOrder) {
    std::map<int64_t, JobLedgerRow> rows;
    // Profits: 3 → 0, 5 → 200, 7 → -10, 9 → 200, 11 → 0; 21 more rows of 0 check a long sort stays stable.
    rows[3] = JobLedgerRow{1, 0, 0, 0, 0, 0, 0};
    rows[5] = JobLedgerRow{2, 2, 300, 30, 70, 0, 0};
    rows[7] = JobLedgerRow{1, 1, 10, 0, 20, 0, 0};
    rows[9] = JobLedgerRow{4, 4, 250, 0, 50, 0, 0};
    rows[11] = JobLedgerRow{};
    for (int64_t id = 100; id < 121; ++id) rows[id] = JobLedgerRow{};
    std::vector<int64_t> order;
    for (const auto& [id, row] : ledger_rows_by_profit(rows)) order.push_back(id);
    std::vector<int64_t> want = {5, 9, 3, 11};
    for (int64_t id = 100; id < 121; ++id) want.push_back(id);
    want.push_back(7);
    EXPECT_EQ(order, want);
    EXPECT_DOUBLE_EQ(ledger_profit(rows[5]), 200);
}

TEST(JobLedger, CourierCutOffIsThirtyDaysBeforeTodayAndCountsThreeStatuses) {
    struct Day { double now; std::string want; };
    const Day days[] = {
        {1'767'139'200.0, "2025-12-01"},   // 2025-12-31T00:00:00Z
        {1'767'225'599.9, "2025-12-01"},   // the last instant of that day
        {0, "1969-12-02"},                 // days before 1970 count down from the epoch
        {-5e9, "1969-12-02"},              // a clock before 1970 reads as 0
    };
    for (const auto& d : days) EXPECT_EQ(courier_cutoff_day(d.now), d.want) << d.now;

    struct Case { std::string issued, status; bool counts; };
    const Case cases[] = {
        {"2025-12-01", "finished", true},      // the cut-off day itself
        {"2025-11-30", "finished", false},
        {"2025-12-15", "outstanding", true},
        {"2025-12-15", "in_progress", true},
        {"2025-12-15", "rejected", false},
        {"2025-12-15", "in progress", false},
        {"2025-12-15", "Finished", false},
        {"2025-12-01T00:00:00Z", "finished", true},   // byte for byte: longer is later
    };
    for (const auto& c : cases)
        EXPECT_EQ(courier_counts_since(c.issued, c.status, "2025-12-01"), c.counts) << c.issued << " " << c.status;
}

}  // namespace
}  // namespace vantrel::domain
