// A whole order book as the market pages share it: the orders in the order ESI
// gave them, with an index by type so one item's orders are found without a pass
// over the book. Built once per download and never changed; the order-book store,
// the item view and the flip scan read it.
#pragma once
#include "domain/trade/market_orders.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::domain {

struct OrderBook {
    std::vector<MarketOrder> orders;
    std::vector<uint32_t> by_type;   // positions into `orders`, by type id, book order within a type
};

OrderBook make_order_book(std::vector<MarketOrder> orders);

// The positions of the type's orders, in book order.
std::span<const uint32_t> order_positions_of_type(const OrderBook& book, int64_t type_id);

// Copies of the type's orders, in book order.
std::vector<MarketOrder> orders_of_type(const OrderBook& book, int64_t type_id);

}  // namespace vantrel::domain
