// Reading one order and one day of market history from ESI's JSON, a region's
// history of one type through the time-limited cache, and the body of the flip
// scan's history threads with its progress line. The flip scan, the Flips chart,
// the staple check, the hauling and industry scans and the item view call them.
#pragma once
#include "core/esi/esi_client.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/trade/sell_speed.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr int64_t kForgeRegionId = 10000002;
inline constexpr double kHistorySeconds = 43'200;
// ESI doesn't know the type there; asking again soon would only cost a request.
inline constexpr double kUnknownHistorySeconds = 21'600;
inline constexpr int32_t kHistoryWindowDays = 30;

// Nothing for an element whose order id or type id reads 0.
std::optional<domain::trade::BookOrder> market_order_from_json(const boost::json::value& element);

// The days of a history reply in ESI's order; anything but an array has none.
std::vector<domain::trade::HistoryDay> collect_history_days(const boost::json::value& reply);

// "history:{type}" for The Forge, else "history:{region}:{type}".
std::string history_cache_key(int64_t region_id, int64_t type_id);

// The type's history in the region, from the cache or ESI; no days on any failure.
std::vector<domain::trade::HistoryDay> market_history_fetch(const core::StaticCache& cache,
                                                            const core::EsiClient& client, int64_t region_id,
                                                            int64_t type_id);

// "Checking how fast items sell… {index} / {count}"
std::string history_progress_text(size_t index, size_t count);

// The next index of a list shared by several threads, or nothing once all are taken.
std::optional<size_t> take_next_index(std::mutex& lock, size_t& next, size_t count);

// What the history threads of one scan share. Each lock guards only the members
// under it and is never held together with the other.
struct HistoryReadWork {
    std::span<const int64_t> type_ids;
    int64_t region_id = 0;
    std::function<void(const std::string&)> set_status;

    std::mutex index_lock;
    size_t next_index = 0;

    std::mutex result_lock;
    std::map<int64_t, std::optional<domain::trade::HistoryStats>> results;
};

// One history thread: takes types until none is left and stores each one's
// 30-day statistics (or their absence) up to today.
void history_reader(HistoryReadWork& work);

// Entries past their expiry this long still feed the hauling and industry scans.
inline constexpr double kStaleHistorySeconds = 604'800;

struct CachedHistory {
    int64_t type_id = 0;
    double volume_per_day = 0;
    double vwap = 0;
    bool operator==(const CachedHistory&) const = default;
};

// Every cached history of the hub's region (up to a week expired) with a day in
// the last 30, in the order the database gives them; none when it can't be read.
std::vector<CachedHistory> ttl_cache_prefix_get(const domain::TradeHub& hub);

}  // namespace vantrel::app
