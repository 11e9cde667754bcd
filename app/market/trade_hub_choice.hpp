// The trade hub the player chose, read from the setting `market_hub` of a user
// database: the one source of the hub for the market, industry, planetary,
// loyalty-point and character features. Reading never fails; anything amiss is Jita.
#pragma once
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vantrel::app {

using domain::TradeHub;

// The hub of the stored `station_id` (a JSON number, or a signed decimal text);
// Jita when the setting is missing, unreadable, of another form or names no hub.
const TradeHub& market_hub_setting(const std::filesystem::path& db_file);

// market_hub_setting of the program's own user database.
const TradeHub& current_trade_hub();

inline constexpr std::string_view kNotATradeHubText = "That isn't one of the five trade hubs.";

// Stores the hub of that station as the choice; a station that is no hub's is
// refused with kNotATradeHubText and nothing is stored.
std::expected<TradeHub, std::string> set_trade_hub(int64_t station_id);

// set_trade_hub, then the flip scan is started when the stored hub differs from
// the one before in any field. Whether it differed, or set_trade_hub's failure.
std::expected<bool, std::string> set_trade_hub_and_rescan(int64_t station_id);

// What set_trade_hub_and_rescan starts: the market worker once the flip scan
// exists; until it is installed, nothing. Installing gives back the previous one.
using MarketWorkerStarter = std::function<void()>;
MarketWorkerStarter set_market_worker_starter(MarketWorkerStarter start);

// Station id to region id of the five hubs, made afresh on every call.
std::map<int64_t, int64_t> hub_station_regions();

}  // namespace vantrel::app
