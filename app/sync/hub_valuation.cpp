#include "app/sync/hub_valuation.hpp"

#include "app/market/trade_hub_choice.hpp"

#include <fmt/format.h>

#include <cmath>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

HubFigure aggregate_figure(const AggregateMap* aggregates, int64_t type_id, std::string_view side,
                           std::string_view field) {
    if (!aggregates) return {};
    auto it = aggregates->find(type_id);
    if (it == aggregates->end()) return {};
    const double figure = aggregate_figure(it->second, fmt::format("/{}/{}", side, field)).value_or(0);
    const double orders = aggregate_figure(it->second, fmt::format("/{}/orderCount", side)).value_or(0);
    return {orders > 0 && figure > 0, figure};
}

std::unordered_map<int64_t, double> hub_unit_prices(std::span<const int64_t> type_ids, const AggregateMap* aggregates,
                                                    const std::unordered_map<int64_t, double>& esi_prices) {
    std::unordered_map<int64_t, double> out;
    for (int64_t id : type_ids) {
        const HubFigure sell = aggregate_figure(aggregates, id, "sell", "min");
        const HubFigure buy = aggregate_figure(aggregates, id, "buy", "max");
        auto esi = esi_prices.find(id);
        if (esi != esi_prices.end()) {
            const double v = esi->second;
            if (sell.usable) {
                const double w = std::isnan(v) ? sell.figure : std::min(sell.figure, v);
                out.insert_or_assign(id, buy.usable && buy.figure >= w ? buy.figure : w);
            } else {
                out.insert_or_assign(id, buy.usable ? buy.figure : v);
            }
        } else if (sell.usable) {
            out.insert_or_assign(id, buy.usable && buy.figure >= sell.figure ? buy.figure : sell.figure);
        } else if (buy.usable) {
            out.insert_or_assign(id, buy.figure);
        }
    }
    return out;
}

HubValuation value_items_at_hub(std::span<const int64_t> type_ids) {
    if (type_ids.empty()) return {};

    // Ores are valued by their reprocessed output once that rule exists; until
    // then every type is priced as the item itself.
    std::vector<int64_t> others;
    std::unordered_set<int64_t> seen;
    for (int64_t id : type_ids)
        if (seen.insert(id).second) others.push_back(id);

    std::unordered_map<int64_t, double> esi_prices;
    const bool esi_ok = market_prices_load(others, esi_prices);
    const int64_t station = current_trade_hub().station_id;
    FuzzworkAggregates hub = fetch_fuzzwork_aggregates(station, others);

    HubValuation out;
    out.unit_prices = hub_unit_prices(others, hub.prices ? &*hub.prices : nullptr, esi_prices);
    out.all_priced = esi_ok && hub.complete;
    return out;
}

}  // namespace vantrel::app
