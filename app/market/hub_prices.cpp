/*
 * Gathers a type's orders and price history at the trade hubs and condenses them into one
 * HubPrices per hub. hub_prices_for_type reads the hubs in turn when the replies are already held,
 * otherwise on threads, and read_hub does the work for one hub. Histories pass through two layers,
 * parsed days kept in memory and the static cache, before ESI is asked. The cache generation ties
 * the two layers together: kept days are served directly while it is unchanged and their entry has
 * not expired. Fuzzwork supplies best prices when ESI's orders fail.
 */
#include "app/market/hub_prices.hpp"

#include "app/market/market_history.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/logger.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <compare>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace vantrel::app {

namespace {

// Keeps a missing or unreadable number apart from a real 0, unlike the json_f64_or calls used for
// average and volume.
std::optional<double> number_member(const boost::json::value& v, std::string_view key) {
    const auto* m = json_member(v, key);
    return m ? json_opt_f64(*m) : std::nullopt;
}

// Fuzzwork's figure, or 0 when it is missing or a text that doesn't read.
double aggregate_or_zero(const boost::json::value& record, std::string_view pointer) {
    return aggregate_figure(record, pointer).value_or(0);
}

std::string hub_history_key(int64_t region_id, int64_t type_id) {
    return fmt::format("hubhist:{}:{}", region_id, type_id);
}

// The route and query builders serve both the actual read and the esi_reply_held check. The two
// must ask for the same thing, or the check would speak for a different reply.
std::string hub_orders_route(const domain::TradeHub& hub) { return fmt::format("/markets/{}/orders", hub.region_id); }

core::QueryPairs hub_orders_query(int64_t type_id) { return {{"order_type", "all"}, {"type_id", std::to_string(type_id)}}; }

// The days of the histories read lately, each with the cache entry it was parsed
// from and the cache's generation then: the item view reads the same few
// histories on every render, and while the entry stands they are neither read
// nor parsed again.
struct KeptHistory {
    uint64_t fingerprint = 0;
    double expires = 0;
    uint64_t generation = 0;
    std::vector<HubHistoryDay> days;
};
constexpr size_t kMostKeptHistories = 64;

struct KeptHistories {
    std::mutex mu;
    std::unordered_map<std::string, KeptHistory> by_key;
};

// Never destroyed, so a thread still reading while the program exits finds a live map and mutex.
KeptHistories& kept_histories() {
    static KeptHistories* k = new KeptHistories;
    return *k;
}

// The kept days while their entry stands, noted for the page as reading the
// entry would note it.
std::optional<std::vector<HubHistoryDay>> standing_days(const std::string& key, uint64_t generation) {
    // Generation 0 is never matched, so such a caller goes through the cache.
    if (generation == 0) return std::nullopt;
    auto& k = kept_histories();
    std::scoped_lock hold(k.mu);
    auto it = k.by_key.find(key);
    const double now = core::esi_now();
    // An entry that expires exactly now already counts as expired.
    if (it == k.by_key.end() || it->second.generation != generation || !(it->second.expires > now)) return std::nullopt;
    core::track_note_reply(key, it->second.fingerprint, it->second.expires, now);
    // Returns a copy, since another thread may clear or replace the entry once the lock is
    // released.
    return it->second.days;
}

std::vector<HubHistoryDay> days_of_entry(const std::string& key, const core::TtlEntry& entry, uint64_t generation) {
    auto& k = kept_histories();
    {
        std::scoped_lock hold(k.mu);
        // The same fingerprint means the same content, so the parsed days are reused and just
        // their expiry and generation are renewed.
        if (auto it = k.by_key.find(key); it != k.by_key.end() && it->second.fingerprint == entry.fingerprint) {
            it->second.expires = entry.expires;
            it->second.generation = generation;
            return it->second.days;
        }
    }
    // Parsed without the lock so other readers aren't held up. Two threads may parse the same
    // entry at once; the later insertion then replaces the earlier one.
    auto days = hub_history_days(core::esi_parse_body(entry.body));
    std::scoped_lock hold(k.mu);
    // At 64 histories a new key empties the whole map, while a key already in it is replaced
    // without clearing. What is lost is parsing time, as the entries can be read from the cache
    // again.
    if (k.by_key.size() >= kMostKeptHistories && !k.by_key.contains(key)) k.by_key.clear();
    k.by_key.insert_or_assign(key, KeptHistory{entry.fingerprint, entry.expires, generation, days});
    return days;
}

void forget_kept_history(const std::string& key) {
    auto& k = kept_histories();
    std::scoped_lock hold(k.mu);
    k.by_key.erase(key);
}

// Whether the history was read lately from an entry that has not expired since.
bool hub_history_held(int64_t region_id, int64_t type_id) {
    auto& k = kept_histories();
    std::scoped_lock hold(k.mu);
    auto it = k.by_key.find(hub_history_key(region_id, type_id));
    return it != k.by_key.end() && it->second.expires > core::esi_now();
}

}  // namespace

// A reply that isn't a list gives no days. A day without a date gets an empty one, which sorts
// before real dates and so falls outside the summary's window.
std::vector<HubHistoryDay> hub_history_days(const boost::json::value& reply) {
    std::vector<HubHistoryDay> days;
    const auto* list = reply.if_array();
    if (!list) return days;
    days.reserve(list->size());
    for (const auto& e : *list)
        days.push_back({.lowest = number_member(e, "lowest"),
                        .highest = number_member(e, "highest"),
                        .date = json_string_or_empty(e, "date"),
                        .average = json_f64_or(e, "average", 0),
                        .volume = json_f64_or(e, "volume", 0)});
    return days;
}

std::vector<HubOrder> hub_orders_from_json(const boost::json::value& reply) {
    std::vector<HubOrder> orders;
    const auto* list = reply.if_array();
    if (!list) return orders;
    orders.reserve(list->size());
    for (const auto& e : *list) {
        const auto* buy = json_member(e, "is_buy_order");
        orders.push_back({.order_id = json_i64_or_zero(e, "order_id"),
                          .price = json_f64_or(e, "price", 0),
                          .volume_remain = json_i64_or_zero(e, "volume_remain"),
                          .location_id = json_i64_or_zero(e, "location_id"),
                          .is_buy_order = buy && json_flag(*buy)});
    }
    return orders;
}

namespace {

// The cache and its generation are taken once by a caller that reads several
// histories, so the readers of a page do not queue on the cache's lock for them.
std::vector<HubHistoryDay> history_in(const core::StaticCache& cache, uint64_t generation,
                                      const core::EsiClient& client, int64_t region_id, int64_t type_id) {
    // Tries the cheapest source first: parsed days in memory, then the stored entry, then ESI.
    const std::string key = hub_history_key(region_id, type_id);
    if (auto days = standing_days(key, generation)) return std::move(*days);
    if (auto stored = core::ttl_get_entry(cache, key); stored && *stored)
        return days_of_entry(key, **stored, generation);
    auto reply = core::esi_get(client, fmt::format("/markets/{}/history", region_id),
                               {{"type_id", std::to_string(type_id)}});
    // Nothing is stored on failure, so the next call asks again.
    if (!reply) return {};
    // Drops days parsed from an earlier entry, so the next reading takes its days from the reply
    // stored below.
    forget_kept_history(key);
    (void)core::ttl_put(cache, key, *reply, kHistorySeconds);
    return hub_history_days(*reply);
}

}  // namespace

std::vector<HubHistoryDay> hub_history(const core::EsiClient& client, int64_t region_id, int64_t type_id) {
    const core::StaticCache cache = core::open_static_cache();
    return history_in(cache, core::static_cache_generation(cache), client, region_id, type_id);
}

HubPrices hub_summary(int64_t station_id, std::span<const HubOrder> orders, std::span<const HubHistoryDay> days,
                      int32_t window) {
    HubPrices p;
    // Pointers into the caller's orders, so sorting moves no order; they are used only within this
    // call.
    std::vector<const HubOrder*> sells, buys;
    for (const HubOrder& o : orders) {
        if (o.location_id != station_id) continue;
        (o.is_buy_order ? buys : sells).push_back(&o);
    }
    // strong_order gives doubles a total order, NaN included, which the sort needs. Orders at the
    // same price stay in the sequence they arrived in.
    std::ranges::stable_sort(sells, [](auto* a, auto* b) { return std::strong_order(a->price, b->price) < 0; });
    std::ranges::stable_sort(buys, [](auto* a, auto* b) { return std::strong_order(a->price, b->price) > 0; });
    if (!sells.empty()) p.best_sell = sells.front()->price;
    if (!buys.empty()) p.best_buy = buys.front()->price;
    // Sells of 100 at 5.00, 50 at 5.00 and 200 at 5.10 give a best price of 5.00 with a volume of
    // 150 at it and 350 in all. The exact comparison works because the best price is a copy of one
    // of these values.
    for (const HubOrder* o : sells) {
        p.sell_volume += o->volume_remain;
        if (o->price == *p.best_sell) p.volume_at_best_sell += o->volume_remain;
    }
    for (const HubOrder* o : buys) {
        p.buy_volume += o->volume_remain;
        if (o->price == *p.best_buy) p.volume_at_best_buy += o->volume_remain;
    }
    // Rows are single orders, not price levels, so two sellers at the same price take two of the
    // six rows.
    for (size_t i = 0; i < sells.size() && i < kHubBookRows; ++i)
        p.sellers.emplace_back(sells[i]->price, sells[i]->volume_remain);
    for (size_t i = 0; i < buys.size() && i < kHubBookRows; ++i)
        p.buyers.emplace_back(buys[i]->price, buys[i]->volume_remain);

    // The window hangs on the newest date in the history, not on today, so a history that lags
    // still fills it. The dates are compared as text, which is also their time order when written
    // year first.
    std::string latest;
    for (const HubHistoryDay& d : days) latest = std::max(latest, d.date);
    // Not a date: both ends are the text itself, so the window holds nothing.
    const std::string end = domain::date_minus_days(latest, -1);
    // The start is included and the end is not. With 2024-05-31 as the latest day and a window of
    // 30, the end is 2024-06-01 and the start 2024-05-02, which spans exactly 30 days.
    const std::string start = domain::date_minus_days(end, window);
    double volume = 0, weighted = 0;
    // The average is weighted by volume: 100 units at 10 and 300 at 12 give 4,600 / 400 = 11.5,
    // where a plain mean would say 11.
    for (const HubHistoryDay& d : days) {
        if (d.date < start || d.date >= end) continue;
        p.window_days.push_back(d);
        volume += d.volume;
        weighted += d.average * d.volume;
    }
    if (volume != 0) p.average_30d = weighted / volume;
    // Divides by the window's length and not by the days present, so days without trade count as
    // 0: 3,000 units over 10 listed days in a window of 30 make 100 a day.
    if (!p.window_days.empty()) p.sold_per_day = volume / window;
    return p;
}

namespace {

HubPrices read_hub(const domain::TradeHub& hub, const core::EsiClient& client, int64_t type_id,
                   const core::StaticCache& cache, uint64_t generation) {
    // Every page: a popular type's cheapest seller may sit past the first thousand orders.
    auto read = core::esi_get_paged(client, hub_orders_route(hub), hub_orders_query(type_id));
    std::vector<HubOrder> orders;
    bool fell_back = false;
    if (read) {
        orders = hub_orders_from_json(*read);
    } else {
        core::log_warn(kMarketLogTarget, "{} orders for {}: {}", hub.name, type_id,
                       core::esi_error_text(read.error()));
        fell_back = true;
    }
    // Read even when the orders failed, so the average and daily sales don't depend on the order
    // book.
    const auto days = history_in(cache, generation, client, hub.region_id, type_id);
    HubPrices p = hub_summary(hub.station_id, orders, days, kHubWindowDays);
    p.hub = hub;
    p.fell_back = fell_back;
    if (fell_back) {
        // The fall-back fills in best prices alone; the book rows and volumes stay empty because
        // no orders were read.
        const std::array<int64_t, 1> wanted{type_id};
        const auto aggregates = fetch_fuzzwork_aggregates(hub.station_id, wanted);
        const boost::json::value* record = nullptr;
        if (aggregates.prices)
            if (auto it = aggregates.prices->find(type_id); it != aggregates.prices->end()) record = &it->second;
        if (record) {
            const double sell = aggregate_or_zero(*record, "/sell/min");
            // A price counts only when it is above 0 and at least one order stands behind it;
            // otherwise the side stays missing.
            if (sell > 0 && aggregate_or_zero(*record, "/sell/orderCount") > 0) p.best_sell = sell;
            const double buy = aggregate_or_zero(*record, "/buy/max");
            if (buy > 0 && aggregate_or_zero(*record, "/buy/orderCount") > 0) p.best_buy = buy;
        }
    }
    return p;
}

}  // namespace

// For a caller that runs this on its own thread: the tracker is set there before the first
// request.
HubPrices hub_prices_reader(const domain::TradeHub& hub, const core::EsiClient& client, int64_t type_id,
                            const core::TrackContext& tracker) {
    core::TrackScope tracked(tracker);
    const core::StaticCache cache = core::open_static_cache();
    return read_hub(hub, client, type_id, cache, core::static_cache_generation(cache));
}

std::optional<HubPricesForType> hub_prices_for_type(int64_t type_id) {
    auto client = core::esi_client_public();
    if (!client) return std::nullopt;
    // Taken on the calling thread and set again inside the reader, because the reader may run on
    // another thread.
    const core::TrackContext tracker = core::track_current();
    const core::StaticCache cache = core::open_static_cache();
    const uint64_t generation = core::static_cache_generation(cache);
    const std::vector<domain::TradeHub> hubs(domain::kTradeHubs.begin(), domain::kTradeHubs.end());
    auto reader = [&](const domain::TradeHub& hub) -> std::optional<HubPrices> {
        // An exception costs its own hub's row and leaves the others standing.
        try {
            core::TrackScope tracked(tracker);
            return read_hub(hub, *client, type_id, cache, generation);
        } catch (const std::exception& e) {
            core::log_warn(kMarketLogTarget, "{} prices for {} failed: {}", hub.name, type_id, e.what());
        } catch (...) {
            core::log_warn(kMarketLogTarget, "{} prices for {} failed", hub.name, type_id);
        }
        return std::nullopt;
    };
    // A thread per hub only when some hub's reading may have to wait for ESI.
    const bool held = std::ranges::all_of(hubs, [&](const domain::TradeHub& hub) {
        return core::esi_reply_held(*client, hub_orders_route(hub), hub_orders_query(type_id)) &&
               hub_history_held(hub.region_id, type_id);
    });
    std::vector<std::optional<HubPrices>> read;
    if (held) {
        for (const auto& hub : hubs) read.push_back(reader(hub));
    } else {
        read = scoped_each(hubs, reader);
    }
    HubPricesForType out;
    for (auto& row : read) {
        if (!row) continue;
        if (row->fell_back) {
            out.fell_back = true;
            // A hub is listed here only when ESI failed and Fuzzwork gave neither price. Its row
            // is still returned, since it may carry history.
            if (!row->best_sell && !row->best_buy) out.stations_without_data.push_back(row->hub.station_id);
        }
        out.rows.push_back(std::move(*row));
    }
    return out;
}

}  // namespace vantrel::app
