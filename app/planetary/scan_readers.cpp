/*
 * Settles a product's price from two price sources and turns it, with an hourly output, into a
 * filled line of units and ISK a day.
 */
#include "app/planetary/scan_readers.hpp"

#include "app/planetary/pi_static.hpp"
#include "base/utf8.hpp"

namespace vantrel::app {

std::string lower_name(std::string_view text) { return unicode_lower(text); }

domain::TypeNames type_names_lowercased(const domain::NamesById& names) {
    domain::TypeNames out;
    for (const auto& [id, name] : names) {
        auto [it, added] = out.try_emplace(lower_name(name), id);
        // Comparing the ids makes the result independent of the map's order: 40 and 12 under one
        // lower-cased name end as 12 either way.
        if (!added && id < it->second) it->second = id;
    }
    return out;
}

std::optional<ProductLine<NoFigures>> value_product_line(core::DbConn& db, int64_t type_id, double units_an_hour,
                                                         const ProductLookups& lookups) {
    const auto record = lookups.records.find(type_id);
    const auto second = lookups.prices.find(type_id);
    double price = 0;
    if (second != lookups.prices.end()) {
        price = second->second;
        // With 120 in the prices, a record price of 100 gives 100, while one of 0 or 150 leaves
        // 120.
        if (record != lookups.records.end() && record->second.price > 0 && record->second.price < price)
            price = record->second.price;
    } else if (record != lookups.records.end()) {
        price = record->second.price;
    }
    // Written as a negation so that a NaN price is refused along with zero and negative ones.
    if (!(price > 0)) return std::nullopt;

    ProductLine<NoFigures> line;
    if (auto name = lookups.names.find(type_id); name != lookups.names.end()) line.name = name->second;
    line.type_id = type_id;
    line.price = price;
    // set_line_rate reads line.price, so the price has to be in place first.
    set_line_rate(line, units_an_hour, lookups.fee_share);
    line.volume = read_volume(db, type_id);
    if (auto tier = lookups.tiers.find(type_id); tier != lookups.tiers.end()) line.tier = tier->second;
    if (record != lookups.records.end()) line.other_price = record->second.other_price;
    return line;
}

}  // namespace vantrel::app
