// One ISK value per unit for a list of item types at the player's trade hub: the
// hub's best buy offer or its lowest sell, capped by ESI's reference price, and an
// ore what it pays most as (app/mining/ore_values). The net-worth snapshot and the
// character page's assets panel call it; blocking.
#pragma once
#include "app/readmodel/prices.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

struct HubValuation {
    std::unordered_map<int64_t, double> unit_prices;   // type id -> ISK per unit; unpriced types absent
    bool all_priced = true;                            // every price source answered
};

// Never fails: a source that can't be read leaves its types unpriced and
// `all_priced` false. Duplicates in `type_ids` are priced once.
HubValuation value_items_at_hub(std::span<const int64_t> type_ids);

// The unit price of each of `type_ids` from the hub's records (none when the
// hub gave nothing) and ESI's reference prices.
std::unordered_map<int64_t, double> hub_unit_prices(std::span<const int64_t> type_ids, const AggregateMap* aggregates,
                                                    const std::unordered_map<int64_t, double>& esi_prices);

struct HubFigure {
    bool usable = false;   // the side has orders and the figure is above 0
    double figure = 0;
};

// The figure "/{side}/{field}" of a type's record ("sell"/"min", "buy"/"max"),
// counted only when "/{side}/orderCount" is above 0.
HubFigure aggregate_figure(const AggregateMap* aggregates, int64_t type_id, std::string_view side,
                           std::string_view field);

}  // namespace vantrel::app
