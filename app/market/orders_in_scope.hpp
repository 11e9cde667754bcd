// The orders of the Market page's reading scope, gathered from its regions' books
// (all items, one region after another) or one item's orders (up to 8 region
// workers), plus the structure books read for the page; and the names of the
// stations and structures the page shows. The item list and the item view call them.
#pragma once
#include "app/market/market_context.hpp"
#include "core/esi/esi_client.hpp"
#include "domain/trade/market_orders.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kCouldNotReachEsiText = "Couldn't reach ESI.";
// Region workers of one item's reading.
inline constexpr size_t kRegionOrderWorkers = 8;
// Structure names, found or not, are asked again after a day.
inline constexpr double kStructureNameLifeSeconds = 86'400;

struct OrdersInScope {
    std::vector<domain::MarketOrder> orders;
    std::vector<std::string> failures;
};

// Without a type every region's whole book (failures "{region}: {text}"); with
// one, that type's orders of each region. Structure books follow, repeats dropped.
OrdersInScope read_orders_in_scope(const MarketContext& context, std::optional<int64_t> type_id);

// One region worker's share: regions taken from the shared counter until none
// is left, each read for the type; the failure texts as ESI gave them.
OrdersInScope fetch_region_orders_share(const core::EsiClient& client, std::atomic<size_t>& next,
                                        std::span<const int64_t> regions, int64_t type_id);

// The type's orders of the regions on min(regions, 8) workers under the caller's
// tracker; the workers' lists joined in the order they were started.
OrdersInScope region_orders_worker(const core::EsiClient& client, std::span<const int64_t> regions,
                                   int64_t type_id);

// "structname:{pilot}:{structure}"
std::string structure_name_key(int64_t pilot, int64_t structure_id);

// Names of stations (hub names fixed, others through the names lookup) and
// structures (read once a day per pilot, else "{system} - player structure").
std::unordered_map<int64_t, std::string> resolve_location_names(
    const std::set<int64_t>& ids, bool use_pilot, int64_t pilot,
    const std::unordered_map<int64_t, int64_t>& system_of, const SystemsMap& systems);

}  // namespace vantrel::app
