/*
 * Follows market data from ESI's JSON to the figures a scan uses. The first tests parse orders and
 * history days directly; the others fetch histories from a fake ESI through the static cache, with
 * a clock they move by hand. The number of requests the fake has seen tells a cached answer from a
 * fetched one. The last two run history_reader(), which fills the results of a work item, first
 * with four threads sharing one item and then in repeated scans.
 */
#include "app/market/market_history.hpp"

#include "core/db/db.hpp"
#include "core/esi/esi_pilot.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using domain::trade::BookOrder;
using domain::trade::HistoryDay;
using test::FakeReply;

TEST(MarketOrderFromJson, ReadsLenientlyAndDropsOrdersWithoutIds) {
    struct Case {
        std::string json;
        std::optional<BookOrder> want;
    };
    // A field of the wrong kind falls back to its default and the order is kept: the volume of 2.5
    // is not a whole number and so is left unset. An order is dropped when its order id is 0 or
    // text, when the type id is missing, or when the value is not an object.
    const Case cases[] = {
        {R"({"issued":"2026-12-01T10:00:00Z","order_id":5,"type_id":34,"price":4.5,"volume_remain":10,)"
         R"("location_id":60003760,"is_buy_order":true})",
         BookOrder{.issued = "2026-12-01T10:00:00Z", .order_id = 5, .type_id = 34, .price = 4.5,
                   .volume_remain = 10, .location_id = 60003760, .is_buy_order = true}},
        // Issued as a number is no text; an integer price reads as a float; "true" is no flag.
        {R"({"issued":12,"order_id":5,"type_id":34,"price":7,"volume_remain":2.5,"is_buy_order":"true"})",
         BookOrder{.order_id = 5, .type_id = 34, .price = 7}},
        {R"({"order_id":0,"type_id":34,"price":1})", std::nullopt},
        {R"({"order_id":5,"price":1})", std::nullopt},
        {R"({"order_id":"5","type_id":34})", std::nullopt},
        {R"([1,2])", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(market_order_from_json(boost::json::parse(c.json)), c.want) << c.json;
}

TEST(CollectHistoryDays, KeepsEsiOrderWithZerosForWhatIsMissing) {
    const auto days = collect_history_days(boost::json::parse(
        R"([{"date":"2024-03-02","average":5.5,"volume":10,"highest":6,"lowest":5,"order_count":3},)"
        R"({"date":"2024-03-01","average":"x"},{}])"));
    // The newer day stays first, as it was sent. The text average becomes 0, and the empty object
    // still yields a day rather than being skipped.
    const std::vector<HistoryDay> want = {
        {.date = "2024-03-02", .average = 5.5, .volume = 10, .highest = 6, .lowest = 5},
        {.date = "2024-03-01"},
        {},
    };
    EXPECT_EQ(days, want);
    // A single day outside an array is not taken as a list of one.
    EXPECT_TRUE(collect_history_days(boost::json::parse(R"({"date":"2024-03-01"})")).empty());
}



// Members are built in the order they are declared: the fake's address goes into env, and the
// cache and client, which are given no address here, are opened after it.
class MarketHistoryTest : public ::testing::Test {
protected:
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    core::StaticCache cache = core::open_static_cache();
    core::EsiClient client = [] {
        auto c = core::esi_client_public().value();
        // Without retries a failed fetch costs exactly one request, which the counts in the
        // failure tests rely on.
        c.retries = 0;
        return c;
    }();

    // Gives one day without the surrounding brackets, which the callers add. The highest and
    // lowest prices lie 1 above and below the average.
    std::string day_json(std::string_view date, double average, double volume) {
        return fmt::format(R"({{"date":"{}","average":{},"volume":{},"highest":{},"lowest":{}}})", date, average,
                           volume, average + 1, average - 1);
    }
};

TEST_F(MarketHistoryTest, KeysTheForgeByTypeAloneAndOtherRegionsByBoth) {
    EXPECT_EQ(history_cache_key(10000002, 34), "history:34");
    EXPECT_EQ(history_cache_key(10000043, 34), "history:10000043:34");

    fake.reply("GET", "/markets/10000002/history", test::expired_json(200, "[" + day_json("2024-03-01", 5, 10) + "]"));
    fake.reply("GET", "/markets/10000043/history", test::expired_json(200, "[" + day_json("2024-03-01", 6, 20) + "]"));
    // Both calls ask for type 34, so the averages 5 and 6 show that the two regions do not share a
    // cache entry.
    EXPECT_EQ(market_history_fetch(cache, client, 10000002, 34).at(0).average, 5);
    EXPECT_EQ(market_history_fetch(cache, client, 10000043, 34).at(0).average, 6);
    EXPECT_EQ(fake.requests_to("GET", "/markets/10000002/history").at(0).query, "type_id=34");

    auto forge = core::ttl_get(cache, "history:34");
    auto amarr = core::ttl_get(cache, "history:10000043:34");
    // ttl_get() answers in two layers: the outer one says whether the read worked, the inner one
    // whether there is an entry.
    ASSERT_TRUE(forge && *forge && amarr && *amarr);
    EXPECT_EQ(collect_history_days(**amarr).at(0).volume, 20);

    // Twelve hours of life: one request each until then.
    env.clock.advance(kHistorySeconds - 1);
    EXPECT_EQ(market_history_fetch(cache, client, 10000002, 34).size(), 1u);
    EXPECT_EQ(fake.count("GET", "/markets/10000002/history"), 1u);
    // The clock stood one second before the end of the entry's life; two more seconds put it one
    // past the end, and the next call fetches again.
    env.clock.advance(2);
    EXPECT_EQ(market_history_fetch(cache, client, 10000002, 34).size(), 1u);
    EXPECT_EQ(fake.count("GET", "/markets/10000002/history"), 2u);
}

TEST_F(MarketHistoryTest, AnUnknownTypeIsNotAskedForAgainForSixHours) {
    fake.reply("GET", "/markets/10000002/history", test::expired_json(404, R"({"error":"Type not found!"})"));
    EXPECT_TRUE(market_history_fetch(cache, client, 10000002, 99).empty());
    EXPECT_EQ(fake.count("GET", "/markets/10000002/history"), 1u);
    // The caller gets an empty list after a 404 as after any other failure. The difference is in
    // the cache, where the 404 leaves an empty array that answers later calls.
    auto stored = core::ttl_get(cache, "history:99");
    ASSERT_TRUE(stored && *stored);
    EXPECT_TRUE((*stored)->is_array() && (*stored)->as_array().empty());

    env.clock.advance(kUnknownHistorySeconds - 1);
    EXPECT_TRUE(market_history_fetch(cache, client, 10000002, 99).empty());
    EXPECT_EQ(fake.count("GET", "/markets/10000002/history"), 1u);
    env.clock.advance(2);
    EXPECT_TRUE(market_history_fetch(cache, client, 10000002, 99).empty());
    EXPECT_EQ(fake.count("GET", "/markets/10000002/history"), 2u);
}

TEST_F(MarketHistoryTest, OtherFailuresStoreNothing) {
    fake.reply("GET", "/markets/10000043/history", test::expired_json(503, R"({"error":"down"})"));
    EXPECT_TRUE(market_history_fetch(cache, client, 10000043, 34).empty());
    auto stored = core::ttl_get(cache, "history:10000043:34");
    // The read itself worked and found no entry, so the next call goes back to ESI although the
    // clock has not moved.
    ASSERT_TRUE(stored);
    EXPECT_FALSE(*stored);
    EXPECT_TRUE(market_history_fetch(cache, client, 10000043, 34).empty());
    EXPECT_EQ(fake.count("GET", "/markets/10000043/history"), 2u);
}

TEST_F(MarketHistoryTest, ReadersShareTheTypesAndReportEveryHundredth) {
    const std::string today = domain::date_text(static_cast<int64_t>(env.clock.now()));
    const std::string recent = domain::date_minus_days(today, 3);
    // Type 1007 is unknown, 1008 last traded long ago, and the others have one recent day whose
    // average equals the type id, so a result stored under the wrong type would show.
    fake.on("GET", "/markets/10000043/history", [&](const test::FakeRequest& req) {
        const std::string type = test::query_value(req, "type_id");
        if (type == "1007") return test::expired_json(404, R"({"error":"Type not found!"})");
        if (type == "1008") return test::expired_json(200, "[" + day_json("2001-01-01", 5, 5) + "]");   // long ago
        return test::expired_json(200, "[" + day_json(recent, std::stod(type), 30) + "]");
    });
    std::vector<int64_t> types;
    for (int64_t t = 1000; t < 1250; ++t) types.push_back(t);

    // The status callback runs on the reader threads, so the list needs a lock while they work.
    std::mutex seen_lock;
    std::vector<std::string> seen;
    HistoryReadWork work{.type_ids = types, .region_id = 10000043, .set_status = [&](const std::string& s) {
                             std::scoped_lock hold(seen_lock);
                             seen.push_back(s);
                         }};
    {
        // Leaving this block joins the threads, so the status list and the results can be read
        // without a lock afterwards.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i) threads.emplace_back([&] { history_reader(work); });
    }
    // Threads may report out of turn. Sorting as text happens to give counting order for 0, 100
    // and 200.
    std::ranges::sort(seen);
    const std::vector<std::string> want = {"Checking how fast items sell… 0 / 250",
                                           "Checking how fast items sell… 100 / 250",
                                           "Checking how fast items sell… 200 / 250"};
    EXPECT_EQ(seen, want);
    ASSERT_EQ(work.results.size(), 250u);
    // Types without usable history still get an entry, an empty one, which is why there are 250
    // results.
    EXPECT_FALSE(work.results.at(1007));
    EXPECT_FALSE(work.results.at(1008));
    ASSERT_TRUE(work.results.at(1100));
    EXPECT_DOUBLE_EQ(work.results.at(1100)->vwap, 1100);
    // The 30 units of the one recent day come out as 1 a day, as an average over thirty days
    // gives.
    EXPECT_DOUBLE_EQ(work.results.at(1100)->daily_volume, 1);
    // Four threads and 250 requests: no type was taken twice.
    EXPECT_EQ(fake.count("GET", "/markets/10000043/history"), 250u);
}

// A rescan keeps what it worked out of each cached history while the entry
// stands, so it must still see an entry another connection rewrote, and one
// that expired and was fetched again.
TEST_F(MarketHistoryTest, ARescanSeesEntriesChangedElsewhereAndExpiredOnes) {
    const std::string recent = domain::date_minus_days(domain::date_text(static_cast<int64_t>(env.clock.now())), 3);
    // The reply handler refers to this variable, so changing it later changes what ESI answers
    // from then on.
    double average = 10;
    fake.on("GET", "/markets/10000043/history", [&](const test::FakeRequest&) {
        return test::expired_json(200, "[" + day_json(recent, average, 30) + "]");
    });
    const std::vector<int64_t> types = {2000, 2001};
    // Runs a whole scan with a new work item, so nothing carries over through the item itself. A
    // type without a result shows as -1.
    auto vwaps = [&] {
        HistoryReadWork work{.type_ids = types, .region_id = 10000043};
        history_reader(work);
        std::vector<double> out;
        for (int64_t t : types) out.push_back(work.results.at(t) ? work.results.at(t)->vwap : -1);
        return out;
    };
    EXPECT_EQ(vwaps(), (std::vector<double>{10, 10}));
    EXPECT_EQ(vwaps(), (std::vector<double>{10, 10}));
    // Two scans of two types made two requests, so the second scan was answered without ESI.
    EXPECT_EQ(fake.count("GET", "/markets/10000043/history"), 2u);

    {
        auto other = core::open_connection(cache.path);   // another program's connection, as it were
        ASSERT_TRUE(other);
        // Changes the body alone and leaves the rest of the row as it was, so the scan cannot
        // learn of the change from a new expiry time.
        auto st = other->prepare("UPDATE ttl SET body = ?1 WHERE key = 'history:10000043:2000'");
        ASSERT_TRUE(st);
        st->bind(1, "[" + day_json(recent, 20, 30) + "]");
        ASSERT_TRUE(st->run());
    }
    // Type 2000 shows the rewritten 20 while 2001 keeps 10, with no new request needed.
    EXPECT_EQ(vwaps(), (std::vector<double>{20, 10}));

    average = 30;
    env.clock.advance(kHistorySeconds + 1);
    EXPECT_EQ(vwaps(), (std::vector<double>{30, 30}));
    // Once the entries have expired both types are fetched again, which brings the two earlier
    // requests to four.
    EXPECT_EQ(fake.count("GET", "/markets/10000043/history"), 4u);
}

}  // namespace
}  // namespace vantrel::app
