/*
 * Checks how items get a unit price from a trade hub's offers and ESI's reference prices, from the
 * inside out. The first two tests feed hand-built records to the reading of a single figure and to
 * the rule that picks a price, with no server involved. The fixture then scripts both price
 * servers and runs the whole valuation: which hub and types are asked for, how the two answers are
 * joined, and what remains when one source fails.
 */
#include "app/sync/hub_valuation.hpp"

#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

// The first row wins if an id is given twice, since emplace never overwrites.
AggregateMap records(std::initializer_list<std::pair<int64_t, std::string_view>> rows) {
    AggregateMap out;
    for (const auto& [id, text] : rows) out.emplace(id, json::parse(text));
    return out;
}

// Both prices come first and both order counts after them. Each side has 5 orders unless told
// otherwise, so a case that wants an empty side has to pass 0.
std::string record(double sell_min, double buy_max, int sell_orders = 5, int buy_orders = 5) {
    return fmt::format(R"({{"sell":{{"min":{},"orderCount":{}}},"buy":{{"max":{},"orderCount":{}}}}})", sell_min,
                       sell_orders, buy_max, buy_orders);
}

// The figure is handed back even when it is not usable: record 2 still gives 50 and record 6 gives
// -3. A caller has to look at usable before taking the figure as a price. An order count that
// can't be read, as in record 5, is treated like no orders.
TEST(HubFigure, CountsOnlyAPositiveFigureOfASideWithOrders) {
    const AggregateMap recs = records({
        {1, R"({"sell":{"min":"12.5","orderCount":"3"}})"},
        {2, R"({"sell":{"min":50,"orderCount":0}})"},
        {3, R"({"sell":{"min":0,"orderCount":4}})"},
        {4, R"({"sell":{"min":"cheap","orderCount":4}})"},
        {5, R"({"sell":{"min":7,"orderCount":"many"}})"},
        {6, R"({"sell":{"min":-3,"orderCount":4}})"},
        {7, R"({"sell":{"min":7,"orderCount":1}, "buy":{"max":8}})"},
        {8, R"([1,2])"},
    });
    struct Case {
        int64_t id;
        std::string_view side, field;
        bool usable;
        double figure;
    };
    const Case cases[] = {
        {1, "sell", "min", true, 12.5},   // texts read as decimals
        {2, "sell", "min", false, 50},    // no sell orders: the minimum is not a price
        {3, "sell", "min", false, 0},
        {4, "sell", "min", false, 0},     // unreadable text counts as 0
        {5, "sell", "min", false, 7},
        {6, "sell", "min", false, -3},
        {7, "sell", "min", true, 7},
        {7, "buy", "max", false, 8},      // no buy order count at all
        {8, "sell", "min", false, 0},
        {99, "sell", "min", false, 0},    // no record
    };
    for (const auto& c : cases) {
        const HubFigure got = aggregate_figure(&recs, c.id, c.side, c.field);
        EXPECT_EQ(got.usable, c.usable) << c.id << " " << c.side;
        EXPECT_DOUBLE_EQ(got.figure, c.figure) << c.id << " " << c.side;
    }
    // A missing map is allowed and gives an unusable figure, just like a missing record.
    EXPECT_FALSE(aggregate_figure(nullptr, 1, "sell", "min").usable);
}

// The price is the sell offer capped by the reference price, but never below the buy offer. With
// sell 100, buy 90 and ESI 80, the cap gives 80 and the floor lifts it to 90. ESI stands alone
// only when neither side of the hub has orders; a reference that is not a number is ignored.
TEST(HubUnitPrices, TakeTheBuyOfferAsAFloorAndCapTheSellByTheReferencePrice) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string_view what;
        std::optional<std::string> rec;
        std::optional<double> esi;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"sell capped by esi", record(100, 90), 95, 95},
        {"buy above the capped sell", record(100, 90), 80, 90},
        {"no esi: the sell", record(100, 90), std::nullopt, 100},
        {"no esi, buy above sell", record(100, 120), std::nullopt, 120},
        {"esi above sell", record(100, 90), 150, 100},
        {"esi not a number: the sell", record(100, 90), nan, 100},
        {"no sell orders: the buy", record(50, 40, 0, 5), 70, 40},
        {"no sell orders, no esi: the buy", record(50, 40, 0, 5), std::nullopt, 40},
        {"no hub offers: esi", record(50, 40, 0, 0), 70, 70},
        {"no record: esi", std::nullopt, 33, 33},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
        {"no hub offers, no esi", record(50, 40, 0, 0), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        AggregateMap recs;
        // An empty optional leaves the id out of the map altogether, which is how a missing record
        // or reference price looks to the function.
        if (c.rec) recs.emplace(42, json::parse(*c.rec));
        std::unordered_map<int64_t, double> esi;
        if (c.esi) esi.emplace(42, *c.esi);
        const std::vector<int64_t> ids = {42};
        const auto got = hub_unit_prices(ids, &recs, esi);
        if (!c.want) {
            // A type without any price is absent from the result, not listed at 0.
            EXPECT_FALSE(got.contains(42)) << c.what;
            continue;
        }
        ASSERT_TRUE(got.contains(42)) << c.what;
        EXPECT_DOUBLE_EQ(got.at(42), *c.want) << c.what;
    }
}

class HubValuationTest : public ::testing::Test {
protected:
    test::HttpFake fuzzwork;
    // Has to be declared before env, which takes this server's address when it is constructed;
    // members are built in the order of declaration.
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};

    HubValuationTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        // Prices are kept outside the fixture, so they are reset before and after each test to
        // keep one test's answers out of the next.
        reset_prices_for_tests();
        set_fuzzwork_timeout_for_tests(std::chrono::milliseconds(2000));
    }
    ~HubValuationTest() override {
        fuzzwork.stop();
        esi.stop();
        reset_prices_for_tests();
    }
};

TEST_F(HubValuationTest, AnEmptyListIsPricedAtOnceWithoutAsking) {
    const HubValuation got = value_items_at_hub({});
    EXPECT_TRUE(got.unit_prices.empty());
    EXPECT_TRUE(got.all_priced);
    EXPECT_TRUE(fuzzwork.requests().empty());
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(HubValuationTest, PricesEachTypeOnceAtTheChosenHub) {
    test::put_raw_setting("market_hub", R"({"station_id":60008494})");
    fuzzwork.reply("GET", "/aggregates/",
                   FakeReply::json(200, fmt::format(R"({{"34":{},"35":{}}})", record(100, 90), record(10, 12))));
    esi.reply("GET", "/markets/prices",
              FakeReply::json(200, R"([{"type_id":34,"average_price":95},{"type_id":36,"average_price":7}])"));

    // 34 is listed twice but asked for once, and 37 has no price at either source.
    const std::vector<int64_t> ids = {34, 35, 36, 34, 37};
    const HubValuation got = value_items_at_hub(ids);
    // Still true although 37 has no price: it tells that both sources answered, not that every
    // type got a price.
    EXPECT_TRUE(got.all_priced);
    // 34 is the sell of 100 capped to 95, 35 is the buy of 12 above the sell of 10, and 36 has
    // only its ESI price.
    const std::unordered_map<int64_t, double> want = {{34, 95}, {35, 12}, {36, 7}};
    EXPECT_EQ(got.unit_prices, want);

    const auto asked = fuzzwork.requests_to("GET", "/aggregates/");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "station=60008494&types=34%2C35%2C36%2C37");
    EXPECT_EQ(esi.count("GET", "/markets/prices"), 1u);
}

TEST_F(HubValuationTest, ASourceThatFailsLeavesItsPricesOutAndSaysSo) {
    struct Case {
        std::string_view what;
        FakeReply hub, esi;
        std::unordered_map<int64_t, double> want;
    };
    // With the hub down the reference price of 95 is used alone; with ESI down the sell of 100
    // stays uncapped. Type 34 gets a price both times, yet all_priced is false because one source
    // failed.
    const Case cases[] = {
        {"hub down", FakeReply::json(503, "{}"), FakeReply::json(200, R"([{"type_id":34,"average_price":95}])"),
         {{34, 95}}},
        {"esi down", FakeReply::json(200, fmt::format(R"({{"34":{}}})", record(100, 90))),
         FakeReply::json(503, R"({"error":"down"})"), {{34, 100}}},
    };
    for (const auto& c : cases) {
        // Both cases run in one test, so the prices of the first have to be dropped or they could
        // answer for the second.
        reset_prices_for_tests();
        set_fuzzwork_timeout_for_tests(std::chrono::milliseconds(2000));
        fuzzwork.reply("GET", "/aggregates/", c.hub);
        esi.reply("GET", "/markets/prices", c.esi);
        const std::vector<int64_t> ids = {34};
        const HubValuation got = value_items_at_hub(ids);
        EXPECT_FALSE(got.all_priced) << c.what;
        EXPECT_EQ(got.unit_prices, c.want) << c.what;
    }
}

}  // namespace
}  // namespace vantrel::app
