// What one render of the Market page knows once its query, pilots, range and
// star map are read: the reading scope with its label and regions, the jump
// distances, the pilots and the structure books. Built by the Market page and
// read by the order reader, the item list, the range bar, the side panel and
// the item view. Also the pure steps that turn a range into that scope.
#pragma once
#include "app/market/market_catalogue.hpp"
#include "app/market/market_query.hpp"
#include "app/market/order_book_store.hpp"
#include "app/market/pilot_locations.hpp"
#include "app/readmodel/star_routes.hpp"
#include "domain/trade/browser_scope.hpp"
#include "domain/trade/structure_places.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// Jump distances are walked this far from the origin.
inline constexpr int32_t kDistanceLimitJumps = 200;
// "any" without an item reads this far instead of every region.
inline constexpr int32_t kAnywhereListJumps = 40;

struct MarketScope {
    domain::BrowserScope scope;
    std::string label;               // "within 10 jumps of Jita", "at Amarr", "anywhere"
    std::vector<int64_t> regions;    // whose order books are read
};

struct MarketPilot {
    int64_t character_id = 0;
    std::string name;
    int sort_key = 3;                // 0 located main, 1 located, 2 main, 3 the rest
    bool may_read_structure_markets = false;
    std::vector<std::string> scopes; // none for a pilot who must log in again
};

// The five flags a pilot's scopes give the structure search.
struct PilotPermissions {
    int64_t character_id = 0;
    bool search_structures = false;
    bool read_structures = false;
    bool read_assets = false;
    bool read_clones = false;
    bool read_orders = false;
    bool operator==(const PilotPermissions&) const = default;
};

struct MarketContext {
    MarketQuery query;                   // the range as asked
    MarketRange range;                   // the range after the hub and anywhere adjustment
    MarketScope scope;
    std::shared_ptr<const MarketCatalogue> catalogue;
    std::shared_ptr<const SystemsMap> systems;
    std::unordered_map<int64_t, std::string> region_names;
    domain::SystemJumps distances;
    const domain::TradeHub* hub = &domain::kDefaultTradeHub;
    std::vector<MarketPilot> pilots;
    std::optional<PilotLocation> location;   // the selected pilot's, when read
    std::string location_name;               // its station or structure, when docked and named
    int64_t origin_system = 0;
    std::string origin_name;
    std::vector<SharedOrderBook> structure_books;
    size_t structures_read = 0;
    size_t structures_failed = 0;
    bool structures_need_permission = false;
};

// The pilots' permissions from their scopes; a pilot without scopes has none.
PilotPermissions pilot_market_permissions(const MarketPilot& pilot);
// Every pilot's, the one whose location counts first and the others in list order.
std::vector<PilotPermissions> pilot_permissions_selected_first(const std::vector<MarketPilot>& pilots,
                                                               std::optional<int64_t> selected);

// The pilot list: characters sorted by the sort key, then by name bytewise.
std::vector<MarketPilot> market_pilots(const std::vector<core::Character>& characters);

// Without an item, the five hubs become the trade hub and anywhere 40 jumps.
MarketRange adjusted_market_range(const MarketRange& asked, bool item_chosen, const domain::TradeHub& hub);

struct ScopeInputs {
    const std::optional<PilotLocation>* location = nullptr;
    std::string_view location_name;
    int64_t origin_system = 0;
    std::string_view origin_name;
    const domain::SystemJumps* distances = nullptr;
    const SystemsMap* systems = nullptr;
    const MarketRegions* regions = nullptr;
    const domain::TradeHub* hub = nullptr;
};

// The reading scope of the adjusted range: its kind, label and regions.
MarketScope market_scope_for(const MarketRange& range, const ScopeInputs& in);

// The systems the structure search looks in: the origin for a structure, every
// named system in range nearest first (ties by id) for a jump range, else none.
std::vector<std::pair<int64_t, std::string>> structure_candidate_systems(const MarketScope& scope,
                                                                         int64_t origin_system,
                                                                         const domain::SystemJumps& distances,
                                                                         const SystemsMap& systems);

// The remembered structures that lie in the scope.
std::vector<domain::StructurePlace> structures_in_scope(const std::vector<domain::StructurePlace>& places,
                                                        const MarketScope& scope,
                                                        const domain::SystemJumps& distances);

}  // namespace vantrel::app
