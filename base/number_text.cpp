#include "base/number_text.hpp"

#include <fmt/format.h>

#include <charconv>

namespace vantrel {

std::string group_digits(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string format_int_grouped(int64_t value) {
    const uint64_t mag = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string out = value < 0 ? "-" : "";
    out += group_digits(fmt::format("{}", mag));
    return out;
}

std::string plain_decimal_text(double value) {
    // Fixed notation without a precision is the shortest round trip; the widest
    // double (about 1.8e308) needs 309 digits and a sign.
    char buf[330];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc{}) return fmt::format("{}", value);
    return std::string(buf, end);
}

}  // namespace vantrel
