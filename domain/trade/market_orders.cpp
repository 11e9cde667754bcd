/*
 * Reads ESI order elements into typed orders, drops repeats by order id while reading and joining
 * lists, and reduces the result for display. One path filters a list to one type and place, sorts
 * both sides and totals them; another condenses a whole book into one record per type or one jump
 * count per type. The functions work on their arguments alone, except that range texts come from a
 * pool shared by the whole process and guarded by a mutex.
 */
#include "domain/trade/market_orders.hpp"

#include "base/json_util.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <unordered_map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>

namespace vantrel::domain {
namespace {

// Every range ESI writes; anything else is kept once in the pool below.
constexpr std::array<std::string_view, 13> kKnownRanges = {
    "station", "region", "solarsystem", "1", "2", "3", "4", "5", "10", "20", "30", "40", ""};

// Sorting by price over the total order keeps a NaN price from breaking the sort.
bool cheaper(const MarketOrder& a, const MarketOrder& b) {
    auto c = std::strong_order(a.price, b.price);
    return c != 0 ? c < 0 : std::strong_order(a.issued, b.issued) < 0;
}
bool dearer(const MarketOrder& a, const MarketOrder& b) {
    // Only the price operands are swapped, so the dearer bid leads while the older order still
    // comes first at one price. In this total order a positive NaN ranks above every number, so it
    // lands first here and last under `cheaper`.
    auto c = std::strong_order(b.price, a.price);
    return c != 0 ? c < 0 : std::strong_order(a.issued, b.issued) < 0;
}

bool at_place(const MarketOrder& o, OrderPlace place, int64_t id) {
    switch (place) {
        case OrderPlace::Location: return o.location_id == id;
        case OrderPlace::System: return o.system_id == id;
        case OrderPlace::Anywhere: return true;
    }
    // Reached only by a value outside the enum, which then matches no order.
    return false;
}

}  // namespace

std::string_view order_range_text(std::string_view text) {
    // Returns the view of the table's literal, not of the argument, so the caller's buffer may go
    // away afterwards. Known texts, the empty one included, leave before the lock is taken.
    for (std::string_view known : kKnownRanges)
        if (known == text) return known;
    // The returned view points into a set node. Nodes stay put when others are inserted and
    // nothing is ever erased, so views handed out earlier remain valid; a vector of strings or an
    // erase would break them.
    static std::mutex mutex;
    static std::set<std::string, std::less<>> pool;
    std::lock_guard lock(mutex);
    auto it = pool.find(text);
    if (it == pool.end()) it = pool.emplace(text).first;
    return *it;
}

std::optional<MarketOrder> browser_order_from_json(const boost::json::value& element) {
    const boost::json::object* o = element.if_object();
    if (!o) return std::nullopt;
    // One pass over the members: a region's book is read 300,000 orders at a time.
    MarketOrder out;
    // Optionals tell a missing required member from a real zero: a price of 0 is accepted, while
    // an absent or unreadable one rejects the whole order at the check below the loop.
    std::optional<double> price;
    std::optional<int64_t> order_id, type_id, volume, location;
    std::optional<bool> buy;
    for (const auto& m : *o) {
        const std::string_view key = m.key();
        const boost::json::value& v = m.value();
        if (key == "price") price = json_opt_f64(v);
        else if (key == "order_id") order_id = json_opt_i64(v);
        else if (key == "type_id") type_id = json_opt_i64(v);
        else if (key == "volume_remain") volume = json_opt_i64(v);
        else if (key == "location_id") location = json_opt_i64(v);
        else if (key == "is_buy_order") buy = v.is_bool() ? std::optional(v.get_bool()) : std::nullopt;
        else if (key == "issued") out.issued = v.is_string() ? parse_esi_datetime(v.get_string()).value_or(0) : 0;
        else if (key == "system_id") out.system_id = json_opt_i64(v).value_or(0);
        else if (key == "range") out.range = v.is_string() ? order_range_text(v.get_string()) : std::string_view{};
        else if (key == "min_volume") out.min_volume = json_opt_i64(v).value_or(1);
        else if (key == "duration") out.duration = json_opt_i64(v).value_or(0);
    }
    if (!price || !order_id || !type_id || !volume || !location || !buy) return std::nullopt;
    out.price = *price;
    out.order_id = *order_id;
    out.type_id = *type_id;
    out.volume_remain = *volume;
    out.location_id = *location;
    out.is_buy_order = *buy;
    return out;
}

std::vector<MarketOrder> orders_from_json_page(const boost::json::value& page) {
    std::vector<MarketOrder> out;
    const boost::json::array* elements = page.if_array();
    if (!elements) return out;
    out.reserve(elements->size());
    std::unordered_set<int64_t> seen;
    seen.reserve(elements->size());
    for (const auto& element : *elements) {
        auto order = browser_order_from_json(element);
        // The null test comes first, so an unreadable element never claims an id and a readable
        // one with the same id can still get in. Readable ids 7, 7, 9 give 7, 9, with the figures
        // of the first 7.
        if (order && seen.insert(order->order_id).second) out.push_back(*order);
    }
    return out;
}

std::vector<MarketOrder> merge_order_pages(const std::vector<MarketOrder>& first,
                                           std::span<const std::vector<MarketOrder>> further) {
    // Where lists disagree about an order, such as its remaining volume, the copy from the
    // earliest list stays and later ones are dropped without comparing them.
    std::vector<MarketOrder> out = first;
    std::unordered_set<int64_t> seen;
    for (const auto& o : first) seen.insert(o.order_id);
    for (const auto& list : further)
        for (const auto& o : list)
            if (seen.insert(o.order_id).second) out.push_back(o);
    return out;
}

std::pair<std::vector<MarketOrder>, std::vector<MarketOrder>> filter_orders_by_scope(
    std::span<const MarketOrder> orders, int64_t type_id, OrderPlace place, int64_t place_id) {
    std::vector<MarketOrder> sells, buys;
    for (const auto& o : orders)
        if (o.type_id == type_id && at_place(o, place, place_id)) (o.is_buy_order ? buys : sells).push_back(o);
    std::ranges::stable_sort(sells, cheaper);
    std::ranges::stable_sort(buys, dearer);
    return {std::move(sells), std::move(buys)};
}

OrderBookSummary order_book_summary(std::span<const MarketOrder> sells, std::span<const MarketOrder> buys) {
    OrderBookSummary s;
    s.has_sell = !sells.empty();
    s.has_buy = !buys.empty();
    // These flags, not a best price of 0, mark whether a usable price has been met, so the first
    // one is taken whatever its value. A NaN price is left out of the best but its units still
    // count: 5 units at 10 and 3 at NaN give a best sell of 10 and 8 units.
    bool sell_seen = false, buy_seen = false;
    for (const auto& o : sells) {
        s.sell_units += o.volume_remain;
        if (std::isnan(o.price)) continue;
        if (!sell_seen || o.price < s.best_sell) s.best_sell = o.price;
        sell_seen = true;
    }
    for (const auto& o : buys) {
        s.buy_units += o.volume_remain;
        if (std::isnan(o.price)) continue;
        if (!buy_seen || o.price > s.best_buy) s.best_buy = o.price;
        buy_seen = true;
    }
    // The spread is a share of the best sell, so that must be above 0 to divide by. Asks from 200
    // and bids up to 150 give 25; a bid above the ask gives a negative spread.
    if (s.has_sell && s.has_buy && s.best_sell > 0) {
        s.spread_known = true;
        s.spread_pct = (s.best_sell - s.best_buy) / s.best_sell * 100;
    }
    return s;
}

std::vector<TypeOrderSummary> order_summaries(std::span<const MarketOrder> orders, OrderPlace place,
                                              int64_t place_id) {
    // A hash index into the summaries, sorted by type once at the end: a whole
    // region's book holds hundreds of thousands of orders over a few thousand types.
    std::vector<TypeOrderSummary> out;
    std::unordered_map<int64_t, size_t> slot;
    for (const auto& o : orders) {
        if (!at_place(o, place, place_id)) continue;
        // The new type's index is out.size() before the push, which is exactly where the push puts
        // it. The map holds indexes rather than pointers because `out` may reallocate as it grows.
        auto [it, fresh] = slot.try_emplace(o.type_id, out.size());
        if (fresh) out.push_back(TypeOrderSummary{.type_id = o.type_id});
        TypeOrderSummary& s = out[it->second];
        if (o.is_buy_order) {
            s.units_wanted += o.volume_remain;
            ++s.buy_orders;
            if (!s.highest_buy || o.price > *s.highest_buy) s.highest_buy = o.price;
        } else {
            s.units_for_sale += o.volume_remain;
            ++s.sell_orders;
            if (!s.lowest_sell || o.price < *s.lowest_sell) s.lowest_sell = o.price;
        }
    }
    // Sorting moves the summaries and makes the indexes in `slot` stale, so it has to follow the
    // last lookup. Type ids are unique here, so an unstable sort still gives one fixed order.
    std::ranges::sort(out, {}, &TypeOrderSummary::type_id);
    return out;
}

std::unordered_map<int64_t, int32_t> nearest_sell_jumps(std::span<const MarketOrder> orders,
                                                        const SystemJumps& jumps) {
    std::unordered_map<int64_t, int32_t> out;
    for (const auto& o : orders) {
        if (o.is_buy_order) continue;
        auto j = jumps.find(o.system_id);
        if (j == jumps.end()) continue;
        // The first seller of a type sets its count and later ones can only lower it: sellers 5, 2
        // and 4 jumps away leave 2.
        auto [it, fresh] = out.try_emplace(o.type_id, j->second);
        if (!fresh) it->second = std::min(it->second, j->second);
    }
    return out;
}

}  // namespace vantrel::domain
