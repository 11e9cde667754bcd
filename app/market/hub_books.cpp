/*
 * Reads order books for a list of types on several threads that share one HubBookWork. Each
 * hub_book_reader thread claims the next index, gets that type's region orders from the cache or
 * ESI, drops the player's own orders and stores the best prices at the hub's station. Network and
 * cache work happens outside both locks. The caller fills in the types, hub, own orders, marks and
 * tracker before starting the threads.
 */
#include "app/market/hub_books.hpp"

#include "app/market/hub_prices.hpp"
#include "app/market/market_history.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

namespace vantrel::app {

// The key names the region and not the station, because the stored book holds the whole region's
// orders; the station is picked out after reading.
std::string hub_book_cache_key(int64_t region_id, int64_t type_id) {
    if (region_id == kForgeRegionId) return fmt::format("jita_book:{}", type_id);
    return fmt::format("book:{}:{}", region_id, type_id);
}

std::vector<domain::trade::PlacedMark> trade_marks(std::span<const PlacedMark> marks) {
    std::vector<domain::trade::PlacedMark> out;
    out.reserve(marks.size());
    for (const PlacedMark& m : marks)
        out.push_back({.type_id = m.type_id, .price = m.price, .time = m.at, .is_buy = m.buy});
    return out;
}

std::optional<std::vector<domain::trade::BookOrder>> hub_type_orders(const core::StaticCache& cache,
                                                                     const core::EsiClient& client,
                                                                     const domain::TradeHub& hub, int64_t type_id) {
    const std::string key = hub_book_cache_key(hub.region_id, type_id);
    boost::json::value body;
    // A failed lookup and one that finds nothing both lead on to ESI.
    if (auto stored = core::ttl_get(cache, key); stored && *stored) {
        body = std::move(**stored);
    } else {
        auto read = core::esi_get_paged(client, fmt::format("/markets/{}/orders", hub.region_id),
                                        {{"order_type", "all"}, {"type_id", std::to_string(type_id)}});
        if (!read) {
            core::log_warn(kMarketLogTarget, "{} book for {}: {}", hub.name, type_id, core::esi_error_text(read.error()));
            return std::nullopt;
        }
        (void)core::ttl_put(cache, key, *read, kHubBookSeconds);
        body = std::move(*read);
    }
    std::vector<domain::trade::BookOrder> orders;
    // A body that isn't a list gives an empty book, not a failure, and entries that don't read as
    // orders are left out.
    if (const auto* list = body.if_array()) {
        orders.reserve(list->size());
        for (const auto& e : *list)
            if (auto o = market_order_from_json(e)) orders.push_back(std::move(*o));
    }
    return orders;
}

void hub_book_reader(HubBookWork& work) {
    // Puts the caller's tracker on this thread before the first request is made.
    core::TrackScope tracked(work.tracker);
    auto client = core::esi_client();
    if (!client) return;
    const core::StaticCache cache = core::open_static_cache();
    const size_t count = work.type_ids.size();
    while (const auto index = take_next_index(work.index_lock, work.next_index, count)) {
        const int64_t type_id = work.type_ids[*index];
        const auto orders = hub_type_orders(cache, *client, work.hub, type_id);
        // Skipping leaves the type out of results, which tells an unread book from an empty one,
        // stored as (0, 0).
        if (!orders) continue;
        const auto own = domain::trade::own_orders_from_marks(*orders, work.own_order_ids, work.marks);
        const auto books = domain::trade::book_by_type(*orders, own, work.hub.station_id);
        std::pair<double, double> best{0, 0};
        if (auto it = books.find(type_id); it != books.end()) best = {it->second.best_buy, it->second.lowest_sell};
        // Taken after the book is worked out, so threads wait on each other just for the
        // insertion.
        std::scoped_lock hold(work.result_lock);
        work.results[type_id] = best;
    }
}

}  // namespace vantrel::app
