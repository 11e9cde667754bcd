/*
 * Splits the requested types into ores and everything else, because the two are priced in
 * different ways, and merges the results into one map. Ordinary items go through hub_unit_prices,
 * which weighs the hub's sell and buy figures against ESI's reference price; ores get their value
 * from reprocess_yield. Whether the sources answered is tracked apart from the prices, so a type
 * can be missing from the map while all_priced is true.
 */
#include "app/sync/hub_valuation.hpp"

#include "app/market/trade_hub_choice.hpp"
#include "app/mining/ore_values.hpp"
#include "core/sde/sde_lookups.hpp"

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
    // A missing figure or order count reads as 0, which makes the result unusable. The figure is
    // returned either way, so callers must test `usable` first.
    const double figure = aggregate_figure(it->second, fmt::format("/{}/{}", side, field)).value_or(0);
    const double orders = aggregate_figure(it->second, fmt::format("/{}/orderCount", side)).value_or(0);
    return {orders > 0 && figure > 0, figure};
}

// With a sell figure present, the result is the larger of the buy offer and the capped sell. Sell
// 100, ESI 80 and buy 90 give a cap of 80 and a price of 90; with buy 70 the price is 80.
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
                // A reference price that isn't a number must not act as a cap, so the sell figure
                // stands alone.
                const double w = std::isnan(v) ? sell.figure : std::min(sell.figure, v);
                out.insert_or_assign(id, buy.usable && buy.figure >= w ? buy.figure : w);
            } else {
                // Without a usable sell the buy offer is taken uncapped, and ESI's price serves
                // only when there is no buy offer either.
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

namespace {

// The ids of category 25 (ores) among `ids`; none without the static data, which
// is never created here.
std::unordered_set<int64_t> ore_ids(std::span<const int64_t> ids) {
    // Every failure below returns the set as it is, so types that can't be looked up are priced as
    // ordinary items.
    std::unordered_set<int64_t> ores;
    auto db = core::universe_db_connect();
    if (!db) return ores;
    auto st = db->prepare("SELECT 1 FROM type_info WHERE id = ?1 AND category_id = 25");
    if (!st) return ores;
    for (int64_t id : ids) {
        st->reset();
        st->bind(1, id);
        if (auto row = st->step(); row && *row) ores.insert(id);
    }
    return ores;
}

}  // namespace

HubValuation value_items_at_hub(std::span<const int64_t> type_ids) {
    // Nothing to price makes no requests and counts as fully priced, since all_priced starts as
    // true.
    if (type_ids.empty()) return {};

    // The set only detects repeats; the vector keeps the ids in the order they were first seen.
    std::vector<int64_t> distinct;
    std::unordered_set<int64_t> seen;
    for (int64_t id : type_ids)
        if (seen.insert(id).second) distinct.push_back(id);
    const auto ore_set = ore_ids(distinct);
    std::vector<int64_t> others, ores;
    for (int64_t id : distinct) (ore_set.contains(id) ? ores : others).push_back(id);

    std::unordered_map<int64_t, double> esi_prices;
    const bool esi_ok = market_prices_load(others, esi_prices);
    const int64_t station = current_trade_hub().station_id;
    FuzzworkAggregates hub = fetch_fuzzwork_aggregates(station, others);

    HubValuation out;
    out.unit_prices = hub_unit_prices(others, hub.prices ? &*hub.prices : nullptr, esi_prices);
    out.all_priced = esi_ok && hub.complete;
    // The fetch stands to the left of the && so that it runs even when an earlier source has
    // already failed.
    if (!ores.empty()) {
        // Only whether the hub answered for the ores counts here; their worth is
        // what reprocess_yield makes of them.
        out.all_priced = fetch_fuzzwork_aggregates(current_trade_hub().station_id, ores).complete && out.all_priced;
        for (auto& [id, value] : reprocess_yield(ores, 0)) out.unit_prices.insert_or_assign(id, value.value);
    }
    return out;
}

}  // namespace vantrel::app
