// The hub's best buy and sell of many types at once, the player's own orders
// (and those just placed from the program) left out: the body of each thread
// that reads them, and one type's region orders through the book cache. The My
// orders tab and the own-order checks start the threads; the staple check reads one type.
#pragma once
#include "app/market/market_marks.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/sell_speed.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr double kHubBookSeconds = 300;

// "jita_book:{type}" for The Forge, else "book:{region}:{type}".
std::string hub_book_cache_key(int64_t region_id, int64_t type_id);

// The marks as the own-order rule reads them.
std::vector<domain::trade::PlacedMark> trade_marks(std::span<const PlacedMark> marks);

// What the book threads of one read share. Each lock guards only the members
// under it and is never held together with the other.
struct HubBookWork {
    std::span<const int64_t> type_ids;
    domain::TradeHub hub;
    domain::trade::OrderIdSet own_order_ids;
    std::vector<domain::trade::PlacedMark> marks;
    core::TrackContext tracker;   // the caller's, so its request decides what may be served stale

    std::mutex index_lock;
    size_t next_index = 0;

    std::mutex result_lock;
    std::map<int64_t, std::pair<double, double>> results;   // (best buy, best sell); (0, 0) without a book
};

// The region's orders of one type at the hub, from the book cache (300 s) or
// every page of ESI's list for it; nothing, and a WARN, when ESI fails.
std::optional<std::vector<domain::trade::BookOrder>> hub_type_orders(const core::StaticCache& cache,
                                                                     const core::EsiClient& client,
                                                                     const domain::TradeHub& hub, int64_t type_id);

// One book thread: takes types until none is left. A type whose book can't be
// read is logged and gets no entry.
void hub_book_reader(HubBookWork& work);

}  // namespace vantrel::app
