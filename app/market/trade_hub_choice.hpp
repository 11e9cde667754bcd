// The trade hub the player chose, read from the setting `market_hub` of a user
// database: the one source of the hub for the market, industry, planetary,
// loyalty-point and character features. Reading never fails; anything amiss is Jita.
#pragma once
#include "domain/trade/trade_hubs.hpp"

#include <filesystem>

namespace vantrel::app {

using domain::TradeHub;

// The hub of the stored `station_id` (a JSON number, or a signed decimal text);
// Jita when the setting is missing, unreadable, of another form or names no hub.
const TradeHub& market_hub_setting(const std::filesystem::path& db_file);

// market_hub_setting of the program's own user database.
const TradeHub& current_trade_hub();

}  // namespace vantrel::app
