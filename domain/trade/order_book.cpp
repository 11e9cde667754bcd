#include "domain/trade/order_book.hpp"

#include <algorithm>
#include <utility>

namespace vantrel::domain {

OrderBook make_order_book(std::vector<MarketOrder> orders) {
    OrderBook book;
    book.orders = std::move(orders);
    // Sorting (type, position) pairs keeps the keys beside each other, and the
    // position as the second key keeps book order within a type.
    std::vector<std::pair<int64_t, uint32_t>> keys(book.orders.size());
    for (uint32_t i = 0; i < keys.size(); ++i) keys[i] = {book.orders[i].type_id, i};
    std::ranges::sort(keys);
    book.by_type.reserve(keys.size());
    for (const auto& [_, i] : keys) book.by_type.push_back(i);
    return book;
}

std::span<const uint32_t> order_positions_of_type(const OrderBook& book, int64_t type_id) {
    auto range = std::ranges::equal_range(book.by_type, type_id, {},
                                          [&](uint32_t i) { return book.orders[i].type_id; });
    return {range.begin(), range.end()};
}

std::vector<MarketOrder> orders_of_type(const OrderBook& book, int64_t type_id) {
    std::vector<MarketOrder> out;
    for (uint32_t i : order_positions_of_type(book, type_id)) out.push_back(book.orders[i]);
    return out;
}

}  // namespace vantrel::domain
