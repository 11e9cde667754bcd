#include "app/market/region_books.hpp"

#include "core/esi/esi_paging.hpp"
#include "core/esi/request_tracker.hpp"

#include <fmt/format.h>

#include <mutex>

namespace vantrel::app {
namespace {

// One region download at a time across the program: The Forge alone is 300
// pages, and two pages wanting it at once must not both fetch it. Always taken
// before the store's own lock.
std::mutex& region_download_lock() {
    static std::mutex m;
    return m;
}

}  // namespace

std::string region_orders_route(int64_t region_id) { return fmt::format("/markets/{}/orders", region_id); }

namespace {

core::QueryPairs type_orders_query(int64_t type_id) {
    return {{"type_id", std::to_string(type_id)}, {"order_type", "all"}};
}

}  // namespace

bool expired_book_gives_way(const OrderBookStore& store, const core::EsiClient& client, int64_t region_id,
                            int64_t type_id) {
    return store.expired(region_id) &&
           core::esi_pages_held(client, region_orders_route(region_id), type_orders_query(type_id));
}

std::expected<SharedOrderBook, std::string> region_order_book(OrderBookStore& store, const core::EsiClient& client,
                                                              int64_t region_id) {
    if (auto book = store.book_get(region_id)) return book;
    if (core::track_allows_stale()) {
        core::track_mark_stale();
        return std::unexpected(std::string(kReadingOrderBookText));
    }
    std::lock_guard download(region_download_lock());
    if (auto book = store.book_get(region_id)) return book;
    auto pages = core::esi_get_pages_parallel(client, region_orders_route(region_id), {{"order_type", "all"}},
                                              kRegionBookWorkers);
    if (!pages) return std::unexpected(core::esi_error_text(pages.error()));
    auto book = std::make_shared<const domain::OrderBook>(
        domain::make_order_book(domain::orders_from_json_page(*pages)));
    return store.book_put(region_id, std::move(book));
}

std::expected<SharedOrderBook, std::string> region_order_book(const core::EsiClient& client, int64_t region_id) {
    return region_order_book(order_book_store(), client, region_id);
}

std::expected<std::vector<domain::MarketOrder>, std::string> esi_market_orders_path(OrderBookStore& store,
                                                                                    const core::EsiClient& client,
                                                                                    int64_t region_id,
                                                                                    int64_t type_id) {
    // A book that stays past its life would otherwise be shown again after every
    // re-render that read the type afresh: only a new download replaces it.
    if (!expired_book_gives_way(store, client, region_id, type_id))
        if (auto book = store.book_get(region_id)) return domain::orders_of_type(*book, type_id);
    auto reply = core::esi_get_paged(client, region_orders_route(region_id), type_orders_query(type_id));
    if (!reply) {
        // ESI not answering: the book past its life is what the page showed
        // before, and showing less would only be called newer by the page's poll.
        const uint16_t status = reply.error().status;
        if (status == 0 || status == 420 || status == 429 || status >= 500)
            if (auto last = store.book_fallback(region_id)) return domain::orders_of_type(*last, type_id);
        return std::unexpected(core::esi_error_text(reply.error()));
    }
    return domain::orders_from_json_page(*reply);
}

std::expected<std::vector<domain::MarketOrder>, std::string> esi_market_orders_path(const core::EsiClient& client,
                                                                                    int64_t region_id,
                                                                                    int64_t type_id) {
    return esi_market_orders_path(order_book_store(), client, region_id, type_id);
}

}  // namespace vantrel::app
