#include "base/ascii.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vantrel {

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string_view ascii_trim(std::string_view s) {
    constexpr std::string_view ws = " \t\r\n\f\v";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::optional<int64_t> parse_decimal_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated on the negative side, which holds one value more than the
    // positive; eighteen digits never overflow, so only longer texts are checked.
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (text.size() <= 18) {
            v = v * 10 - (c - '0');
        } else if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, c - '0', &v)) {
            return std::nullopt;
        }
    }
    if (negative) return v;
    if (v == INT64_MIN) return std::nullopt;
    return -v;
}

namespace {

struct DecimalRead {
    double value = 0;
    bool out_of_range = false;
};

// The whole text as from_chars reads a decimal form, after one optional "+"
// (which from_chars refuses); nothing when any of it is not that form.
std::optional<DecimalRead> read_decimal(std::string_view& text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    DecimalRead r;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), r.value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) r.out_of_range = true;
    else if (ec != std::errc()) return std::nullopt;
    return r;
}

}  // namespace

std::optional<double> parse_decimal_f64(std::string_view text) {
    auto r = read_decimal(text);
    if (!r || r->out_of_range || !std::isfinite(r->value)) return std::nullopt;
    return r->value;
}

std::optional<double> parse_decimal_f64_or_special(std::string_view text) {
    auto r = read_decimal(text);
    if (!r) return std::nullopt;
    // The whole text is a decimal form, so strtod reads it the same way and gives
    // the infinity or the 0 it lies beyond.
    if (r->out_of_range) return std::strtod(std::string(text).c_str(), nullptr);
    return r->value;
}

}  // namespace vantrel
