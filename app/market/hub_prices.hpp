// One type at each of the five trade hubs: the hub's orders at its station, the
// region's history as the trade-hub panel and chart read it, the summary of both,
// and the Fuzzwork fall-back when ESI's orders don't answer. The item view calls
// hub_prices_for_type; its chart reads hub_history.
#pragma once
#include "core/esi/esi_client.hpp"
#include "core/esi/request_tracker.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr int32_t kHubWindowDays = 30;
inline constexpr size_t kHubBookRows = 6;

// A history day as the panel reads it: a low or high ESI left out stays missing.
// (The page kit's chart has a HistoryDay of its own.)
struct HubHistoryDay {
    std::optional<double> lowest;
    std::optional<double> highest;
    std::string date;
    double average = 0;
    double volume = 0;
    bool operator==(const HubHistoryDay&) const = default;
};

struct HubOrder {
    int64_t order_id = 0;
    double price = 0;
    int64_t volume_remain = 0;
    int64_t location_id = 0;
    bool is_buy_order = false;
    bool operator==(const HubOrder&) const = default;
};

struct HubPrices {
    std::optional<double> best_sell;
    std::optional<double> best_buy;
    std::optional<double> average_30d;
    domain::TradeHub hub;
    std::vector<std::pair<double, int64_t>> sellers;   // the first six, cheapest first
    std::vector<std::pair<double, int64_t>> buyers;    // the first six, dearest first
    std::vector<HubHistoryDay> window_days;
    int64_t volume_at_best_sell = 0;
    int64_t sell_volume = 0;
    int64_t volume_at_best_buy = 0;
    int64_t buy_volume = 0;
    double sold_per_day = 0;
    bool fell_back = false;   // ESI's orders failed; the best prices (if any) are Fuzzwork's
    bool operator==(const HubPrices&) const = default;
};

std::vector<HubHistoryDay> hub_history_days(const boost::json::value& reply);
std::vector<HubOrder> hub_orders_from_json(const boost::json::value& reply);

// The region's history under "hubhist:{region}:{type}" for 12 hours; no days on failure.
std::vector<HubHistoryDay> hub_history(const core::EsiClient& client, int64_t region_id, int64_t type_id);

// The station's books and the `window` days up to the latest date of the history.
HubPrices hub_summary(int64_t station_id, std::span<const HubOrder> orders, std::span<const HubHistoryDay> days,
                      int32_t window);

// One hub's reading of the type: every page of the region's orders for it.
HubPrices hub_prices_reader(const domain::TradeHub& hub, const core::EsiClient& client, int64_t type_id,
                            const core::TrackContext& tracker);

// "{hub} orders for {type}: {failure}", under vantrel::market.
inline constexpr std::string_view kMarketLogTarget = "vantrel::market";

struct HubPricesForType {
    std::vector<HubPrices> rows;               // hub order; a hub whose reading broke is left out
    bool fell_back = false;                    // some hub's ESI read failed
    std::vector<int64_t> stations_without_data;
};

// The five hubs read at once under the caller's tracker; nothing without an ESI client.
std::optional<HubPricesForType> hub_prices_for_type(int64_t type_id);

}  // namespace vantrel::app
