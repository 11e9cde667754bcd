/*
 * Gathers the market orders a page shows and names the places they sit in. read_orders_in_scope
 * takes region orders first, either from whole books or, for one type, through
 * region_orders_worker, then merges in the structure books and keeps what the scope matches.
 * Failures travel beside the orders as texts, so a region that can't be read doesn't hide the
 * others. resolve_location_names works apart from this, on location ids, and keeps structure names
 * in the static cache.
 */
#include "app/market/orders_in_scope.hpp"

#include "app/market/region_books.hpp"
#include "app/readmodel/id_names.hpp"
#include "app/server/workers.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>

namespace vantrel::app {

// fetch_add hands out each index once, so no region is read twice however many workers share the
// counter. With 10 regions and 8 workers, whichever workers finish first take indexes 8 and 9.
// Each worker stops at the first index past the end, and which regions land in which share varies
// from run to run.
OrdersInScope fetch_region_orders_share(const core::EsiClient& client, std::atomic<size_t>& next,
                                        std::span<const int64_t> regions, int64_t type_id) {
    OrdersInScope out;
    for (size_t i = next.fetch_add(1); i < regions.size(); i = next.fetch_add(1)) {
        auto orders = esi_market_orders_path(client, regions[i], type_id);
        if (orders) out.orders.insert(out.orders.end(), orders->begin(), orders->end());
        else out.failures.push_back(std::move(orders.error()));
    }
    return out;
}

OrdersInScope region_orders_worker(const core::EsiClient& client, std::span<const int64_t> regions,
                                   int64_t type_id) {
    // Every region's book held: its orders are read here, with no thread.
    std::vector<SharedOrderBook> books;
    // All or nothing: the first region without a usable book ends the loop, and the books found so
    // far are dropped in favour of reading every region from ESI.
    for (int64_t region : regions) {
        if (expired_book_gives_way(order_book_store(), client, region, type_id)) break;
        auto book = order_book_store().book_get(region);
        if (!book) break;
        books.push_back(std::move(book));
    }
    // The sizes match only if no region broke the loop. An empty region list matches too, at 0,
    // and returns an empty result before any worker is started.
    if (books.size() == regions.size()) {
        OrdersInScope out;
        for (const auto& book : books) {
            auto orders = domain::orders_of_type(*book, type_id);
            out.orders.insert(out.orders.end(), orders.begin(), orders.end());
        }
        return out;
    }
    const size_t workers = std::min(regions.size(), kRegionOrderWorkers);
    // One element per worker to start; the values aren't used, since the regions come from the
    // shared counter.
    std::vector<size_t> slots(workers);
    for (size_t w = 0; w < workers; ++w) slots[w] = w;
    std::atomic<size_t> next{0};
    OrdersInScope out;
    std::vector<std::optional<OrdersInScope>> shares;
    try {
        shares = scoped_each(slots, [&](size_t) -> std::optional<OrdersInScope> {
            // Caught inside the worker, so that one exception costs this share alone and the other
            // workers' shares still reach the join below.
            try {
                return fetch_region_orders_share(client, next, regions, type_id);
            } catch (const std::exception& e) {
                core::log_warn("vantrel::browser", "region orders worker failed: {}", e.what());
                return std::nullopt;
            }
        });
    } catch (const std::exception& e) {
        // A worker that could not start contributes nothing; the regions it left are unread.
        core::log_warn("vantrel::browser", "region orders workers: {}", e.what());
    }
    for (auto& share : shares) {
        if (!share) continue;
        out.orders.insert(out.orders.end(), share->orders.begin(), share->orders.end());
        for (auto& f : share->failures) out.failures.push_back(std::move(f));
    }
    return out;
}

OrdersInScope read_orders_in_scope(const MarketContext& context, std::optional<int64_t> type_id) {
    auto client = core::esi_client_public();
    if (!client) return {{}, {std::string(kCouldNotReachEsiText)}};
    OrdersInScope regions;
    if (type_id) {
        regions = region_orders_worker(*client, context.scope.regions, *type_id);
    } else {
        for (int64_t region : context.scope.regions) {
            auto book = region_order_book(*client, region);
            if (!book) {
                auto name = context.region_names.find(region);
                regions.failures.push_back(fmt::format(
                    "{}: {}", name != context.region_names.end() ? name->second : "region", book.error()));
                continue;
            }
            // A null book without an error adds no orders and isn't reported as a failure.
            if (!*book) continue;
            regions.orders.reserve(regions.orders.size() + (*book)->orders.size());
            for (const auto& o : (*book)->orders)
                if (domain::browser_scope_matches(context.scope.scope, o, context.distances))
                    regions.orders.push_back(o);
        }
    }
    // The region orders are already in scope: only the structure orders not seen
    // there are added and tested, so a held book is not copied twice more.
    std::vector<std::vector<domain::MarketOrder>> structures;
    for (const auto& book : context.structure_books) {
        if (!book) continue;
        if (type_id) structures.push_back(domain::orders_of_type(*book, *type_id));
        else structures.push_back(book->orders);
    }
    OrdersInScope out{std::move(regions.orders), std::move(regions.failures)};
    if (type_id) {
        // For one type the region orders haven't been tested against the scope yet, so the merged
        // list is filtered as a whole.
        auto merged = domain::merge_order_pages(out.orders, structures);
        out.orders = domain::orders_in_browser_scope(merged, context.scope.scope, context.distances);
        return out;
    }
    if (structures.empty()) return out;
    const size_t region_count = out.orders.size();
    auto merged = domain::merge_order_pages(out.orders, structures);
    // Relies on merge_order_pages keeping the region orders in front, in number and order. With
    // 1000 region orders and 40 structure orders, 15 of them repeats, merged holds 1025 and this
    // span covers the last 25. A structure order whose region copy was out of scope shows up here
    // as new and is tested again.
    std::span<const domain::MarketOrder> added(merged.begin() + ptrdiff_t(region_count), merged.end());
    auto kept = domain::orders_in_browser_scope(added, context.scope.scope, context.distances);
    out.orders.insert(out.orders.end(), kept.begin(), kept.end());
    return out;
}

std::string structure_name_key(int64_t pilot, int64_t structure_id) {
    return fmt::format("structname:{}:{}", pilot, structure_id);
}

std::unordered_map<int64_t, std::string> resolve_location_names(
    const std::set<int64_t>& ids, bool use_pilot, int64_t pilot,
    const std::unordered_map<int64_t, int64_t>& system_of, const SystemsMap& systems) {
    std::unordered_map<int64_t, std::string> out;
    std::vector<int64_t> unnamed_stations;
    std::vector<int64_t> structures;
    for (int64_t id : ids) {
        if (id >= kFirstStructureId) {
            structures.push_back(id);
            continue;
        }
        // Hub names are built in and cost no request. A station that the lookup below can't name
        // gets no entry in the result, so a caller must allow for a missing id.
        if (const auto* hub = domain::find_trade_hub(id)) out[id] = std::string(hub->station_name);
        else unnamed_stations.push_back(id);
    }
    if (!unnamed_stations.empty()) {
        if (auto client = core::esi_client_public()) {
            for (auto& [id, name] : resolve_type_names(*client, unnamed_stations)) out[id] = std::move(name);
        }
    }
    if (structures.empty()) return out;
    const auto cache = core::open_static_cache();
    // Names are cached per pilot because ESI gives a structure's name only to characters with
    // access to it. Readings without a pilot share key 0.
    const int64_t key_pilot = use_pilot ? pilot : 0;
    std::optional<core::EsiClient> client;
    if (use_pilot) {
        if (auto c = core::esi_client_for_character(pilot)) client = std::move(*c);
    }
    for (int64_t id : structures) {
        const std::string key = structure_name_key(key_pilot, id);
        std::string name;
        auto hit = core::ttl_get(cache, key);
        // A failed cache read and a missing entry both lead to a new request. A stored blank name
        // counts as a hit: it records that no name was found, and goes straight to the fallback
        // without asking ESI again.
        if (hit && *hit) {
            if ((*hit)->is_string()) name = std::string((*hit)->as_string());
        } else {
            if (client) {
                auto reply = core::esi_get(*client, fmt::format("/universe/structures/{}", id));
                if (reply) {
                    if (const auto* n = reply->is_object() ? reply->as_object().if_contains("name") : nullptr;
                        n && n->is_string())
                        name = std::string(n->as_string());
                }
            }
            (void)core::ttl_put(cache, key, boost::json::value(name), kStructureNameLifeSeconds);
        }
        if (!name.empty()) {
            out[id] = std::move(name);
            continue;
        }
        // Unlike a station, a structure ends up with an entry even when its name is unknown.
        // Without a known system it reads "Unknown system - player structure".
        std::string system_name = "Unknown system";
        if (auto s = system_of.find(id); s != system_of.end()) {
            if (auto row = systems.find(s->second); row != systems.end()) system_name = row->second.name;
        }
        out[id] = fmt::format("{} - player structure", system_name);
    }
    return out;
}

}  // namespace vantrel::app
