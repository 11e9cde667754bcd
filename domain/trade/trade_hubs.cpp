#include "domain/trade/trade_hubs.hpp"

namespace vantrel::domain {

const TradeHub& trade_hub_by_station(int64_t station_id) {
    for (const TradeHub& hub : kTradeHubs)
        if (hub.station_id == station_id) return hub;
    return kDefaultTradeHub;
}

}  // namespace vantrel::domain
