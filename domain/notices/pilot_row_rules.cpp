/*
 * Turns a security value and a queue's minutes into the short text of a pilot's row.
 * queue_cell_text settles the paused and empty cases first and hands the rest to queue_left_text,
 * which also copes with minutes that no 64-bit integer can hold.
 */
#include "domain/notices/pilot_row_rules.hpp"

#include "domain/planetary/customs_tax.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel::domain {

std::string_view security_word(double security) {
    switch (security_class(security)) {
        case SecurityClass::High: return "hi";
        case SecurityClass::Low: return "lo";
        case SecurityClass::Null: break;
    }
    return "null";
}

std::string security_text(double security) { return fmt::format("{:.1f}", shown_security(security)); }

std::string queue_left_text(double minutes) {
    int64_t m = 0;
    // A value that is not a number fails both range tests and the isnan check below, so m stays 0
    // and the text is "0m".
    const double whole = std::floor(minutes);
    // 2^63 is the first double past the range; every double below it converts.
    if (whole >= 9223372036854775808.0) {
        m = std::numeric_limits<int64_t>::max();
    } else if (whole >= -9223372036854775808.0) {
        m = static_cast<int64_t>(whole);
    } else if (!std::isnan(whole)) {
        m = std::numeric_limits<int64_t>::min();
    }
    if (m < 60) return fmt::format("{}m", m);
    if (m < 1440) return fmt::format("{}h {:02}m", m / 60, m % 60);
    // 1500 minutes give 1 day with 60 minutes over, so "1d 01h"; spare minutes are dropped.
    return fmt::format("{}d {:02}h", m / 1440, (m % 1440) / 60);
}

std::string queue_cell_text(bool paused, double minutes) {
    if (paused) return "Paused";
    if (minutes <= 0) return "Empty";
    return queue_left_text(minutes);
}

}  // namespace vantrel::domain
