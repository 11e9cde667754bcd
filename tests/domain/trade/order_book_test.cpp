/*
 * Checks that a book finds the orders of one type without moving the orders it was built from.
 */
#include "domain/trade/order_book.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

TEST(OrderBook, FindsOneTypesOrdersInBookOrder) {
    std::vector<MarketOrder> orders;
    // The types are interleaved, so the three orders of 34 lie apart and must still come back in
    // their original order.
    const int64_t types[] = {35, 34, 36, 34, 35, 34};
    for (int64_t i = 0; i < 6; ++i) {
        MarketOrder o;
        o.order_id = 100 + i;
        o.type_id = types[i];
        orders.push_back(o);
    }
    const OrderBook book = make_order_book(orders);
    EXPECT_EQ(book.orders, orders);   // the book itself keeps ESI's order
    struct Case { int64_t type; std::vector<int64_t> ids; };
    // Type 37 is above and 0 below the types present, so a search past either end must come back
    // empty.
    const Case cases[] = {{34, {101, 103, 105}}, {35, {100, 104}}, {36, {102}}, {37, {}}, {0, {}}};
    for (const auto& c : cases) {
        std::vector<int64_t> got;
        for (const auto& o : orders_of_type(book, c.type)) got.push_back(o.order_id);
        EXPECT_EQ(got, c.ids) << c.type;
    }
    EXPECT_TRUE(orders_of_type(make_order_book({}), 34).empty());
}

}  // namespace
}  // namespace vantrel::domain
