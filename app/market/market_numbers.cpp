/*
 * Picks an amount's unit by its size without the sign, and leaves grouping, clipboard text and
 * escaping to shared helpers.
 */
#include "app/market/market_numbers.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace vantrel::app {

std::string format_isk_short(double amount) {
    const double a = std::fabs(amount);
    if (a >= 1e9) return fmt::format("{:.2f}B", amount / 1e9);
    if (a >= 1e6) return fmt::format("{:.2f}M", amount / 1e6);
    // -12,345 passes this test by its size and prints "-12.3k".
    if (a >= 1e4) return fmt::format("{:.1f}k", amount / 1e3);
    return format_decimal(amount, 2);
}

std::string render_copy_price_button(double price) {
    // Label and copied text differ: 1234.5 shows grouped but copies as "1234.50".
    return fmt::format(R"(<button type="button" class="mini" data-copy="{}" title="Copy the price">{}</button>)",
                       html_escape(format_copy_number(price)), html_escape(format_decimal(price, 2)));
}

}  // namespace vantrel::app
