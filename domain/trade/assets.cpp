/*
 * Turns a flat JSON list of assets into records, adds up their quantities by type or by outermost
 * place, and prices the totals. Readers skip what they cannot use instead of failing. The place
 * totals come from following each item's location through the other records, so they need the full
 * list, containers included. Valuation works only on finished totals.
 */
#include "domain/trade/assets.hpp"

#include <boost/json.hpp>

#include <limits>

namespace vantrel::domain {
namespace {

namespace json = boost::json;

std::optional<int64_t> int_member(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    if (!v) return std::nullopt;
    if (v->is_int64()) return v->get_int64();
    // Boost.JSON can hold an integer as unsigned; it is taken if it fits the signed range. Doubles
    // are refused, even whole ones.
    if (v->is_uint64() && v->get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v->get_uint64());
    return std::nullopt;
}

std::string text_member(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

bool flag_member(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    return v && v->is_bool() && v->get_bool();
}

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of `b` tells which
    // limit was passed.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

}  // namespace

std::optional<AssetItem> asset_from_json(const json::value& element) {
    const json::object* obj = element.if_object();
    if (!obj) return std::nullopt;
    auto item = int_member(*obj, "item_id");
    auto type = int_member(*obj, "type_id");
    auto location = int_member(*obj, "location_id");
    if (!item || !type || !location) return std::nullopt;
    AssetItem a;
    a.item_id = *item;
    a.type_id = *type;
    a.location_id = *location;
    a.location_type = text_member(*obj, "location_type");
    a.location_flag = text_member(*obj, "location_flag");
    const auto quantity = int_member(*obj, "quantity");
    // A missing, unreadable, zero or negative quantity counts as one item.
    a.quantity = quantity && *quantity >= 2 ? *quantity : 1;
    a.is_blueprint_copy = flag_member(*obj, "is_blueprint_copy");
    a.is_singleton = flag_member(*obj, "is_singleton");
    return a;
}

std::vector<AssetItem> assets_from_json(const json::value& list) {
    std::vector<AssetItem> out;
    const json::array* arr = list.if_array();
    if (!arr) return out;
    out.reserve(arr->size());
    for (const auto& element : *arr)
        if (auto a = asset_from_json(element)) out.push_back(std::move(*a));
    return out;
}

TypeQuantities asset_type_totals(const std::vector<AssetItem>& items) {
    TypeQuantities totals;
    for (const auto& a : items)
        if (!a.is_blueprint_copy) totals[a.type_id] = saturating_add(totals[a.type_id], a.quantity);
    return totals;
}

LocationTotals asset_root_location(const std::vector<AssetItem>& items) {
    std::unordered_map<int64_t, int64_t> parent;   // item id -> the place it sits in
    parent.reserve(items.size());
    // Blueprint copies are entered too, so that no chain breaks at them. If an item id occurs
    // twice, the last record wins.
    for (const auto& a : items) parent.insert_or_assign(a.item_id, a.location_id);
    LocationTotals totals;
    for (const auto& a : items) {
        if (a.is_blueprint_copy) continue;
        int64_t place = a.location_id;
        // An item in container 10, which sits in station 600, starts at 10, moves to 600 and
        // stops, because 600 is no item in the list. When the steps run out, the place reached by
        // then gets the quantity.
        for (int step = 0; step < kContainerStepLimit; ++step) {
            auto it = parent.find(place);
            if (it == parent.end()) break;
            place = it->second;
        }
        int64_t& total = totals[place][a.type_id];
        total = saturating_add(total, a.quantity);
    }
    return totals;
}

std::vector<TypeValue> asset_type_values(const TypeQuantities& types, const UnitPrices& prices) {
    std::vector<TypeValue> out;
    out.reserve(types.size());
    for (const auto& [type, quantity] : types) {
        auto it = prices.find(type);
        // The quantity becomes a double before multiplying, so a large total cannot overflow an
        // integer.
        out.push_back({type, quantity, static_cast<double>(quantity) * (it == prices.end() ? 0.0 : it->second)});
    }
    return out;
}

std::vector<std::pair<int64_t, double>> asset_values_by_location(const LocationTotals& places, const UnitPrices& prices) {
    std::vector<std::pair<int64_t, double>> out;
    out.reserve(places.size());
    for (const auto& [place, types] : places) {
        double sum = 0;
        // A place whose types all lack a price still gets its entry, with the value 0.
        for (const auto& t : asset_type_values(types, prices)) sum += t.value;
        out.emplace_back(place, sum);
    }
    return out;
}

}  // namespace vantrel::domain
