// Scan readers between the static data, the prices and the user's planetary terms:
// names by lower-cased text, the raw rate assumed for a system and the value of one
// product line. Called by the planetary scan and the colony reader.
#pragma once
#include "core/db/sqlite.hpp"
#include "domain/planetary/customs_tax.hpp"
#include "domain/planetary/pi_lookups.hpp"
#include "domain/planetary/pi_numbers.hpp"
#include "domain/planetary/planet_rules.hpp"

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vantrel::app {

// Full Unicode lower-casing, the way system names are keyed in the planetary terms.
std::string lower_name(std::string_view text);

// Lower-cased name -> id; of two names that lower-case alike the lower id is kept.
domain::TypeNames type_names_lowercased(const domain::NamesById& names);

// What the user found in game for one system: the customs office's tax (a
// fraction) and the surveyed units per head an hour for a 7-day programme.
struct SystemTerms {
    std::optional<double> tax;
    std::optional<double> per_head;
    bool operator==(const SystemTerms&) const = default;
};

// A rate measured from the pilots' own extractors in one system.
struct MeasuredYield {
    double units_per_head = 0;   // an hour, for the user's programme length
    uint32_t extractors = 0;
    double days = 0;             // their average programme length
    bool operator==(const MeasuredYield&) const = default;
};

// The scan's own figures for a system, carried through the row unchanged.
struct SystemCounts {
    bool found = false;
    uint32_t first = 0;
    uint32_t second = 0;
    bool operator==(const SystemCounts&) const = default;
};

enum class RateSource : uint8_t { SystemTerm = 0, Measured = 1, SecurityDefault = 2 };

struct SystemRateRow {
    RateSource source = RateSource::SecurityDefault;
    uint32_t measured_extractors = 0;   // the measurement's, when the source is Measured
    double measured_days = 0;
    std::string system;
    SystemCounts counts;
    double security = 0;
    double tax = 0;          // customs office tax in force there
    int64_t rate = 0;        // raw units per extractor head an hour
    uint8_t tax_flag = 0;    // 1 when the system's own term sets the tax
    bool operator==(const SystemRateRow&) const = default;
};

// The planetary terms a system's rate is taken from: per-system terms keyed by
// lower-cased name, the three per-head defaults (for a 7-day programme), the
// programme length and the default office tax. The planetary settings pass as
// they are.
template <class T>
concept PiRateTerms = requires(const T& t) {
    { t.system_terms.find(std::string{}) != t.system_terms.end() } -> std::convertible_to<bool>;
    { t.per_head } -> std::convertible_to<double>;
    { t.per_head_low } -> std::convertible_to<double>;
    { t.per_head_null } -> std::convertible_to<double>;
    { t.visit_days } -> std::convertible_to<double>;
    { t.tax } -> std::convertible_to<double>;
};

// The raw rate assumed for one system: its own survey rescaled to the user's
// programme, else a measured rate above 0, else the default of its security class.
template <PiRateTerms T>
SystemRateRow system_rate_row(const T& terms, SystemCounts counts, const std::map<int64_t, MeasuredYield>& measured,
                              int64_t system_id, std::string_view name, double security) {
    SystemRateRow row{.system = std::string(name), .counts = counts, .security = security, .tax = terms.tax};
    const auto term_it = terms.system_terms.find(lower_name(name));
    const SystemTerms* term = term_it != terms.system_terms.end() ? &term_it->second : nullptr;
    auto rescaled = [&](double per_head) { return domain::round_i64(domain::extractor_cycle_plan(per_head, 7, terms.visit_days).first); };
    const auto m = measured.find(system_id);
    if (term && term->per_head) {
        row.source = RateSource::SystemTerm;
        row.rate = rescaled(*term->per_head);
    } else if (m != measured.end() && m->second.units_per_head > 0) {
        row.source = RateSource::Measured;
        row.rate = domain::round_i64(m->second.units_per_head);
        row.measured_extractors = m->second.extractors;
        row.measured_days = m->second.days;
    } else {
        row.source = RateSource::SecurityDefault;
        switch (domain::security_class(security)) {
        case domain::SecurityClass::High: row.rate = rescaled(terms.per_head); break;
        case domain::SecurityClass::Low: row.rate = rescaled(terms.per_head_low); break;
        case domain::SecurityClass::Null: row.rate = rescaled(terms.per_head_null); break;
        }
    }
    if (term && term->tax) {
        row.tax = *term->tax;
        row.tax_flag = 1;
    }
    return row;
}

// A product's two further price figures: `other_price` is carried into its
// line, `price` stands in for a missing price and caps a higher one.
struct PriceRecord {
    double other_price = 0;
    double price = 0;
};

struct ProductLookups {
    const std::unordered_map<int64_t, PriceRecord>& records;
    const domain::PriceByType& prices;
    const domain::NamesById& names;
    const domain::TierByType& tiers;
    double fee_share = 0;   // broker fee plus sales tax, a fraction
};

// The value of one product of a plan; `figures` are the caller's, carried unchanged.
template <class Figures>
struct ProductLine {
    std::string name;   // empty when unknown
    Figures figures;
    int64_t type_id = 0;
    double units_a_day = 0;
    double isk_a_day = 0;   // after fees
    std::optional<double> volume;
    double price = 0;
    uint8_t tier = 2;
    double other_price = 0;
    bool operator==(const ProductLine&) const = default;
};

struct NoFigures {
    bool operator==(const NoFigures&) const = default;
};

// A line's units and ISK a day, after fees, at `units_an_hour`.
template <class Figures>
void set_line_rate(ProductLine<Figures>& line, double units_an_hour, double fee_share) {
    line.units_a_day = units_an_hour * 24;
    line.isk_a_day = line.price * line.units_a_day * (1 - fee_share);
}

// Nothing when no price above 0 is found.
std::optional<ProductLine<NoFigures>> value_product_line(core::DbConn& db, int64_t type_id, double units_an_hour,
                                                         const ProductLookups& lookups);

template <class Figures>
std::optional<ProductLine<Figures>> value_product_line(core::DbConn& db, int64_t type_id, double units_an_hour,
                                                       Figures figures, const ProductLookups& lookups) {
    auto line = value_product_line(db, type_id, units_an_hour, lookups);
    if (!line) return std::nullopt;
    return ProductLine<Figures>{std::move(line->name), std::move(figures), line->type_id, line->units_a_day,
                                line->isk_a_day, line->volume, line->price, line->tier, line->other_price};
}

}  // namespace vantrel::app
