// The trade hub's lowest sell prices from the market aggregates: the one reading of a
// type's record that the planetary and industry scans share, and the reader that has
// the reply fetched first (the fetch is the caller's, passed in).
#pragma once
#include "domain/planetary/pi_lookups.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace vantrel::app {

using HubPrices = domain::PriceByType;   // type id -> ISK, only types with a real offer

// The price of one type's aggregate record: "/sell/min" when "/sell/orderCount"
// is a whole number of 1 or more (a JSON integer or a signed decimal text) and
// the minimum is a finite number above 0 (a JSON number or a decimal text).
std::optional<double> hub_sell_price(const boost::json::value& aggregate);

// The reply already fetched: type id -> that type's aggregate record.
template <class Records>
HubPrices hub_sell_prices(const Records& aggregates) {
    HubPrices out;
    for (const auto& [type_id, record] : aggregates)
        if (auto price = hub_sell_price(record)) out.insert_or_assign(type_id, *price);
    return out;
}

// Asks `fetch(station_id, type_ids)` for the aggregates (something that tests
// false when they can't be had) and reads them; empty when nothing came.
template <class Fetch>
HubPrices hub_sell_prices(int64_t station_id, std::span<const int64_t> type_ids, Fetch&& fetch) {
    auto reply = fetch(station_id, type_ids);
    if (!reply) return {};
    return hub_sell_prices(*reply);
}

// hub_sell_prices over the hub's Fuzzwork aggregates; empty when nothing came.
HubPrices hub_sell_prices(int64_t station_id, std::span<const int64_t> type_ids);

}  // namespace vantrel::app
