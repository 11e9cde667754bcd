/*
 * Prepares order ranges, search input and chart averages for display or lookup, each function
 * working on its arguments alone.
 */
#include "domain/trade/browser_texts.hpp"

#include "base/ascii.hpp"

namespace vantrel::domain {

std::string format_order_range(std::string_view range) {
    if (range == "1") return "1 jump";
    if (range == "region") return "Region";
    if (range == "station") return "Station";
    if (range == "solarsystem") return "System";
    // Any other number gets the plural, so "5" becomes "5 jumps"; unknown words pass unchanged.
    if (parse_decimal_i64(range)) return std::string(range) + " jumps";
    return std::string(range);
}

std::optional<std::string> min_search_text(std::string_view text) {
    text = ascii_trim(text);
    size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;   // continuation bytes belong to the character before
    // Counts characters, not bytes: "éa" has 3 bytes but 2 characters and gives nothing.
    if (chars <= 2) return std::nullopt;
    return std::string(text);
}

std::vector<std::optional<double>> moving_average(const std::vector<double>& values, size_t n) {
    std::vector<std::optional<double>> out(values.size());
    if (n == 0) return out;
    double sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        sum += values[i];
        // Keeps the sum to the last `n` values: 1, 2, 3 with n = 2 gives nothing, 1.5, 2.5.
        if (i >= n) sum -= values[i - n];
        if (i + 1 >= n) out[i] = sum / double(n);
    }
    return out;
}

}  // namespace vantrel::domain
