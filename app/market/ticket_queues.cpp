/*
 * Builds each queue afresh from the shared market view, the stored marks and, for the two selling
 * modes, live ESI replies. The buying queue rests on the last scan alone, while the selling queues
 * first settle on a pilot and then price that pilot's orders or assets with the scan's hub prices.
 * Chores marked as done within their time span are left out, so a queue shrinks as marks are set.
 * A failure that stops a queue comes back as text; an empty list means there is nothing to do.
 */
#include "app/market/ticket_queues.hpp"

#include "app/market/flip_filter_setting.hpp"
#include "app/market/market_marks.hpp"
#include "app/market/market_state.hpp"
#include "app/market/staples.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/readmodel/id_names.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/trade/flip_filters.hpp"
#include "domain/trade/order_competition.hpp"
#include "domain/trade/price_step.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

namespace vantrel::app {

namespace {

using domain::trade::TicketItem;

// The last scan's trader wins over the stored roles. Without one, the first character in list
// order that is a trader or the main is taken, so a main listed before a trader is chosen. Empty
// when neither exists.
std::string pilot_to_sell_as(const MarketView& view, const std::vector<core::Character>& pilots) {
    if (view.last_scan && !view.last_scan->trader_name.empty()) return view.last_scan->trader_name;
    for (const auto& c : pilots)
        if (c.role == "trader" || c.main) return c.name;
    return "";
}

}  // namespace

// Staples skip the filters but not the sizing: a candidate needs to be a staple or pass the
// filters, and in both cases must come out with at least one unit.
TicketItems best_flips_queue() {
    const MarketView view = market_view();
    if (!view.last_scan) return std::unexpected(std::string(kNoFlipScanText));
    std::unordered_set<int64_t> staples;
    for (const auto& s : stored_staples()) staples.insert(s.type_id);
    const MarketScan& scan = *view.last_scan;   // shared and never changed: no lock needed past the copy

    // Marks are keyed by type id as text, the same form as the ticket key set below.
    const auto placed = read_marks("flips_placed", kPlacedMarkSeconds);
    const auto [wallet_known, wallet] = trader_wallet(scan.trader_name);
    const domain::FlipFilters filters = flip_filters_from_query({});
    // Only the type ids of the filtered rows are kept, because the loop below goes over all
    // candidates again to let staples in and sizes each one itself.
    std::set<int64_t> passing;
    for (const auto& row : domain::filter_flip_rows(scan.candidates, filters, wallet_known, wallet, scan.my_buy_types, ""))
        passing.insert(row.candidate.type_id);

    struct Sized {
        domain::FlipRow row;
        bool staple = false;
    };
    std::vector<Sized> rows;
    for (const auto& c : scan.candidates) {
        if (placed.contains(std::to_string(c.type_id))) continue;
        const bool staple = staples.contains(c.type_id);
        if (!staple && !passing.contains(c.type_id)) continue;
        auto row = domain::size_flip_order(c, filters, wallet_known, wallet);
        if (row.units > 0) rows.push_back({std::move(row), staple});
    }
    // Staples come first whatever they earn, then the higher daily profit. A staple at 1 million a
    // day precedes another item at 50 million. Equal rows keep the scan's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Sized& a, const Sized& b) {
        if (a.staple != b.staple) return a.staple;
        return a.row.isk_per_day > b.row.isk_per_day;
    });
    std::vector<TicketItem> out;
    // The cut comes after the sort, so staples are the last to lose their place.
    for (size_t i = 0; i < std::min(rows.size(), kMostBuyChores); ++i) {
        const auto& c = rows[i].row.candidate;
        out.push_back({.price = c.buy_at, .quantity = rows[i].row.units, .key = std::to_string(c.type_id),
                       .name = c.name, .pilot = scan.trader_name, .type_id = c.type_id});
    }
    return out;
}

TicketItems sell_or_undercut_queue(bool undercut) {
    auto store = core::load_characters();
    if (!store) return std::unexpected(store.error().text());
    const auto pilots = core::list_characters(*store);
    const std::string wanted = pilot_to_sell_as(market_view(), pilots);
    auto pilot = std::ranges::find_if(pilots, [&](const core::Character& c) { return c.name == wanted; });
    // The wanted name can be missing from the store, for instance when the scan's trader has been
    // removed since; the main character then steps in.
    if (pilot == pilots.end()) pilot = std::ranges::find_if(pilots, [](const core::Character& c) { return c.main; });
    if (pilot == pilots.end()) return std::unexpected(std::string(kNoPilotToSellAsText));

    auto client = core::esi_client_for_character(pilot->character_id);
    if (!client) return std::unexpected(core::esi_error_text(client.error()));
    auto orders = core::esi_get(*client, fmt::format("/characters/{}/orders", pilot->character_id));
    if (!orders) return std::unexpected(core::esi_error_text(orders.error()));

    const domain::TradeHub& hub = market_hub_setting(core::db_path());
    // The scan's prices are its own hub's: after a hub change they would price
    // another station's orders, and the player would paste them into a game order.
    HubBestPrices prices;
    // With no scan, or one of another hub, the prices stay empty. Both loops below skip a type
    // without a price, so the result is an empty queue and not an error.
    if (const MarketView view = market_view(); view.last_scan && view.last_scan->hub == hub)
        prices = view.last_scan->hub_prices;

    std::vector<TicketItem> out;
    if (undercut) {
        const boost::json::array empty;
        // A reply that is no array counts as no orders.
        const auto& list = orders->is_array() ? orders->get_array() : empty;
        std::vector<int64_t> types;
        for (const auto& o : list) types.push_back(json_i64_or_zero(o, "type_id"));
        const NameTable names = resolve_type_names(*client, types);
        const auto repriced = read_marks("orders_modified", kModifiedMarkSeconds);
        for (const auto& o : list) {
            // The prices hold for this station only, so orders elsewhere can't be compared with
            // them.
            if (json_i64_or_zero(o, "location_id") != hub.station_id) continue;
            const int64_t order_id = json_i64_or_zero(o, "order_id");
            if (repriced.contains(std::to_string(order_id))) continue;
            const int64_t type_id = json_i64_or_zero(o, "type_id");
            auto best = prices.find(type_id);
            if (best == prices.end()) continue;
            const auto beat = domain::trade::price_to_beat(json_bool_or(o, "is_buy_order", false),
                                                           json_f64_or(o, "price", 0), best->second.first,
                                                           best->second.second);
            if (!beat) continue;
            // No quantity is set, since only the price of the standing order changes. The key is
            // the bare order id, as in the marks checked above.
            out.push_back({.price = beat->price, .key = std::to_string(order_id),
                           .name = type_name_or_digits(names, type_id), .pilot = pilot->name, .type_id = type_id});
        }
        return out;
    }

    auto assets = core::esi_get_paged(*client, fmt::format("/characters/{}/assets", pilot->character_id));
    if (!assets) return std::unexpected(core::esi_error_text(assets.error()));
    // One total per type, however many stacks there are; the map's order by type id also settles
    // ties in the later sort.
    std::map<int64_t, int64_t> totals;
    if (const auto* list = assets->if_array())
        for (const auto& a : *list) {
            if (json_bool_or(a, "is_blueprint_copy", false)) continue;
            // Items inside a container or ship carry that item's id as their location, so only
            // what lies directly in the station hangar passes.
            if (json_i64_or_zero(a, "location_id") != hub.station_id) continue;
            int64_t& total = totals[json_i64_or_zero(a, "type_id")];
            // A missing, zero or negative quantity counts as one: stacks of 500 and 0 give 501.
            // The sum stops at the 64-bit limit and can't wrap round.
            total = domain::saturating_add(total, std::max<int64_t>(json_i64_or_zero(a, "quantity"), 1));
        }
    std::vector<int64_t> types;
    for (const auto& [type_id, total] : totals) types.push_back(type_id);
    const NameTable names = resolve_type_names(*client, types);
    const auto listed = read_marks("sell_listed", kListedMarkSeconds);
    for (const auto& [type_id, total] : totals) {
        // The mark holds pilot and type, so a listing by one pilot doesn't hide the same type for
        // another.
        if (listed.contains(fmt::format("{}:{}", pilot->name, type_id))) continue;
        auto best = prices.find(type_id);
        // A type without sellers holds an infinite best sell: nothing to step under.
        if (best == prices.end() || !(best->second.second > 0) || !std::isfinite(best->second.second)) continue;
        out.push_back({.price = domain::best_price_step(best->second.second, domain::StepDirection::Down),
                       .quantity = total,
                       .key = fmt::format("sell:{}", type_id),
                       .name = type_name_or_digits(names, type_id),
                       .pilot = pilot->name,
                       .type_id = type_id});
    }
    // Largest total value first: 1,000 units at 5 ISK (5,000) precede 2 units at 2,000 ISK
    // (4,000). Multiplying as doubles avoids integer overflow.
    std::stable_sort(out.begin(), out.end(), [](const TicketItem& a, const TicketItem& b) {
        return a.price.value_or(0) * static_cast<double>(a.quantity.value_or(0)) >
               b.price.value_or(0) * static_cast<double>(b.quantity.value_or(0));
    });
    // Cut only after sorting, so the least valuable lots are dropped.
    if (out.size() > kMostSellChores) out.resize(kMostSellChores);
    return out;
}

}  // namespace vantrel::app
