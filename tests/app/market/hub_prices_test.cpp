/*
 * Checks how a hub's prices are made, from the plain summary of orders and days up to the rows for
 * five hubs. The summary tests pass their data in directly, while the fixture tests send requests
 * to two fake servers, one for ESI and one for Fuzzwork. A hub's orders are asked from ESI first,
 * and Fuzzwork's aggregates stand in when that fails. Prices and histories are kept between calls,
 * so the fixture resets the prices before and after each test.
 */
#include "app/market/hub_prices.hpp"

#include "app/readmodel/prices.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kJitaStation = 60003760;

// Orders made here share one id, and so do those from buy, so the summary must not use the id to
// tell orders apart. The buy flag is left at its default, which counts as a sell.
HubOrder sell(double price, int64_t volume, int64_t location = kJitaStation) {
    return {.order_id = 1, .price = price, .volume_remain = volume, .location_id = location};
}
HubOrder buy(double price, int64_t volume) {
    return {.order_id = 2, .price = price, .volume_remain = volume, .location_id = kJitaStation, .is_buy_order = true};
}
HubHistoryDay hday(std::string date, double average, double volume) {
    return {.date = std::move(date), .average = average, .volume = volume};
}

TEST(HubSummary, BooksAtTheStationAndTheWindowFromTheLatestDay) {
    // The order at location 1234 has the lowest price, 1, and the largest volume, so a summary
    // that ignored the station would fail on both figures.
    std::vector<HubOrder> orders = {sell(5.00, 10), sell(7, 1), sell(5.00, 15), sell(1, 99, 1234),
                                    buy(4, 3),      buy(4.5, 2), buy(4.5, 8)};
    // Six more sellers at 9 to 14 make the list longer than the six rows expected back. The sell
    // volume still counts them all: 10 + 1 + 15 + 6 = 32.
    for (int i = 0; i < 6; ++i) orders.push_back(sell(9 + i, 1));
    // The days are out of order on purpose. The latest is 2024-03-31, so a window of 30 days
    // starts on 2024-03-02 and leaves out the first entry, whose large figures would distort the
    // average.
    const std::vector<HubHistoryDay> days = {hday("2024-03-01", 100, 1000),   // a day before the window
                                             hday("2024-03-02", 10, 20), hday("2024-03-31", 20, 10),
                                             hday("2024-03-15", 30, 0)};
    const HubPrices p = hub_summary(kJitaStation, orders, days, 30);
    EXPECT_EQ(p.best_sell, 5.0);
    EXPECT_EQ(p.volume_at_best_sell, 25);
    EXPECT_EQ(p.sell_volume, 32);
    EXPECT_EQ(p.best_buy, 4.5);
    EXPECT_EQ(p.volume_at_best_buy, 10);
    EXPECT_EQ(p.buy_volume, 13);
    // Sellers run from the cheapest up and buyers from the highest down. Orders at the same price
    // stay separate rows, here in the order they were given.
    const std::vector<std::pair<double, int64_t>> sellers = {{5, 10}, {5, 15}, {7, 1}, {9, 1}, {10, 1}, {11, 1}};
    EXPECT_EQ(p.sellers, sellers);
    const std::vector<std::pair<double, int64_t>> buyers = {{4.5, 2}, {4.5, 8}, {4, 3}};
    EXPECT_EQ(p.buyers, buyers);
    // The day without volume stays in the window, though it adds nothing to the average or to the
    // units sold.
    ASSERT_EQ(p.window_days.size(), 3u);
    EXPECT_EQ(p.window_days.front().date, "2024-03-02");
    // The average is weighted by volume: 10 * 20 + 20 * 10 = 400 over 30 units, about 13.33. Units
    // sold per day divide by the window's length, not by the days present: 30 / 30 = 1.
    EXPECT_DOUBLE_EQ(*p.average_30d, (200.0 + 200) / 30);
    EXPECT_DOUBLE_EQ(p.sold_per_day, 1.0);
}

// Without orders or volume the prices are empty optionals rather than zeros, and the quiet day is
// still listed. A day whose date can't be read gives no window to count from.
TEST(HubSummary, NothingToSummarise) {
    const std::vector<HubHistoryDay> no_volume = {hday("2024-03-31", 20, 0)};
    const HubPrices quiet = hub_summary(kJitaStation, {}, no_volume, 30);
    EXPECT_FALSE(quiet.best_sell);
    EXPECT_FALSE(quiet.best_buy);
    EXPECT_FALSE(quiet.average_30d);
    EXPECT_EQ(quiet.window_days.size(), 1u);
    EXPECT_EQ(quiet.sold_per_day, 0);
    const std::vector<HubHistoryDay> undated = {hday("soon", 20, 5)};
    EXPECT_TRUE(hub_summary(kJitaStation, {}, undated, 30).window_days.empty());
}

// A figure sent as text, like the highest here, counts as missing, and so does an absent one. An
// entry with nothing but an average is still kept, with an empty date and default volume.
TEST(HubHistoryDays, KeepsAMissingLowOrHighMissing) {
    const auto days = hub_history_days(boost::json::parse(
        R"([{"date":"2024-03-01","average":5,"volume":2,"lowest":4,"highest":"6"},{"average":3}])"));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0], (HubHistoryDay{.lowest = 4, .highest = std::nullopt, .date = "2024-03-01", .average = 5,
                                      .volume = 2}));
    EXPECT_EQ(days[1], (HubHistoryDay{.average = 3}));
}



// The two servers come before env and the client because members are built in declaration order
// and env needs the ESI address.
class HubPricesTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTestEnv env{esi.base_url()};
    // Without retries a 503 reaches the fallback after one request, which also keeps the request
    // counts exact.
    core::EsiClient client = [] {
        auto c = core::esi_client_public().value();
        c.retries = 0;
        return c;
    }();

    HubPricesTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        // Jita and Amarr with figures as texts; the others all zeros.
        fuzzwork.on("GET", "/aggregates/", [](const FakeRequest& req) {
            // The first two hubs get their figures as texts, including a buy price with an order
            // count of zero. The other stations get numbers that are all zero, so both forms have
            // to be read.
            if (req.query.starts_with("station=60003760") || req.query.starts_with("station=60008494"))
                return FakeReply::json(200, R"({"34":{"sell":{"min":"5.25","orderCount":"12"},)"
                                            R"("buy":{"max":"4.75","orderCount":"0"}}})");
            return FakeReply::json(200, R"({"34":{"sell":{"min":0,"orderCount":0},"buy":{"max":0,"orderCount":0}}})");
        });
        esi.reply("GET", "/markets/10000002/history", test::expired_json(200, "[]"));
        esi.reply("GET", "/markets/10000043/history", test::expired_json(200, "[]"));
        esi.reply("GET", "/markets/10000032/history", test::expired_json(200, "[]"));
    }
    ~HubPricesTest() override {
        esi.stop();
        fuzzwork.stop();
        reset_prices_for_tests();
    }
};

// The item view reads the same histories on every render and keeps their days:
// what it shows must still follow the entry, rewritten by another connection.
TEST_F(HubPricesTest, AHistoryFollowsItsCacheEntry) {
    esi.reply("GET", "/markets/10000043/history",
              test::expired_json(200, R"([{"date":"2026-01-02","average":5,"volume":9}])"));
    const auto first = hub_history(client, 10000043, 34);
    ASSERT_EQ(first.size(), 1u);
    // The same days must come back without a second request; the count at the end of the test
    // covers all three reads.
    EXPECT_EQ(hub_history(client, 10000043, 34), first) << "read again from the cache";
    {
        // A separate connection changes the row behind the reader's back. Days kept in memory from
        // the earlier reads must not hide the new body, so the entry has to be compared or read
        // again on each call.
        auto other = core::open_connection(core::open_static_cache().path);
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->exec(R"(UPDATE ttl SET body = '[{"date":"2026-01-03","average":7,"volume":2}]')"
                                R"( WHERE key = 'hubhist:10000043:34')"));
    }
    const auto changed = hub_history(client, 10000043, 34);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].date, "2026-01-03");
    EXPECT_EQ(changed[0].average, 7);
    EXPECT_EQ(esi.count("GET", "/markets/10000043/history"), 1u);
}

// 120 sellers on three pages of 50, the cheapest on the last page.
TEST_F(HubPricesTest, ReadsEveryPageOfTheHubsOrders) {
    esi.on("GET", "/markets/10000002/orders", [](const FakeRequest& req) {
        const int page = std::stoi(test::query_value(req, "page", "1"));
        std::string body = "[";
        // Pages 1 and 2 hold 50 orders and page 3 holds 20. The last of these, n = 119, costs 3.5,
        // while the first page starts at 10.0, so stopping early gives a wrong best sell.
        for (int i = 0; i < (page < 3 ? 50 : 20); ++i) {
            const int n = (page - 1) * 50 + i;
            const double price = page == 3 && i == 19 ? 3.5 : 10.0 + n;
            body += fmt::format(R"({}{{"order_id":{},"type_id":34,"price":{},"volume_remain":2,)"
                                R"("location_id":60003760,"is_buy_order":false}})",
                                i ? "," : "", 100 + n, price);
        }
        return test::expired_json(200, body + "]").with_header("X-Pages", "3");
    });
    const HubPrices p = hub_prices_reader(domain::kTradeHubs[0], client, 34, std::nullopt);
    EXPECT_FALSE(p.fell_back);
    EXPECT_EQ(p.best_sell, 3.5);
    // 120 orders of 2 units each.
    EXPECT_EQ(p.sell_volume, 240);
    EXPECT_EQ(p.hub, domain::kTradeHubs[0]);
    EXPECT_EQ(esi.count("GET", "/markets/10000002/orders"), 3u);
    EXPECT_TRUE(fuzzwork.requests().empty());
}

TEST_F(HubPricesTest, AFailingHubFallsBackToFuzzworkWhereItHasOrders) {
    esi.reply("GET", "/markets/10000043/orders", test::expired_json(503, R"({"error":"down"})"));
    esi.reply("GET", "/markets/10000032/orders", test::expired_json(503, R"({"error":"down"})"));
    const HubPrices amarr = hub_prices_reader(domain::kTradeHubs[1], client, 34, std::nullopt);
    // The flag says that Fuzzwork was used, not that it had a price: the third hub sets it too,
    // although its zeros give neither a best sell nor a best buy.
    EXPECT_TRUE(amarr.fell_back);
    EXPECT_EQ(amarr.best_sell, 5.25);
    EXPECT_FALSE(amarr.best_buy);   // a buy price without orders behind it
    const HubPrices dodixie = hub_prices_reader(domain::kTradeHubs[2], client, 34, std::nullopt);
    EXPECT_TRUE(dodixie.fell_back);
    EXPECT_FALSE(dodixie.best_sell);
    EXPECT_FALSE(dodixie.best_buy);
    const auto lines = env.log_lines();
    EXPECT_NE(std::ranges::find_if(lines, [](const std::string& l) {
                  return l.starts_with("WARN vantrel::market: Amarr orders for 34: ");
              }), lines.end());
}

TEST_F(HubPricesTest, FiveHubsInHubOrderWithTheStationsWithoutData) {
    // The percent sign marks where the station id goes. Each hub's order must lie at its own
    // station, or the summary would leave it out.
    const std::string one_sell =
        R"([{"order_id":7,"type_id":34,"price":6.5,"volume_remain":1,"location_id":%,"is_buy_order":false}])";
    for (const auto& hub : domain::kTradeHubs) {
        std::string body = one_sell;
        body.replace(body.find('%'), 1, std::to_string(hub.station_id));
        esi.reply("GET", fmt::format("/markets/{}/orders", hub.region_id), test::expired_json(200, body));
        esi.reply("GET", fmt::format("/markets/{}/history", hub.region_id), test::expired_json(200, "[]"));
    }
    // This replaces the good reply from the loop. The Fuzzwork fake has just zeros for this
    // station, so the hub ends up without data.
    esi.reply("GET", "/markets/10000030/orders", test::expired_json(503, R"({"error":"down"})"));   // Rens
    const auto got = hub_prices_for_type(34);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(got->rows[i].hub.name, domain::kTradeHubs[i].name);
    EXPECT_EQ(got->rows[0].best_sell, 6.5);
    // One hub that fell back is enough to set the flag for the whole answer, while the other rows
    // keep their ESI prices.
    EXPECT_TRUE(got->fell_back);
    EXPECT_EQ(got->stations_without_data, (std::vector<int64_t>{60004588}));
}

}  // namespace
}  // namespace vantrel::app
