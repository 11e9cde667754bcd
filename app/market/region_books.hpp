// A region's whole order book, downloaded once (its pages on six threads, one
// region at a time in the whole program) and shared through the order-book
// store, and one item's orders in a region. The Market page, the order reader
// and the flip scan call them; a failure is the sentence the page shows.
#pragma once
#include "app/market/order_book_store.hpp"
#include "core/esi/esi_client.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// What a render that must not wait shows while the book is read for the next one.
inline constexpr std::string_view kReadingOrderBookText = "reading the order book now, this page fills in by itself";

// Page threads of one region download.
inline constexpr size_t kRegionBookWorkers = 6;

// "/markets/{region}/orders"
std::string region_orders_route(int64_t region_id);

// The stored book while it may be served; else, on a render that must not
// wait, kReadingOrderBookText (the page is marked stale) and no request; else
// the download. A failed page fails the read and leaves the store as it was.
std::expected<SharedOrderBook, std::string> region_order_book(const core::EsiClient& client, int64_t region_id);
std::expected<SharedOrderBook, std::string> region_order_book(OrderBookStore& store, const core::EsiClient& client,
                                                              int64_t region_id);

// Whether the region's stored book, past its life, gives way to the type's own
// orders: they are held fresh (a render with fresh data read them since), so a
// render that may show stale data shows them rather than the older book.
bool expired_book_gives_way(const OrderBookStore& store, const core::EsiClient& client, int64_t region_id,
                            int64_t type_id);

// The region's orders of one type: from the stored book when it may be served
// and does not give way, else read page after page for that type alone (and
// not stored).
std::expected<std::vector<domain::MarketOrder>, std::string> esi_market_orders_path(const core::EsiClient& client,
                                                                                    int64_t region_id,
                                                                                    int64_t type_id);
std::expected<std::vector<domain::MarketOrder>, std::string> esi_market_orders_path(OrderBookStore& store,
                                                                                    const core::EsiClient& client,
                                                                                    int64_t region_id,
                                                                                    int64_t type_id);

}  // namespace vantrel::app
