/*
 * Runs the hub book reader and the scan of cached histories against a fake ESI server and a fake
 * clock. In the first test two threads fill one shared HubBookWork, then a second read of a type
 * has to be answered from the cache. The second test puts histories under several key forms
 * straight into the cache and moves the clock to see which of them each hub still gets back.
 */
#include "app/market/hub_books.hpp"

#include "app/market/market_history.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::FakeRequest;



std::string order_json(int64_t id, int64_t type, double price, bool buy, std::string_view issued,
                       int64_t location = 60008494) {
    return fmt::format(R"({{"order_id":{},"type_id":{},"price":{},"volume_remain":5,"location_id":{},)"
                       R"("is_buy_order":{},"issued":"{}"}})",
                       id, type, price, location, buy ? "true" : "false", issued);
}

// The fake server is declared first because env takes its base URL, and members are built in
// declaration order.
class HubBooksTest : public ::testing::Test {
protected:
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
};

TEST_F(HubBooksTest, BestPricesOfOtherTradersWithMarksAndFailures) {
    // The mark's time is the fake clock's start: 2023-11-14T22:13:20Z.
    const std::string at_mark = "2023-11-14T22:13:20Z";
    // Type 34 has a full book, 35 has one order at another location, and any other type fails with
    // 503. Order 5 asks 1.0, below the 12.0 of order 4, so counting it would change the best sell.
    fake.on("GET", "/markets/10000043/orders", [&](const FakeRequest& req) {
        const std::string type = test::query_value(req, "type_id");
        if (type == "34")
            return test::expired_json(200, "[" + order_json(1, 34, 10.0, true, at_mark) + "," +      // own, by id
                                       order_json(2, 34, 9.5, true, at_mark) + "," +       // own, by the mark
                                       order_json(3, 34, 9.0, true, at_mark) + "," +
                                       order_json(4, 34, 12.0, false, at_mark) + "," +
                                       order_json(5, 34, 1.0, false, at_mark, 1) + "]");   // elsewhere
        if (type == "35") return test::expired_json(200, "[" + order_json(6, 35, 2.0, false, at_mark, 1) + "]");
        return test::expired_json(503, R"({"error":"down"})");
    });
    const std::vector<int64_t> types = {34, 35, 36};
    // Order 1 drops out by its id and order 2 by the mark, which matches although 9.501 and 9.5
    // differ slightly. That leaves 9.0 as the best buy.
    HubBookWork work{.type_ids = types,
                     .hub = domain::kTradeHubs[1],
                     .own_order_ids = {1},
                     .marks = trade_marks(std::vector<PlacedMark>{
                         {.type_id = 34, .price = 9.501, .at = env.clock.now(), .buy = true}})};
    {
        // Both threads work on the same object. The end of the block joins them, so the results
        // are read after the last write.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 2; ++i) threads.emplace_back([&] { hub_book_reader(work); });
    }
    // A book without orders at the hub gives two zeros, while the failed type 36 has no entry,
    // which keeps the two cases apart.
    const std::map<int64_t, std::pair<double, double>> want = {{34, {9.0, 12.0}}, {35, {0, 0}}};
    EXPECT_EQ(work.results, want);
    const auto lines = env.log_lines();
    EXPECT_NE(std::ranges::find_if(lines, [](const std::string& l) {
                  return l.starts_with("WARN vantrel::market: Amarr book for 36: ");
              }), lines.end());

    // Cached for five minutes under the region's key.
    const auto cache = core::open_static_cache();
    auto stored = core::ttl_get(cache, "book:10000043:34");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(hub_book_cache_key(10000002, 34), "jita_book:34");
    const size_t asked = fake.count("GET", "/markets/10000043/orders");
    // This work has no own ids or marks, and its best buy is 10.0: the cached book still holds the
    // orders that the first run left out.
    HubBookWork again{.type_ids = std::span(types).first(1), .hub = domain::kTradeHubs[1]};
    hub_book_reader(again);
    EXPECT_EQ(fake.count("GET", "/markets/10000043/orders"), asked);
    EXPECT_EQ(again.results.at(34), (std::pair<double, double>{10.0, 12.0}));
}

TEST_F(HubBooksTest, CachedHistoriesOfTheHubsRegionUpToAWeekExpired) {
    const auto cache = core::open_static_cache();
    const std::string today = domain::date_text(static_cast<int64_t>(env.clock.now()));
    const auto history = [&](double average, double volume, std::string date = "") {
        return boost::json::parse(fmt::format(R"([{{"date":"{}","average":{},"volume":{},"highest":0,"lowest":0}}])",
                                              date.empty() ? today : date, average, volume));
    };
    ASSERT_TRUE(core::ttl_put(cache, "history:34", history(5, 60), 100));
    ASSERT_TRUE(core::ttl_put(cache, "history:10000043:34", history(6, 90), 100));
    ASSERT_TRUE(core::ttl_put(cache, "history:35", history(7, 30), 100));
    ASSERT_TRUE(core::ttl_put(cache, "history:36", history(7, 30, "2001-01-01"), 100));   // nothing recent
    ASSERT_TRUE(core::ttl_put(cache, "history:3x", history(7, 30), 100));
    ASSERT_TRUE(core::ttl_put(cache, "hubhist:10000002:37", history(7, 30), 100));
    // Entries stored with 100 seconds to live are now expired by 150 seconds less than the limit.
    // The later step of 200 seconds puts them 50 seconds beyond it, while the entry for -38,
    // stored after this line, is then expired by just 100.
    env.clock.advance(kStaleHistorySeconds - 50);   // all expired, within a week
    ASSERT_TRUE(core::ttl_put(cache, "history:-38", history(1, 3), 100));

    auto jita = ttl_cache_prefix_get(domain::kTradeHubs[0]);
    std::ranges::sort(jita, {}, &CachedHistory::type_id);
    // Each row is type, daily volume and average price: 60 units over 30 days give 2 a day for
    // type 34. The old day, the key that is no number and the other prefix yield no row, and the
    // region's own key goes to the second hub as 90 / 30 = 3.
    const std::vector<CachedHistory> want_jita = {{-38, 0.1, 1}, {34, 2, 5}, {35, 1, 7}};
    EXPECT_EQ(jita, want_jita);
    EXPECT_EQ(ttl_cache_prefix_get(domain::kTradeHubs[1]), (std::vector<CachedHistory>{{34, 3, 6}}));

    env.clock.advance(200);   // a week and more past expiry
    EXPECT_EQ(ttl_cache_prefix_get(domain::kTradeHubs[0]), (std::vector<CachedHistory>{{-38, 0.1, 1}}));
}

}  // namespace
}  // namespace vantrel::app
