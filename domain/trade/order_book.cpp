#include "domain/trade/order_book.hpp"

#include <algorithm>

namespace vantrel::domain {

OrderBook make_order_book(std::vector<MarketOrder> orders) {
    OrderBook book;
    book.orders = std::move(orders);
    book.by_type.resize(book.orders.size());
    for (uint32_t i = 0; i < book.by_type.size(); ++i) book.by_type[i] = i;
    std::ranges::stable_sort(book.by_type, {}, [&](uint32_t i) { return book.orders[i].type_id; });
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
