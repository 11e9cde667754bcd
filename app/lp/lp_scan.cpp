/*
 * Builds one complete LP snapshot: the pilots' balances name the corporations, those give stores
 * and offers, the offers give the types to price, and the ranking joins it all. Each stage feeds
 * the next, so their order is fixed. A failure for one pilot or corporation becomes a warning and
 * the scan goes on; having no balances, no sell prices or no sales history ends it with an error
 * text. Public ESI answers go through a cache with a lifetime, and progress texts are set along
 * the way. The finished snapshot is returned to the caller, not stored here.
 */
#include "app/lp/lp_scan.hpp"

#include "app/industry/industry_inputs.hpp"
#include "app/industry/industry_settings.hpp"
#include "app/market/market_history.hpp"
#include "app/market/sell_speed_reader.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/readmodel/market_types.hpp"
#include "app/readmodel/prices.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/logger.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <unordered_set>

namespace vantrel::app {

namespace {

constexpr std::string_view kLpLogTarget = "vantrel::lp";

using domain::lp::LpBalance;
using domain::lp::LpItem;
using domain::lp::LpStoreOffer;

// A system clock set before 1970 would give a negative time; it is reported as 0.
double unix_now() {
    const double t = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return t > 0 ? t : 0;
}

// Missing fields, fractions, texts and unsigned values beyond the int64 range all read as 0, so
// callers need no error path for a malformed answer.
int64_t int_or_zero(const boost::json::value* v) {
    if (!v) return 0;
    if (v->is_int64()) return v->as_int64();
    if (v->is_uint64() && v->as_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v->as_uint64());
    return 0;
}

double number_or_zero(const boost::json::value* v) {
    if (!v) return 0;
    if (v->is_double()) return v->as_double();
    if (v->is_int64()) return static_cast<double>(v->as_int64());
    if (v->is_uint64()) return static_cast<double>(v->as_uint64());
    return 0;
}

// Gives null both for a value that is no object and for a missing key; the two readers above take
// that null as 0.
const boost::json::value* field(const boost::json::value& v, std::string_view key) {
    const auto* o = v.if_object();
    return o ? o->if_contains(key) : nullptr;
}

// A body that is no array gives no offers, which is also how the empty array cached for a 404 ends
// up.
std::vector<LpStoreOffer> offers_from(const boost::json::value& body, int64_t corporation_id) {
    std::vector<LpStoreOffer> out;
    const auto* list = body.if_array();
    if (!list) return out;
    for (const auto& e : *list) {
        LpStoreOffer o;
        o.corporation_id = corporation_id;
        o.offer_id = int_or_zero(field(e, "offer_id"));
        o.type_id = int_or_zero(field(e, "type_id"));
        o.lp_cost = int_or_zero(field(e, "lp_cost"));
        // A missing or zero quantity counts as one item per redemption.
        o.quantity = std::max<int64_t>(int_or_zero(field(e, "quantity")), 1);
        o.isk_cost = number_or_zero(field(e, "isk_cost"));
        if (const auto* req = field(e, "required_items"); req && req->is_array())
            for (const auto& r : req->get_array())
                if (r.is_object())
                    o.required.push_back({int_or_zero(field(r, "type_id")), int_or_zero(field(r, "quantity"))});
        out.push_back(std::move(o));
    }
    return out;
}

// Gives nothing when the database can't be opened or no agent of the corporation has a named
// faction, so the caller can try another source.
std::optional<std::string> agent_faction(int64_t corporation_id) {
    auto db = core::universe_db_connect();
    if (!db) return std::nullopt;
    auto st = db->prepare("SELECT faction_name FROM agents WHERE corp_id = ?1 AND faction_name != '' LIMIT 1");
    if (!st) return std::nullopt;
    st->bind(1, corporation_id);
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    return st->text_at(0);
}

struct StationRow {
    int64_t id = 0;
    int64_t system_id = 0;
    std::string system_name;
};

std::vector<StationRow> high_sec_stations(int64_t corporation_id) {
    std::vector<StationRow> rows;
    auto db = core::universe_db_connect();
    if (!db) return rows;
    // Ties in the nearest-store choice go to the first row read, so the order is made explicit.
    auto st = db->prepare(
        "SELECT n.id, n.system_id, s.name FROM npc_stations n JOIN systems s ON s.id = n.system_id "
        "WHERE n.owner_id = ?1 AND s.security >= 0.45 ORDER BY n.rowid");
    if (!st) return rows;
    st->bind(1, corporation_id);
    while (true) {
        auto more = st->step();
        // A read error ends the loop just like the last row does, and the rows read so far are
        // kept.
        if (!more || !*more) break;
        auto id = st->int_at(0), system = st->int_at(1);
        auto name = st->text_at(2);
        if (!id || !system || !name) continue;
        rows.push_back({*id, *system, *name});
    }
    return rows;
}

// Types that are unknown or have a column missing get no entry, so a lookup in the result can fail
// and must be checked.
std::unordered_map<int64_t, LpItem> item_data(const std::vector<int64_t>& types) {
    std::unordered_map<int64_t, LpItem> items;
    auto db = core::universe_db_connect();
    if (!db) return items;
    auto st = db->prepare("SELECT name, category_name, group_name, volume FROM type_info WHERE id = ?1");
    if (!st) return items;
    for (int64_t t : types) {
        // One prepared statement serves the whole list and has to be reset before the next id is
        // bound.
        st->reset();
        st->bind(1, t);
        auto row = st->step();
        if (!row || !*row) continue;
        auto name = st->text_at(0), category = st->text_at(1), group = st->text_at(2);
        auto volume = st->real_at(3);
        if (!name || !category || !group || !volume) continue;
        items[t] = {*name, *category, domain::lp::packaged_volume(*category, *group, *volume)};
    }
    return items;
}

// Every failure falls back to "home", so the snapshot always has a text to show for the origin.
std::string origin_name(std::optional<int64_t> origin) {
    if (!origin) return "home";
    auto db = core::universe_db_connect();
    if (!db) return "home";
    auto st = db->prepare("SELECT name FROM systems WHERE id = ?1");
    if (!st) return "home";
    st->bind(1, *origin);
    auto row = st->step();
    if (!row || !*row) return "home";
    auto name = st->text_at(0);
    return name && !name->empty() ? *name : "home";
}

// A negative count means no usable number of jumps; cast directly, -1 would become 4294967295.
std::optional<uint32_t> as_jumps(std::optional<int32_t> j) {
    if (!j || *j < 0) return std::nullopt;
    return static_cast<uint32_t>(*j);
}

double aggregate_or_zero(const boost::json::value& record, std::string_view pointer) {
    return aggregate_figure(record, pointer).value_or(0);
}

}  // namespace

std::string lp_no_prices_text(std::string_view hub) {
    return fmt::format("Couldn't read {} prices from Fuzzwork. Try Rescan in a minute.", hub);
}

// Answers from the cache first and asks ESI only on a miss. A 404 is stored as an empty array for
// the full lifetime, so a corporation without a store isn't asked again on every scan; other
// errors are not stored and the next call tries again.
std::expected<boost::json::value, std::string> cached_public_get(std::string_view key, double lifetime,
                                                                 std::string_view route) {
    const core::StaticCache cache = core::open_static_cache();
    // Both levels have to hold something: a failed cache read and a plain miss both go on to ESI.
    if (auto hit = core::ttl_get(cache, key); hit && *hit) return std::move(**hit);
    auto client = core::esi_client();
    if (!client) return std::unexpected(core::esi_error_text(client.error()));
    auto body = core::esi_get(*client, route);
    if (body) {
        (void)core::ttl_put(cache, key, *body, lifetime);
        return std::move(*body);
    }
    if (body.error().status == 404) {
        boost::json::value empty = boost::json::array{};
        (void)core::ttl_put(cache, key, empty, lifetime);
        return empty;
    }
    return std::unexpected(core::esi_error_text(body.error()));
}

std::expected<LpSnapshot, std::string> build_lp_snapshot() {
    const double started = unix_now();
    LpSnapshot snap;
    snap.hub = market_hub_setting(core::db_path());
    const std::string hub_name(snap.hub.name);

    std::vector<core::Character> pilots;
    if (auto store = core::load_characters()) pilots = core::list_characters(*store);
    for (const auto& pilot : pilots) {
        // Set before the login checks, so a trader whose login can't be used is still named.
        if (snap.trader.empty() && pilot.role == "trader") snap.trader = pilot.name;
        if (pilot.needs_relogin || !core::has_scope(pilot, kLpScope)) continue;
        lp_progress_set(fmt::format("Reading {}'s LP\u2026", pilot.name));
        auto client = core::esi_client_for_character(pilot.character_id);
        if (!client) {
            snap.warnings.push_back(fmt::format("Couldn't use {}'s login.", pilot.name));
            continue;
        }
        auto reply = core::esi_get(*client, fmt::format("/characters/{}/loyalty/points", pilot.character_id));
        if (!reply) {
            snap.warnings.push_back(fmt::format("{} LP: {}", pilot.name, core::esi_error_text(reply.error())));
            continue;
        }
        if (const auto* list = reply->if_array())
            for (const auto& e : *list) {
                const auto* points = field(e, "loyalty_points");
                const int64_t lp = points && (points->is_int64() || points->is_uint64()) ? int_or_zero(points) : 0;
                // Empty balances are dropped here, which also keeps their corporations out of the
                // store requests below.
                if (lp < 1) continue;
                snap.balances.push_back({pilot.name, int_or_zero(field(e, "corporation_id")), lp});
            }
    }
    // With warnings present, the lack of balances may come from failed reads, so their texts are
    // returned in place of the plain "no LP" one.
    if (snap.balances.empty()) {
        if (snap.warnings.empty()) return std::unexpected(std::string(kNoLpText));
        std::string joined;
        for (const auto& w : snap.warnings) joined += (joined.empty() ? "" : " ") + w;
        return std::unexpected(joined);
    }

    // A set, so two pilots holding points with the same corporation cause one round of store
    // requests.
    std::set<int64_t> corporations;
    for (const auto& b : snap.balances) corporations.insert(b.corporation_id);
    lp_progress_set("Reading LP stores\u2026");

    std::unordered_map<int64_t, std::string> factions;
    // Failure here isn't fatal: the map stays empty and a corporation without an agent's faction
    // becomes "Other".
    if (auto body = cached_public_get("lp:factions", kLpFactionsSeconds, "/universe/factions"); body && body->is_array())
        for (const auto& e : body->get_array()) {
            const auto* name = field(e, "name");
            factions[int_or_zero(field(e, "faction_id"))] = name && name->is_string() ? std::string(name->as_string()) : "";
        }

    const auto origin = industry_home_system();
    // Without a home system the map is empty, and the store choice below doesn't consult it.
    const auto jump_map = origin ? systems_within_jumps(*origin, 80) : JumpMap{};

    std::vector<LpStoreOffer> offers;
    for (int64_t corp_id : corporations) {
        LpCorporation corp;
        if (auto body = cached_public_get(fmt::format("lp:corp:{}", corp_id), kLpCorporationSeconds,
                                          fmt::format("/corporations/{}", corp_id))) {
            const auto* name = field(*body, "name");
            corp.name = name && name->is_string() ? std::string(name->as_string()) : "";
            // The agents table is asked first, then the corporation's own faction id, then
            // "Other". The id must really be present, since a missing one would be looked up as 0.
            if (auto f = agent_faction(corp_id))
                corp.faction = *f;
            else if (auto it = factions.find(int_or_zero(field(*body, "faction_id"))); it != factions.end() &&
                                                                                       field(*body, "faction_id"))
                corp.faction = it->second;
            else
                corp.faction = "Other";
        } else {
            corp.warning = body.error();
        }
        if (auto body = cached_public_get(fmt::format("lpoffers:{}", corp_id), kLpOffersSeconds,
                                          fmt::format("/loyalty/stores/{}/offers", corp_id))) {
            auto read = offers_from(*body, corp_id);
            corp.offers = static_cast<int64_t>(read.size());
            offers.insert(offers.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        } else {
            corp.warning = body.error();
        }
        const auto stations = high_sec_stations(corp_id);
        const StationRow* best = nullptr;
        // Starts above the figure used for stations outside the jump map, so such a station can
        // still be chosen when no nearer one exists.
        uint64_t best_distance = std::numeric_limits<uint64_t>::max();
        for (const auto& row : stations) {
            uint64_t distance = 0;
            if (origin) {
                auto it = jump_map.find(row.system_id);
                distance = it == jump_map.end() ? 2'147'483'647 : static_cast<uint64_t>(it->second);
            }
            // The strict comparison keeps the earlier row on a tie: distances 5, 3, 3 choose the
            // second row. Without an origin every distance is 0 and the first row stays.
            if (!best || distance < best_distance) {
                best = &row;
                best_distance = distance;
            }
        }
        if (best) {
            if (origin)
                if (auto it = jump_map.find(best->system_id); it != jump_map.end())
                    corp.origin_jumps = static_cast<uint32_t>(it->second);
            // Counted as a route of its own from the store to the hub, because the jump map only
            // knows distances from home.
            corp.hub_jumps = as_jumps(jump_count(best->system_id, snap.hub.system_id));
            // The system's name stands in until the station names are read near the end.
            corp.nearest_store = best->system_name;
            corp.station_id = best->id;
        }
        snap.corporations[corp_id] = std::move(corp);
    }

    std::vector<int64_t> types;
    {
        // Keeps the types unique and in the order first seen, with required items included because
        // they have to be priced too.
        std::unordered_set<int64_t> seen;
        for (const auto& o : offers) {
            if (seen.insert(o.type_id).second) types.push_back(o.type_id);
            for (const auto& r : o.required)
                if (seen.insert(r.type_id).second) types.push_back(r.type_id);
        }
    }
    const auto items = item_data(types);
    // Has to follow item_data, whose entries it takes; the list of types isn't shortened with the
    // offers.
    offers = domain::lp::lp_offers_kept(std::move(offers), items);

    lp_progress_set(fmt::format("Reading {} prices\u2026", hub_name));
    domain::lp::PriceMap sell, buy;
    const auto aggregates = fetch_fuzzwork_aggregates(snap.hub.station_id, types);
    if (aggregates.prices)
        for (const auto& [type_id, record] : *aggregates.prices) {
            const double s = aggregate_or_zero(record, "/sell/min");
            // A type nobody sells gets no entry instead of a price of 0, so a missing price can't
            // pass for a free item. The buy side below does the same.
            if (aggregate_or_zero(record, "/sell/orderCount") > 0 && s > 0) sell[type_id] = s;
            const double b = aggregate_or_zero(record, "/buy/max");
            if (b > 0) buy[type_id] = b;
        }
    // Reached both when the price request failed and when it brought no usable sell price; an
    // empty buy map alone doesn't stop the scan.
    if (sell.empty()) return std::unexpected(lp_no_prices_text(hub_name));

    const auto [broker_pct, tax_pct] = trader_fees(core::db_path());
    const auto settings = load_industry_settings();
    // The ranking's callback returns only a map, so a failed history read is carried out through
    // this variable and checked after the ranking.
    std::optional<std::string> history_failure;
    // Corporations without a store get no entry, while one whose route to the hub is unknown has
    // an entry without a number.
    std::unordered_map<int64_t, std::optional<uint32_t>> hub_jumps;
    for (const auto& [id, corp] : snap.corporations)
        if (corp.nearest_store) hub_jumps[id] = corp.hub_jumps;
    snap.offers = domain::lp::rank_lp_offers(
        offers, items, sell, buy, hub_jumps, snap.balances, broker_pct, tax_pct,
        {settings.courier.per_jump, settings.courier.load_m3, settings.courier.collateral_cap, settings.share},
        [&](const std::vector<int64_t>& wanted) {
            auto read = hub_history_stats(wanted, snap.hub.region_id, snap.hub.name,
                                          [](const std::string& text) { lp_progress_set(text); });
            if (read) return std::move(*read);
            history_failure = std::move(read.error().text);
            // An empty map lets the ranking return normally; its result is then thrown away by the
            // check below.
            return SellSpeedMap{};
        });
    if (history_failure) {
        // The log gets the real cause and the caller a general text.
        core::log_error(kLpLogTarget, "the LP scan's history read failed: {}", *history_failure);
        return std::unexpected(std::string(kLpScanStoppedText));
    }

    snap.origin = origin_name(origin);

    std::vector<int64_t> station_ids;
    for (const auto& [id, corp] : snap.corporations)
        if (corp.nearest_store) station_ids.push_back(corp.station_id);
    if (!station_ids.empty()) {
        auto names = type_names_for_ids(station_ids);
        // ESI is asked only when the first lookup left names out, and try_emplace keeps the names
        // already found.
        if (names.size() < station_ids.size())
            if (auto client = core::esi_client_public())
                for (auto& [id, name] : resolve_type_names(*client, station_ids)) names.try_emplace(id, name);
        // Puts the station's name in place of the system's; where no name was found, the system's
        // stays.
        for (auto& [id, corp] : snap.corporations)
            if (corp.nearest_store)
                if (auto it = names.find(corp.station_id); it != names.end()) corp.nearest_store = it->second;
    }

    const double ended = unix_now();
    snap.scanned_at = ended;
    snap.duration = ended - started;
    snap.share = settings.share;
    // Both fees are percentages and the snapshot keeps their sum as a fraction: 1.5 and 3.5 give
    // 0.05.
    snap.fee = (broker_pct + tax_pct) / 100;
    return snap;
}

}  // namespace vantrel::app
