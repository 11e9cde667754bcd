// How fast items sell at a trade hub: each type's 30-day market history in the
// hub's region, read by six threads through the time-limited cache. The LP,
// industry and planetary scans call it to rank by what the hub really sells.
#pragma once
#include "base/result.hpp"
#include "domain/trade/sell_speed.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr size_t kSellSpeedThreads = 6;
// The scan's status changes once per this many types, not per type.
inline constexpr size_t kSellSpeedProgressStep = 50;

using SellSpeedMap = std::map<int64_t, domain::trade::HistoryStats>;
using SellSpeedProgress = std::function<void(const std::string&)>;
// One type's days of history; the pool calls it from several threads at once.
using SellSpeedFetch = std::function<std::vector<domain::trade::HistoryDay>(int64_t type_id)>;

// "Checking how fast items sell in {hub}… {done} / {total}"
std::string sell_speed_progress_text(std::string_view hub, size_t done, size_t total);

// The pool under the reader: six threads take the types one by one, each type
// once, and keep the summary of every history with a day in the 30 before
// `today`. Each time the number of types finished reaches a multiple of 50 the
// progress hears it, outside every lock (a scan's status setter takes its own).
// A worker that throws, or a thread that can't start, fails the whole read once
// the other workers have ended.
Result<SellSpeedMap> sell_speed_scope(std::span<const int64_t> types, std::string_view hub_name,
                                      std::string_view today, const SellSpeedFetch& fetch,
                                      const SellSpeedProgress& progress);

// The reader: the hub's region and name come from the caller, so one scan reads
// one hub throughout. Without a usable ESI client nothing is asked and the map
// is empty; a type without recent history has no entry.
Result<SellSpeedMap> hub_history_stats(std::span<const int64_t> types, int64_t region_id,
                                       std::string_view hub_name, const SellSpeedProgress& progress);

// The same read at the trade hub the player chose.
Result<SellSpeedMap> hub_sell_speeds(std::span<const int64_t> types, const SellSpeedProgress& progress);

}  // namespace vantrel::app
