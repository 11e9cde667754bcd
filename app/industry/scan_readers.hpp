// The small readers the industry scan is built from: ESI's price, cost-index
// and asset lists as lookup maps, one pilot's assets counted by where they
// lie, the static data's station row, single-value queries, ESI reads kept
// for a while in the static cache, and player structures read with the
// pilots' logins. The industry scan, the invention page, the project context
// and the jobs ledger call them.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "core/esi/esi_client.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/pilot_tests.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vantrel::app {

inline constexpr std::string_view kManufacturingActivity = "manufacturing";
inline constexpr std::string_view kInventionActivity = "invention";
inline constexpr double kStructureCacheSeconds = 86'400;
// NPC stations lie in this range; player structures start at 1,000,000,000,000.
inline constexpr int64_t kFirstNpcStationId = 60'000'001;
inline constexpr int64_t kLastNpcStationId = 69'999'999;

// "/markets/prices": type id -> adjusted price (0 when missing); a later element wins.
domain::PriceMap collect_adjusted_prices(const boost::json::value& reply);

// "/industry/systems": solar system id -> the cost index of the first entry of
// that activity ("manufacturing", "invention") in the system's list; systems
// without one are absent.
std::unordered_map<int64_t, double> manufacturing_cost_indices(const boost::json::value& reply,
                                                               std::string_view activity);

struct AssetPlace {
    int64_t location_id = 0;
    std::string location_type;
    bool operator==(const AssetPlace&) const = default;
};
// "/characters/{id}/assets": item id -> where it lies; a later element wins.
std::unordered_map<int64_t, AssetPlace> asset_locations(const boost::json::value& reply);
// Every location id the list names: the items that hold other items are among them.
std::unordered_set<int64_t> asset_location_ids(const boost::json::value& reply);

// Root location -> type id -> units.
using AssetCounts = std::unordered_map<int64_t, std::unordered_map<int64_t, int64_t>>;
// One pilot's assets by the place they finally sit in: containers, ships and
// fitted modules, implants and skills are not counted, and a quantity below 2
// counts 1. The walk to the root stops after 9 steps, so a loop in the data ends.
AssetCounts count_pilot_assets(const boost::json::value& reply);
// Adds `one` into `all`.
void add_asset_counts(AssetCounts& all, const AssetCounts& one);

// Type id -> m³ one unit takes to ship (ships packaged by hull class).
domain::PriceMap haul_volumes(const domain::TypeInfoMap& types);

struct StationRow {
    int64_t system_id = 0;
    int64_t owner_id = 0;
    double reprocess_eff = 0;
    double reprocess_take = 0;
    bool operator==(const StationRow&) const = default;
};
// The NPC station's row in the item data; no row is an error.
Result<StationRow> query_station_row(core::DbConn& db, int64_t station_id);

// One prepared statement, its parameters bound in order, column 0 of the first
// row. No row is an error, and so is a parameter count other than `params`'
// size; the integer form refuses a column that is not an integer, the real form
// takes an integer too.
Result<int64_t> single_int_query(core::DbConn& db, std::string_view sql, std::span<const int64_t> params = {});
Result<double> single_real_query(core::DbConn& db, std::string_view sql, std::span<const int64_t> params = {});

// The facility of the most recently started manufacturing job of `industry_jobs`.
Result<int64_t> latest_manufacturing_facility(core::DbConn& user_db);

// A public ESI route's JSON kept under `key` in the static cache for
// `ttl_seconds`. A cache that can't be read counts as a miss; nothing when no
// anonymous client can be built or the read fails (a failure is not kept).
std::optional<boost::json::value> esi_get_cached_ttl(std::string_view key, double ttl_seconds, std::string_view route);

// "structure:{id}", the static-cache key of a structure's ESI record.
std::string structure_cache_key(int64_t structure_id);

// GET /universe/structures/{id} with each client in order until one answers.
std::optional<boost::json::value> read_structure_with(std::span<const core::EsiClient> clients, int64_t structure_id);

// A structure's record from the cache, else read with the clients; a reply is
// kept for a day. With `keep_refusal`, a structure no client may read is kept
// as {"name": ""} for a day so it is not asked for again; without it nothing is
// kept and the next call asks again.
std::optional<boost::json::value> structure_record_cached(std::span<const core::EsiClient> clients,
                                                          int64_t structure_id, bool keep_refusal);

// A structure's solar system: from the cached record when that holds a positive
// integer `solar_system_id`, else from a pilot's reply, which replaces the
// cached record (an unreadable structure's empty-name record counts as missing).
std::optional<int64_t> structure_system_cached(std::span<const core::EsiClient> clients, int64_t structure_id);

}  // namespace vantrel::app
