/*
 * Compares the pilots' own orders at the hub with everybody else's and words an alert for each one
 * that is beaten. check_order_undercuts gathers the orders of all readable pilots first, because
 * hub_best_prices needs every own order id before it works out a price to compare with. Prices
 * come from the held region book when the store gives one, else from hub_book_reader on a small
 * pool. Both routes get the same own ids and placed marks to leave out.
 */
#include "app/market/order_check.hpp"

#include "app/market/flip_scan.hpp"
#include "app/market/hub_books.hpp"
#include "app/market/market_marks.hpp"
#include "app/market/order_book_store.hpp"
#include "app/market/own_orders.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/storage/character_store.hpp"
#include "domain/trade/order_competition.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

namespace {

using domain::trade::BookOrder;

HubBestPrices from_region_book(const domain::OrderBook& book, const domain::TradeHub& hub,
                               std::span<const int64_t> type_ids, const domain::trade::OrderIdSet& own_order_ids,
                               const std::vector<domain::trade::PlacedMark>& marks) {
    std::vector<BookOrder> orders;
    // Visits only the positions of the asked types, not the whole book. A type listed twice would
    // put its orders in twice; check_order_undercuts passes each type once.
    for (int64_t type_id : type_ids)
        for (uint32_t at : domain::order_positions_of_type(book, type_id)) {
            const auto& o = book.orders[at];
            orders.push_back({std::nullopt, o.order_id, o.type_id, o.price, o.volume_remain, o.location_id,
                              o.is_buy_order, o.issued});
        }
    const auto own = domain::trade::own_orders_from_marks(orders, own_order_ids, marks);
    return best_prices_for_types(domain::trade::book_by_type(orders, own, hub.station_id), type_ids);
}

}  // namespace

HubBestPrices hub_best_prices(const domain::TradeHub& hub, std::span<const int64_t> type_ids,
                              const domain::trade::OrderIdSet& own_order_ids) {
    auto marks = trade_marks(placed_marks());
    if (const SharedOrderBook book = order_book_store().book_get(hub.region_id))
        return from_region_book(*book, hub, type_ids, own_order_ids, marks);

    // The readers share this one work item. It carries the caller's tracker because they run on
    // other threads.
    HubBookWork work{.type_ids = type_ids,
                     .hub = hub,
                     .own_order_ids = own_order_ids,
                     .marks = std::move(marks),
                     .tracker = core::track_current()};
    // 3 types get 3 threads and 40 types get 6; an empty list still gives 1, so the pool size is
    // never 0.
    const size_t threads = std::clamp<size_t>(type_ids.size(), 1, kHubBookThreads);
    scoped_pool(threads, threads, [&](size_t, size_t) { hub_book_reader(work); });
    HubBestPrices out;
    for (const auto& [type_id, best] : work.results) out.emplace(type_id, best);
    return out;
}

MarketAlerts check_order_undercuts() {
    MarketAlerts out;
    auto store = core::load_characters();
    if (!store) return out;
    const domain::TradeHub& hub = market_hub_setting(core::db_path());

    std::vector<OwnOrderLine> kept;
    const core::TrackContext tracker = core::track_current();
    for (const auto& pilot : core::list_characters(*store)) {
        // A pilot who must log in again counts as unread without a request, just like one whose
        // orders fail to load. An empty list is different: that pilot was read and has nothing to
        // compare.
        auto lines = pilot.needs_relogin ? std::nullopt : fetch_pilot_orders_at(tracker, pilot, hub.station_id);
        if (!lines) {
            out.unread.insert(pilot.character_id);
            continue;
        }
        for (auto& line : *lines) kept.push_back(std::move(line));
    }

    // Ids are pooled over all pilots read, so that one pilot's order isn't taken for competition
    // to another's.
    domain::trade::OrderIdSet own;
    std::vector<int64_t> types;
    for (const auto& k : kept) {
        own.insert(json_i64_or_zero(k.order, "order_id"));
        types.push_back(json_i64_or_zero(k.order, "type_id"));
    }
    // Several orders may share a type: 35, 34, 35 becomes 34, 35.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    const HubBestPrices best = hub_best_prices(hub, types, own);
    const auto repriced = read_marks("orders_modified", kModifiedMarkSeconds);

    for (const auto& k : kept) {
        const int64_t order_id = json_i64_or_zero(k.order, "order_id");
        if (repriced.contains(std::to_string(order_id))) continue;
        auto prices = best.find(json_i64_or_zero(k.order, "type_id"));
        // A type without an entry, as when its book couldn't be read, tells nothing about the
        // order, so no alert is raised.
        if (prices == best.end()) continue;
        const auto beat = domain::trade::price_to_beat(json_bool_or(k.order, "is_buy_order", false),
                                                       json_f64_or(k.order, "price", 0), prices->second.first,
                                                       prices->second.second);
        if (!beat) continue;
        out.alerts.insert_or_assign(fmt::format("order:{}:{}", k.character_id, order_id),
                                    std::pair{fmt::format("{}: order {}", k.pilot, beat->word),
                                              fmt::format("{}: beat it with {}", k.item, format_decimal(beat->price, 2))});
    }
    return out;
}

}  // namespace vantrel::app
