/*
 * Checks how finished flip and haul scans are boiled down to the lines on the home page. Flip
 * results are stored directly through the claim and finish calls, while haul results go through
 * the real worker thread with its work replaced. Both kinds of scan state are shared across tests,
 * so the fixture resets them before and after each one.
 */
#include "app/market/market_summary.hpp"

#include "app/market/hauling.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/server/workers.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// The fixed figures give the detail text checked below: 1234.5 becomes 1.23K, 1500000 becomes
// 1.50M and 1234.4 units become 1,234. Only name, daily profit and bait vary.
domain::FlipCandidate flip(std::string name, double per_day, bool bait = false) {
    domain::FlipCandidate c;
    c.name = std::move(name);
    c.buy_at = 1234.5;
    c.sell_at = 1500000;
    c.units_per_day = 1234.4;
    c.profit_per_day = per_day;
    c.bait = bait;
    return c;
}

class MarketSummaryTest : public ::testing::Test {
protected:
    MarketSummaryTest() {
        reset_market_state_for_tests();
        reset_haul_state_for_tests();
    }
    // The replaced work and the reader are cleared as well, so nothing set during a test reaches
    // the next one.
    ~MarketSummaryTest() override {
        set_haul_scan_work_for_tests({});
        set_scan_finished_reader(ScanAge::Flips, {});
        reset_market_state_for_tests();
        reset_haul_state_for_tests();
    }
    // The scan is captured by value because the work runs on another thread. Joining afterwards,
    // for at most ten seconds, means the result is in place when this returns.
    static void seed_haul(HaulScan scan) {
        set_haul_scan_work_for_tests([scan] { return std::expected<HaulScan, std::string>(scan); });
        ensure_haul_scan();
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    }
};

TEST_F(MarketSummaryTest, TheBestFlipsThatArentBait) {
    EXPECT_FALSE(market_summary(2).scanned_at);
    EXPECT_TRUE(market_summary(2).lines.empty());

    MarketScan scan;
    scan.hub = domain::kTradeHubs[1];
    scan.scanned_at = 1'700'000'000;
    // Bait is left out despite its top figure of 900, and so is a flip that earns nothing. Best,
    // Mid and Small remain, which is why asking for ten lines gives three.
    scan.candidates = {flip("Bait", 900, true), flip("Zero", 0), flip("Small", 10), flip("Best", 500), flip("Mid", 50)};
    // A result is handed in under a claim, as in a real scan, so the test stops here if the claim
    // is refused.
    ASSERT_TRUE(claim_market_scan());
    finish_market_scan(std::make_shared<const MarketScan>(scan));

    const MarketSummary two = market_summary(2);
    EXPECT_EQ(two.scanned_at, 1'700'000'000);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[0], (SummaryLine{.value = 500, .title = "Flip Best",
                                         .detail = "Buy 1.23K → sell 1.50M · 1,234/day", .place = "Amarr",
                                         .link = "/flips", .group = "Trading", .flag = true}));
    EXPECT_EQ(two.lines[1].title, "Flip Mid");
    EXPECT_TRUE(market_summary(0).lines.empty());
    EXPECT_EQ(market_summary(10).lines.size(), 3u);

    install_market_summary();
    EXPECT_FALSE(render_home_summaries().empty());
}

TEST_F(MarketSummaryTest, TheMostProfitableHaul) {
    EXPECT_FALSE(trading_state_summary().scanned_at);
    seed_haul(HaulScan{.hub = domain::kTradeHubs[0], .scanned_at = 1'700'000'000});
    // A scan without rows still reports when it ran, so "nothing found" can be told from "never
    // scanned".
    HaulSummary empty = trading_state_summary();
    EXPECT_EQ(empty.scanned_at, 1'700'000'000);
    EXPECT_FALSE(empty.line);

    HaulScan scan{.hub = domain::kTradeHubs[0], .scanned_at = 1'700'000'100};
    // Two hauls earn 900, and the later row wins despite its lower return and longer trip. Its
    // 0.124 is shown as 12%. The route runs from the row's buying hub to the scan's hub, and the
    // line's place is where to buy.
    scan.rows = {{.name = "Early", .profit = 900, .return_fraction = 0.3, .buy_hub = domain::kTradeHubs[2], .jumps = 3},
                 {.name = "Later", .profit = 900, .return_fraction = 0.124, .buy_hub = domain::kTradeHubs[1], .jumps = 9},
                 {.name = "Loss", .profit = -5, .buy_hub = domain::kTradeHubs[1]}};
    seed_haul(scan);
    const HaulSummary got = trading_state_summary();
    ASSERT_TRUE(got.line);
    EXPECT_EQ(*got.line, (SummaryLine{.value = 900, .title = "Haul Later",
                                      .detail = "Amarr → Jita · 9 jumps · 12% return", .place = "Amarr",
                                      .link = "/flips?tab=haul", .group = "Trading", .flag = false}));
}

}  // namespace
}  // namespace vantrel::app
