/*
 * Turns ESI replies and database rows into the small values the scan needs. The JSON readers walk
 * an array once or twice and give an empty result when the reply is not an array. The single-row
 * queries go through bound_single, which hands back a statement already standing on its row. The
 * ESI reads look in the static cache first, ask the network only on a miss, and return the reply
 * even when storing it fails. The structure functions share one cache key per structure, so a
 * record stored by one is found by the other.
 */
#include "app/industry/scan_readers.hpp"

#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/lp/lp_offers.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <array>
#include <vector>

namespace vantrel::app {

namespace {

namespace json = boost::json;

// query_station_row reads these columns by position, 0 to 3, so a change of order here must be
// made there too.
constexpr std::string_view kStationRowSql =
    "SELECT system_id, owner_id, reprocess_eff, reprocess_take FROM npc_stations WHERE id = ?1";
// Neither pilot nor job status is filtered, so the newest start date in the whole table decides.
constexpr std::string_view kLatestFacilitySql =
    "SELECT facility_id FROM industry_jobs WHERE activity = 1 ORDER BY start_date DESC LIMIT 1";

// Slots that hold fitted or installed things rather than cargo.
constexpr std::array<std::string_view, 7> kFittedSlotPrefixes = {"HiSlot",        "MedSlot",     "LoSlot", "RigSlot",
                                                                 "SubSystemSlot", "ServiceSlot", "FighterTube"};
// These are compared whole, while the list above matches by beginning: "HiSlot3" is fitted through
// its prefix, but a longer word that starts with "Skill" is not.
constexpr std::array<std::string_view, 4> kFittedSlotNames = {"Skill", "Implant", "DroneBay", "FighterBay"};
// Deep enough for a container in a ship in a container in a hangar; a loop in the data ends here.
constexpr int kRootSteps = 9;

// Null when the reply is not an array; each reader tests for it and then returns its empty map or
// set.
const json::array* array_of(const json::value& reply) { return reply.if_array(); }

bool fitted_or_installed(std::string_view flag) {
    for (std::string_view prefix : kFittedSlotPrefixes)
        if (flag.starts_with(prefix)) return true;
    for (std::string_view name : kFittedSlotNames)
        if (flag == name) return true;
    return false;
}

// Prepares, binds and takes the first step, so callers read columns at once and must not step
// again, which would move past the row.
Result<core::Stmt> bound_single(core::DbConn& db, std::string_view sql, std::span<const int64_t> params) {
    auto st = TRY(db.prepare(sql));
    const int wanted = sqlite3_bind_parameter_count(st.get());
    // Checked before binding because SQLite treats a parameter left unbound as NULL, and the query
    // would then quietly match nothing instead of reporting the mistake.
    if (wanted != static_cast<int>(params.size()))
        return fail_sqlite(fmt::format("The query takes {} parameters, not {}.", wanted, params.size()), SQLITE_RANGE);
    // SQLite numbers its parameters from 1, the span from 0: params[0] goes to ?1.
    for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i) + 1, params[i]);
    if (!TRY(st.step())) return fail_sqlite("The query found no row.", SQLITE_DONE);
    return st;
}

// Nothing for a missing, zero or negative id, which is how the stored empty-name record of an
// unreadable structure comes out as having no system.
std::optional<int64_t> positive_system(const json::value& record) {
    auto system = json_member_i64(record, "solar_system_id");
    if (!system || *system <= 0) return std::nullopt;
    return system;
}

}  // namespace

domain::PriceMap collect_adjusted_prices(const json::value& reply) {
    domain::PriceMap out;
    if (const auto* list = array_of(reply))
        for (const auto& e : *list) out.insert_or_assign(json_i64_or_zero(e, "type_id"), json_f64_or(e, "adjusted_price", 0));
    return out;
}

// Despite the name, the caller's activity word decides which index is collected.
std::unordered_map<int64_t, double> manufacturing_cost_indices(const json::value& reply, std::string_view activity) {
    std::unordered_map<int64_t, double> out;
    const auto* list = array_of(reply);
    if (!list) return out;
    for (const auto& system : *list) {
        const json::value* entries = json_member(system, "cost_indices");
        if (!entries || !entries->is_array()) continue;
        for (const auto& entry : entries->get_array()) {
            const json::value* word = json_member(entry, "activity");
            if (!word || !word->is_string() || word->get_string() != activity) continue;
            out.insert_or_assign(json_i64_or_zero(system, "solar_system_id"), json_f64_or(entry, "cost_index", 0));
            // Leaves only the inner loop, so the first matching entry counts: with manufacturing
            // at 0.05 and again at 0.07 in one system's list, 0.05 is kept.
            break;
        }
    }
    return out;
}

std::unordered_map<int64_t, AssetPlace> asset_locations(const json::value& reply) {
    std::unordered_map<int64_t, AssetPlace> out;
    if (const auto* list = array_of(reply)) {
        out.reserve(list->size());
        for (const auto& e : *list)
            out.insert_or_assign(json_i64_or_zero(e, "item_id"),
                                 AssetPlace{json_i64_or_zero(e, "location_id"), json_string_or_empty(e, "location_type")});
    }
    return out;
}

std::unordered_set<int64_t> asset_location_ids(const json::value& reply) {
    std::unordered_set<int64_t> out;
    if (const auto* list = array_of(reply))
        for (const auto& e : *list) out.insert(json_i64_or_zero(e, "location_id"));
    return out;
}

// Needs two passes because an item may be listed before the container it lies in. Example:
// container 10 lies in station 60000004 and holds item 11, 500 units of type 34. The first pass
// gives holders {60000004, 10} and parents 10 -> 60000004, 11 -> 10. The second skips 10 as a
// holder, then walks item 11 from 10 to 60000004, which has no parent, and counts 500 there.
AssetCounts count_pilot_assets(const json::value& reply) {
    AssetCounts out;
    const auto* list = array_of(reply);
    if (!list) return out;
    // One pass over the JSON for the holders, where each item lies and what the count needs.
    struct Asset {
        int64_t item = 0, location = 0, type = 0, quantity = 0;
        bool fitted = false;
    };
    std::vector<Asset> assets;
    std::unordered_set<int64_t> holders;
    std::unordered_map<int64_t, int64_t> parent;
    assets.reserve(list->size());
    holders.reserve(list->size());
    parent.reserve(list->size());
    for (const auto& e : *list) {
        const json::value* flag = json_member(e, "location_flag");
        Asset a{json_i64_or_zero(e, "item_id"), json_i64_or_zero(e, "location_id"), json_i64_or_zero(e, "type_id"),
                json_i64_or_zero(e, "quantity"), flag && flag->is_string() && fitted_or_installed(flag->get_string())};
        // Fitted items add their location too, so a ship with nothing but modules in it is a
        // holder and is not counted; an empty ship or container holds nothing and is counted as
        // goods.
        holders.insert(a.location);
        parent.insert_or_assign(a.item, a.location);
        assets.push_back(a);
    }
    for (const Asset& a : assets) {
        if (a.fitted || holders.contains(a.item)) continue;
        int64_t root = a.location;
        for (int step = 0; step < kRootSteps; ++step) {
            auto up = parent.find(root);
            // A location that is not itself a listed item is the root, such as a station or a
            // structure.
            if (up == parent.end()) break;
            root = up->second;
        }
        // Both maps create missing entries, the inner one at 0, so the first stack of a type
        // starts from zero and later stacks add to it.
        auto& count = out[root][a.type];
        count = domain::saturating_add(count, a.quantity < 2 ? 1 : a.quantity);
    }
    return out;
}

void add_asset_counts(AssetCounts& all, const AssetCounts& one) {
    for (const auto& [place, types] : one) {
        // A place or type that `all` lacks is created here, so pilots can be added one after
        // another starting from an empty map.
        auto& into = all[place];
        for (const auto& [type, count] : types) into[type] = domain::saturating_add(into[type], count);
    }
}

domain::PriceMap haul_volumes(const domain::TypeInfoMap& types) {
    domain::PriceMap out;
    out.reserve(types.size());
    for (const auto& [id, t] : types) out.emplace(id, domain::lp::packaged_volume(t.category_name, t.group_name, t.volume));
    return out;
}

Result<StationRow> query_station_row(core::DbConn& db, int64_t station_id) {
    const std::array<int64_t, 1> params{station_id};
    auto st = TRY(bound_single(db, kStationRowSql, params));
    auto system = st.int_at(0), owner = st.int_at(1);
    auto eff = st.real_at(2), take = st.real_at(3);
    // One column that is null or of the wrong kind fails the whole row, so a StationRow never
    // carries a default in place of a value.
    if (!system || !owner || !eff || !take) return fail_sqlite("The station row can't be read.", SQLITE_MISMATCH);
    return StationRow{*system, *owner, *eff, *take};
}

Result<int64_t> single_int_query(core::DbConn& db, std::string_view sql, std::span<const int64_t> params) {
    auto st = TRY(bound_single(db, sql, params));
    auto v = st.int_at(0);
    if (!v) return fail_sqlite("The value is not an integer.", SQLITE_MISMATCH);
    return *v;
}

Result<double> single_real_query(core::DbConn& db, std::string_view sql, std::span<const int64_t> params) {
    auto st = TRY(bound_single(db, sql, params));
    auto v = st.real_at(0);
    if (!v) return fail_sqlite("The value is not a number.", SQLITE_MISMATCH);
    return *v;
}

// The query has no parameters, so the default empty span passes the count check; a table without
// manufacturing jobs gives an error, not 0.
Result<int64_t> latest_manufacturing_facility(core::DbConn& user_db) {
    return single_int_query(user_db, kLatestFacilitySql);
}

std::optional<json::value> esi_get_cached_ttl(std::string_view key, double ttl_seconds, std::string_view route) {
    const core::StaticCache cache = core::open_static_cache();
    // Two tests: the cache read itself must work, and it must hold a value. Either failing leads
    // on to the network.
    if (auto hit = core::ttl_get(cache, key); hit && *hit) return std::move(**hit);
    auto client = core::esi_client();
    if (!client) return std::nullopt;
    auto body = core::esi_get(*client, route);
    if (!body) return std::nullopt;
    (void)core::ttl_put(cache, key, *body, ttl_seconds);
    return std::move(*body);
}

std::string structure_cache_key(int64_t structure_id) { return fmt::format("structure:{}", structure_id); }

// An empty client list gives nothing, just like a list in which no client gets a reply.
std::optional<json::value> read_structure_with(std::span<const core::EsiClient> clients, int64_t structure_id) {
    const std::string route = fmt::format("/universe/structures/{}", structure_id);
    for (const auto& client : clients)
        if (auto reply = core::esi_get(client, route)) return std::move(*reply);
    return std::nullopt;
}

// The call that stores a refusal returns nothing, but later calls find the stored record and
// return it, so with `keep_refusal` a caller must expect both no value and an empty name.
std::optional<json::value> structure_record_cached(std::span<const core::EsiClient> clients, int64_t structure_id,
                                                   bool keep_refusal) {
    const core::StaticCache cache = core::open_static_cache();
    const std::string key = structure_cache_key(structure_id);
    if (auto hit = core::ttl_get(cache, key); hit && *hit) return std::move(**hit);
    if (auto reply = read_structure_with(clients, structure_id)) {
        (void)core::ttl_put(cache, key, *reply, kStructureCacheSeconds);
        return reply;
    }
    if (keep_refusal) (void)core::ttl_put(cache, key, json::object{{"name", ""}}, kStructureCacheSeconds);
    return std::nullopt;
}

std::optional<int64_t> structure_system_cached(std::span<const core::EsiClient> clients, int64_t structure_id) {
    const core::StaticCache cache = core::open_static_cache();
    const std::string key = structure_cache_key(structure_id);
    // A cached record without a usable system does not end the search; it falls through to the
    // clients, so a kept refusal can't hide a structure that a pilot can read now.
    if (auto hit = core::ttl_get(cache, key); hit && *hit)
        if (auto system = positive_system(**hit)) return system;
    auto reply = read_structure_with(clients, structure_id);
    if (!reply) return std::nullopt;
    (void)core::ttl_put(cache, key, *reply, kStructureCacheSeconds);
    // The reply is cached before its system is checked, so one without a positive id is stored,
    // gives nothing here and is asked for again on the next call.
    return positive_system(*reply);
}

}  // namespace vantrel::app
