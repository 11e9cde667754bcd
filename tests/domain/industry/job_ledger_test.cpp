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

}  // namespace
}  // namespace vantrel::domain
