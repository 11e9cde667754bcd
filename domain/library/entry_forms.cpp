/*
 * Turns facts and parsed wiki pieces into nested JSON arrays. Readers take the values by position,
 * so the order inside each array is the format: moving or inserting an element changes what a
 * reader sees. The larger forms are put together from the small helpers here, with figure_json
 * deciding how a measured number appears and saturating_int keeping its conversion in range.
 */
#include "domain/library/entry_forms.hpp"

#include "base/json_util.hpp"
#include "domain/library/ship_classes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain::library {

namespace {

// The first position when it is a text; nothing sorts before it otherwise.
const boost::json::string* first_text(const boost::json::value& entry) {
    // if_array and if_string give null on another kind of value, so a malformed entry yields null
    // instead of throwing.
    const boost::json::array* a = entry.if_array();
    return a && !a->empty() ? (*a)[0].if_string() : nullptr;
}

}  // namespace

boost::json::array strings_json(std::span<const std::string> texts) {
    return json_array_of(texts, [](const std::string& t) { return boost::json::value(t); });
}

int64_t saturating_int(double value) {
    // NaN has to be caught first: it fails both range tests below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value)) return 0;
    // 2^63 is the first double past the largest signed 64-bit integer.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    // The comparison is strict because -2^63 itself fits the integer type.
    if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    // The cast drops the fraction towards zero, so 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int64_t>(value);
}

// A class of 0, which the facts use for an empty value, falls through to "Varies".
std::string wormhole_class_label(int64_t wh_class) {
    if (wh_class >= 1 && wh_class <= 6) return fmt::format("C{}", wh_class);
    switch (wh_class) {
        case 7: return "High-sec";
        case 8: return "Low-sec";
        case 9: return "Null-sec";
        case 12: return "Thera";
        case 13: return "C13";
        case 14: case 15: case 16: case 17: case 18: return "Drifter";
        case 25: return "Pochven";
        default: return "Varies";
    }
}

boost::json::value figure_json(double figure) {
    // JSON has no notation for infinity or NaN, and the steps below count on a finite number.
    if (!std::isfinite(figure)) return nullptr;
    if (figure == 0) return "";
    // 4.5 differs from its truncation and stays 4.5, while 16.0 goes on to become the integer 16.
    if (std::trunc(figure) != figure) return figure;
    return saturating_int(figure);
}

boost::json::array sections_json(std::span<const WikiSection> sections) {
    return json_array_of(sections, [](const WikiSection& s) {
        boost::json::array tables = json_array_of(s.tables, [](const WikiTable& t) {
            return boost::json::array{
                strings_json(t.headers),
                json_array_of(t.rows, [](const std::vector<std::string>& row) { return strings_json(row); }),
            };
        });
        return boost::json::array{boost::json::value(s.title), strings_json(s.lines), std::move(tables)};
    });
}

boost::json::array waves_json(std::span<const EnemyWave> waves) {
    return json_array_of(waves, [](const EnemyWave& w) {
        // The count goes out as the row's own text, such as "2-3", not as the mean used for
        // weighting.
        boost::json::array lines = json_array_of(w.lines, [](const EnemyLine& l) {
            return boost::json::array{boost::json::value(l.count), boost::json::value(l.name), strings_json(l.ewar),
                                      boost::json::value(l.trigger), l.threat ? 1 : 0};
        });
        return boost::json::array{boost::json::value(w.title), std::move(lines)};
    });
}

boost::json::array deals_json(std::span<const DamageShare> deals) {
    return json_array_of(deals, [](const DamageShare& d) { return boost::json::array{boost::json::value(d.damage_type), d.percent}; });
}

void sort_by_first_position(boost::json::array& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const boost::json::value& a, const boost::json::value& b) {
        const boost::json::string* x = first_text(a);
        const boost::json::string* y = first_text(b);
        // Two entries without a text compare as equal, which keeps the ordering valid for the sort
        // and lets its stability preserve their order.
        if (!x || !y) return !x && y;
        // Compares bytes, so "Zeta" comes before "alpha".
        return std::string_view(*x) < std::string_view(*y);
    });
}

boost::json::array wormhole_type_entry(const WormholeTypeFact& type) {
    // The lifetime is a double, so dividing keeps part hours: 960 minutes give 16 and 270 give
    // 4.5. The ship class is derived from the same jump mass that is written before it.
    return {
        boost::json::value(type.code),       boost::json::value(wormhole_class_label(type.target_class)),
        figure_json(type.lifetime_min / 60), figure_json(type.total_mass),
        figure_json(type.jump_mass),         boost::json::value(jump_mass_ship_class(type.jump_mass)),
        figure_json(type.regen),
    };
}

boost::json::array schematic_entry(const SchematicFact& schematic) {
    boost::json::array inputs = json_array_of(schematic.inputs, [](const NamedQuantity& input) {
        return boost::json::array{boost::json::value(input.name), input.quantity};
    });
    // Both operands are integers here, so a cycle of 1800 seconds gives 30 and one of 90 gives 1.
    return {
        boost::json::value(schematic.name), boost::json::value(schematic.tier_label), std::move(inputs),
        schematic.output_qty,               schematic.cycle / 60,
    };
}

}  // namespace vantrel::domain::library
