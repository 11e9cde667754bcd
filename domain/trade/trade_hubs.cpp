/*
 * Looks up hubs by scanning the fixed table; returned pointers and references lead into it and
 * stay valid throughout the run.
 */
#include "domain/trade/trade_hubs.hpp"

namespace vantrel::domain {

const TradeHub* find_trade_hub(int64_t station_id) {
    for (const TradeHub& hub : kTradeHubs)
        if (hub.station_id == station_id) return &hub;
    return nullptr;
}

const TradeHub& trade_hub_by_station(int64_t station_id) {
    const TradeHub* hub = find_trade_hub(station_id);
    return hub ? *hub : kDefaultTradeHub;
}

}  // namespace vantrel::domain
