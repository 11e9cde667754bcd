/*
 * Follows market orders from JSON to figures: one order is read, a page is gathered without
 * repeated ids, lists are merged, and orders are then split by place, summed up per book or per
 * type, or searched for the nearest seller. Reading is strict about required members and lenient
 * about optional ones, so later steps can count on ids, price and side being set, but not on their
 * range. Orders built in code may carry a NaN price, which sorting and the book summary have to
 * bear.
 */
#include "domain/trade/market_orders.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// The order and location ids need more than 32 bits, so narrowing either of them on the way would
// show.
constexpr std::string_view kFull =
    R"({"duration":90,"is_buy_order":true,"issued":"2024-05-06T12:34:56Z","location_id":1035466617946,)"
    R"("min_volume":5,"order_id":6800000001,"price":1234.5,"range":"solarsystem","system_id":30000142,)"
    R"("type_id":34,"volume_remain":12,"volume_total":40})";

// By default a sell order for one unit at one station. Location and system are separate arguments
// that nothing ties together, so a test that moves an order to another system must pass both.
MarketOrder order(int64_t id, int64_t type, double price, bool buy = false, double issued = 0, int64_t location = 60003760,
                  int64_t system = 30000142, int64_t volume = 1) {
    MarketOrder o;
    o.order_id = id;
    o.type_id = type;
    o.price = price;
    o.is_buy_order = buy;
    o.issued = issued;
    o.location_id = location;
    o.system_id = system;
    o.volume_remain = volume;
    return o;
}

// Keeps the order and the repeats of the list, so the comparisons check sorting and duplicates
// too.
std::vector<int64_t> ids(const std::vector<MarketOrder>& orders) {
    std::vector<int64_t> out;
    for (const auto& o : orders) out.push_back(o.order_id);
    return out;
}

TEST(BrowserOrderFromJson, ReadsEveryMemberOfAnEsiOrder) {
    auto o = browser_order_from_json(boost::json::parse(kFull));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->price, 1234.5);
    // The time text is read as UTC and held as seconds since 1970.
    EXPECT_EQ(o->issued, 1714998896.0);
    EXPECT_EQ(o->order_id, 6800000001);
    EXPECT_EQ(o->type_id, 34);
    EXPECT_EQ(o->volume_remain, 12);
    EXPECT_TRUE(o->is_buy_order);
    EXPECT_EQ(o->location_id, 1035466617946);
    EXPECT_EQ(o->system_id, 30000142);
    EXPECT_EQ(o->range, "solarsystem");
    EXPECT_EQ(o->min_volume, 5);
    EXPECT_EQ(o->duration, 90);
}

TEST(BrowserOrderFromJson, RequiredMembersMustBeThereAndOfTheirKind) {
    struct Case { std::string json; bool reads; };
    // Kinds are not converted: a price in quotes, a 1 for a boolean and an id of 2.0 all fail.
    // 18446744073709551615 is 2^64 - 1, which the parser holds as unsigned and which does not fit
    // int64_t. Negative numbers read, since the kind is checked and not the range.
    const Case cases[] = {
        {R"({"is_buy_order":false,"location_id":1,"order_id":2,"type_id":3,"volume_remain":4,"price":10})", true},
        {R"({"is_buy_order":false,"location_id":1,"order_id":2,"type_id":3,"volume_remain":4})", false},   // no price
        {R"({"is_buy_order":false,"location_id":1,"order_id":2,"type_id":3,"volume_remain":4,"price":"10"})", false},
        {R"({"is_buy_order":1,"location_id":1,"order_id":2,"type_id":3,"volume_remain":4,"price":10})", false},
        {R"({"location_id":1,"order_id":2,"type_id":3,"volume_remain":4,"price":10})", false},
        {R"({"is_buy_order":false,"location_id":1,"order_id":2.0,"type_id":3,"volume_remain":4,"price":10})", false},
        {R"({"is_buy_order":false,"location_id":1,"order_id":18446744073709551615,"type_id":3,"volume_remain":4,"price":10})",
         false},
        {R"({"is_buy_order":false,"location_id":1,"order_id":-2,"type_id":3,"volume_remain":-4,"price":-1})", true},
        {R"({"is_buy_order":false,"order_id":2,"type_id":3,"volume_remain":4,"price":10})", false},
        {R"({"is_buy_order":false,"location_id":1,"order_id":2,"volume_remain":4,"price":10})", false},
        {R"({"is_buy_order":false,"location_id":1,"order_id":2,"type_id":3,"price":10})", false},
        {R"([1,2])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(browser_order_from_json(boost::json::parse(c.json)).has_value(), c.reads) << c.json;
}

TEST(BrowserOrderFromJson, OptionalMembersFallBackWhenMissingOrOfAnotherKind) {
    // The required members without their braces, so that each case can append its optional ones.
    const std::string base = R"("is_buy_order":false,"location_id":1,"order_id":2,"type_id":3,"volume_remain":4,"price":7)";
    auto bare = browser_order_from_json(boost::json::parse("{" + base + "}"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->price, 7.0);   // an integer price reads as a float
    EXPECT_EQ(bare->issued, 0);
    EXPECT_EQ(bare->system_id, 0);
    EXPECT_EQ(bare->range, "");
    EXPECT_EQ(bare->min_volume, 1);
    EXPECT_EQ(bare->duration, 0);

    // An optional member of the wrong kind counts as missing and does not cost the order. A
    // min_volume of 2.5 falls back to 1; it is not cut to 2.
    auto odd = browser_order_from_json(boost::json::parse(
        "{" + base + R"(,"issued":"yesterday","system_id":"30000142","range":5,"min_volume":2.5,"duration":null})"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->issued, 0);
    EXPECT_EQ(odd->system_id, 0);
    EXPECT_EQ(odd->range, "");
    EXPECT_EQ(odd->min_volume, 1);
    EXPECT_EQ(odd->duration, 0);

    // The range is kept as text and not checked against known values, so a new one does not lose
    // the order.
    auto unusual = browser_order_from_json(boost::json::parse("{" + base + R"(,"range":"a range ESI never wrote"})"));
    ASSERT_TRUE(unusual);
    EXPECT_EQ(unusual->range, "a range ESI never wrote");
}

TEST(OrdersFromJsonPage, KeepsReadableOrdersInOrderAndTheFirstOfEachId) {
    // Order 9 has no price and is dropped, as is the string. Id 5 comes twice and the first copy
    // wins, at 10 and not at 99. One bad element does not spoil the rest of the page.
    const auto page = boost::json::parse(R"([
        {"is_buy_order":false,"location_id":1,"order_id":5,"type_id":3,"volume_remain":4,"price":10},
        {"is_buy_order":false,"location_id":1,"order_id":9,"type_id":3,"volume_remain":4},
        {"is_buy_order":true,"location_id":1,"order_id":7,"type_id":3,"volume_remain":4,"price":8},
        {"is_buy_order":false,"location_id":1,"order_id":5,"type_id":3,"volume_remain":1,"price":99},
        "not an order"])");
    auto orders = orders_from_json_page(page);
    EXPECT_EQ(ids(orders), (std::vector<int64_t>{5, 7}));
    EXPECT_EQ(orders[0].price, 10);
    // A page that is not an array reads as empty, not as an error.
    EXPECT_TRUE(orders_from_json_page(boost::json::parse(R"({"order_id":5})")).empty());
    EXPECT_TRUE(orders_from_json_page(boost::json::parse("null")).empty());
}

TEST(MergeOrderPages, TakesTheFirstListWholeThenOnlyUnseenOrders) {
    // Id 1 stands twice in the first list and stays twice, since that list is not searched for
    // repeats. The further lists are checked against all orders taken so far, which also drops the
    // second 4 within one list.
    const std::vector<MarketOrder> first = {order(1, 34, 5), order(1, 34, 6), order(2, 34, 5)};
    const std::vector<std::vector<MarketOrder>> further = {{order(2, 35, 1), order(3, 35, 1)},
                                                           {order(3, 36, 1), order(4, 36, 1), order(4, 36, 2)}};
    auto merged = merge_order_pages(first, further);
    EXPECT_EQ(ids(merged), (std::vector<int64_t>{1, 1, 2, 3, 4}));
    EXPECT_EQ(merged[3].type_id, 35);   // the earlier list's copy
    EXPECT_EQ(ids(merge_order_pages({}, further)), (std::vector<int64_t>{2, 3, 4}));
}

TEST(FilterOrdersByScope, SplitsOneTypeAtThePlaceCheapestSellerAndDearestBuyerFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Order 7 has the earliest time of the sellers of 34, yet must come last. Comparisons with NaN
    // are all false, so a plain < on the price would break the strict weak ordering that a sort
    // needs.
    const std::vector<MarketOrder> orders = {
        order(1, 34, 5.0, false, 200),
        order(2, 34, 5.0, false, 100),            // same price, older: first
        order(3, 34, 4.0, false, 300, 60008494, 30002187),
        order(4, 34, 3.0, true, 0),
        order(5, 34, 3.5, true, 0, 1035466617946),
        order(6, 35, 1.0, false, 0),              // another type
        order(7, 34, nan, false, 0),
    };
    struct Case { OrderPlace place; int64_t id; std::vector<int64_t> sells, buys; };
    // The system adds order 5, which is at another location in it, and Anywhere adds order 3 from
    // another system. Anywhere has no place to match, so its id is a mere 0.
    const Case cases[] = {
        {OrderPlace::Location, 60003760, {2, 1, 7}, {4}},
        {OrderPlace::System, 30000142, {2, 1, 7}, {5, 4}},
        {OrderPlace::Anywhere, 0, {3, 2, 1, 7}, {5, 4}},
        {OrderPlace::Location, 1, {}, {}},
    };
    for (const auto& c : cases) {
        auto [sells, buys] = filter_orders_by_scope(orders, 34, c.place, c.id);
        EXPECT_EQ(ids(sells), c.sells) << c.id;
        EXPECT_EQ(ids(buys), c.buys) << c.id;
    }
}

TEST(OrderBookSummary, GivesBestPricesSpreadAndUnits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The sellers are not sorted by price, so the best one has to be searched for. The NaN order
    // gives no best price, but its unit counts: 5 + 2 + 1 = 8.
    auto s = order_book_summary(std::vector{order(1, 34, 10, false, 0, 1, 1, 5), order(2, 34, 8, false, 0, 1, 1, 2),
                                            order(3, 34, nan, false, 0, 1, 1, 1)},
                                std::vector{order(4, 34, 6, true, 0, 1, 1, 7), order(5, 34, 2, true, 0, 1, 1, 1)});
    // The spread is a percentage of the lowest sell: (8 - 6) / 8 = 25 %. Taken of the bid it would
    // be 33 %.
    EXPECT_EQ(s, (OrderBookSummary{true, 8, true, 6, true, 25, 8, 8}));

    auto no_buyers = order_book_summary(std::vector{order(1, 34, 10)}, {});
    EXPECT_TRUE(no_buyers.has_sell);
    EXPECT_FALSE(no_buyers.has_buy);
    EXPECT_FALSE(no_buyers.spread_known);

    // Both sides exist, but a lowest sell of 0 would be the divisor, so the spread stays unknown.
    auto free_sell = order_book_summary(std::vector{order(1, 34, 0)}, std::vector{order(2, 34, 0, true)});
    EXPECT_TRUE(free_sell.has_sell && free_sell.has_buy);
    EXPECT_FALSE(free_sell.spread_known);
}

TEST(OrderSummaries, OneSummaryPerTypeAtThePlaceByTypeId) {
    const std::vector<MarketOrder> orders = {
        order(1, 35, 10, false, 0, 60003760, 30000142, 5), order(2, 34, 9, false, 0, 60003760, 30000142, 2),
        order(3, 35, 7, false, 0, 60003760, 30000142, 1), order(4, 35, 4, true, 0, 60003760, 30000142, 10),
        order(5, 35, 6, true, 0, 1035466617946, 30000142, 3), order(6, 36, 1, true, 0, 60008494, 30002187, 1)};
    auto at_station = order_summaries(orders, OrderPlace::Location, 60003760);
    ASSERT_EQ(at_station.size(), 2u);
    // The members are the type id, the lowest sell, the highest buy, then units and orders of the
    // sellers and of the buyers. A side without orders has no price, which differs from a price of
    // 0.
    EXPECT_EQ(at_station[0], (TypeOrderSummary{34, 9.0, std::nullopt, 2, 1, 0, 0}));
    EXPECT_EQ(at_station[1], (TypeOrderSummary{35, 7.0, 4.0, 6, 2, 10, 1}));

    auto in_system = order_summaries(orders, OrderPlace::System, 30000142);
    ASSERT_EQ(in_system.size(), 2u);
    // Order 5 joins from another location in the system: the best bid rises from 4 to 6 and the
    // buyers' units to 10 + 3 = 13.
    EXPECT_EQ(in_system[1], (TypeOrderSummary{35, 7.0, 6.0, 6, 2, 13, 2}));

    // Type 36 is traded only in the other system, so it appears only here.
    EXPECT_EQ(order_summaries(orders, OrderPlace::Anywhere, 0).size(), 3u);
}

TEST(NearestSellJumps, TheFewestJumpsToASellerInAKnownSystem) {
    // Maps a system id to its distance. Type 34 has sellers 3 and 1 jumps away and gets 1; its buy
    // order at 0 jumps does not count. Type 35 has only a buyer, and the seller of 36 is in system
    // 9, which the map lacks, so neither gets an entry.
    const SystemJumps jumps = {{1, 0}, {2, 3}, {3, 1}};
    const std::vector<MarketOrder> orders = {
        order(1, 34, 5, false, 0, 0, 2), order(2, 34, 5, false, 0, 0, 3), order(3, 34, 5, true, 0, 0, 1),
        order(4, 35, 5, true, 0, 0, 1),  order(5, 36, 5, false, 0, 0, 9), order(6, 37, 5, false, 0, 0, 2)};
    const std::unordered_map<int64_t, int32_t> want = {{34, 1}, {37, 3}};
    EXPECT_EQ(nearest_sell_jumps(orders, jumps), want);
    EXPECT_TRUE(nearest_sell_jumps(orders, {}).empty());
}

}  // namespace
}  // namespace vantrel::domain
