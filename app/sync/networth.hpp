// The day's net-worth snapshot of one pilot (wallet, hangar at the trade hub, sell
// orders, buy escrow) and the PLEX price history, both steps of the finance sync,
// which calls them after a pilot's wallet archive is written. Blocking.
#pragma once
#include "core/db/sqlite.hpp"
#include "core/esi/esi_client.hpp"
#include "core/storage/characters_file.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

inline constexpr std::string_view kSyncLogTarget = "vantrel::sync";

inline constexpr int64_t kPlexRegion = 19000001;   // the game's one global PLEX market
inline constexpr int64_t kPlexType = 44992;

inline constexpr std::string_view kPricesUnreadWarnText = "net worth: prices couldn't be read, so the last hangar value stays";
inline constexpr std::string_view kNetWorthWaitsText = "prices couldn't be read, so net worth waits for the next sync";

// Takes the pilot's snapshot for today (UTC), replacing an earlier one of the
// day. A problem is "{name}: {text}"; nothing is written then.
std::optional<std::string> networth_snapshot(const core::Character& pilot, const core::EsiClient& client,
                                             core::DbConn& db);

// ISK of an assets reply: quantity times unit price, blueprint copies left out.
double hangar_value(const boost::json::value& assets, const std::unordered_map<int64_t, double>& unit_prices);

struct OrderBook {
    double sell = 0;     // ISK of what the sell orders still offer
    double escrow = 0;   // ISK held by the buy orders
};
OrderBook order_book_value(const boost::json::value& orders);

// Stores ESI's daily PLEX history; a problem is "PLEX history: {text}".
std::optional<std::string> plex_history_sync();

}  // namespace vantrel::app
