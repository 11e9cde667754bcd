/*
 * Turns the hub's market aggregate records into usable sell prices. A record gives a price only
 * when its sell side reports at least one order and a finite minimum above zero, and both values
 * may come as JSON numbers or as text. The two-argument hub_sell_prices hands the Fuzzwork fetch
 * to the header's template, which runs hub_sell_price on each record and leaves out types without
 * a price.
 */
#include "app/planetary/hub_prices.hpp"

#include "app/readmodel/prices.hpp"
#include "base/json_util.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vantrel::app {

namespace {

namespace json = boost::json;

const json::value* sell_member(const json::value& aggregate, std::string_view key) {
    const json::value* sell = json_member(aggregate, "sell");
    return sell ? json_member(*sell, key) : nullptr;
}

// One optional sign, then digits only, within the signed 64-bit range.
std::optional<int64_t> whole_text(std::string_view text) {
    // from_chars takes a minus but no plus, so the plus is dropped by hand; without the check
    // after it, "+-5" would pass as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // "12.0" stops at the dot, before the end of the text, and so gives nothing.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int64_t> order_count(const json::value* v) {
    if (!v) return std::nullopt;
    if (v->is_string()) return whole_text(std::string_view(v->get_string()));
    return json_opt_i64(*v);
}

// A decimal number filling the whole text (an optional sign first). Texts that
// overflow a double, hexadecimal ones and "inf" or "nan" give nothing: a price
// must be a real offer.
std::optional<double> decimal_text(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> sell_minimum(const json::value* v) {
    if (!v) return std::nullopt;
    std::optional<double> price = v->is_string() ? decimal_text(std::string_view(v->get_string())) : json_opt_f64(*v);
    // from_chars reads "inf" and "nan" without an error, so they are turned away here.
    if (!price || !std::isfinite(*price)) return std::nullopt;
    return price;
}

}  // namespace

std::optional<double> hub_sell_price(const json::value& aggregate) {
    auto count = order_count(sell_member(aggregate, "orderCount"));
    // A minimum without a live order behind it is no price, so the count decides first.
    if (!count || *count < 1) return std::nullopt;
    auto price = sell_minimum(sell_member(aggregate, "min"));
    if (!price || !(*price > 0)) return std::nullopt;
    return price;
}

HubPrices hub_sell_prices(int64_t station_id, std::span<const int64_t> type_ids) {
    return hub_sell_prices(station_id, type_ids,
                           [](int64_t station, std::span<const int64_t> types) {
                               return fetch_fuzzwork_aggregates(station, types).prices;
                           });
}

}  // namespace vantrel::app
