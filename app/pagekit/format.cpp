/*
 * Turns numbers, times and plain text into the strings a page shows. Amounts go through
 * format_decimal, which settles rounding, sign and grouping in one place. Times arrive as seconds
 * in a double, are saturated to 64-bit integers and split into days and seconds rounding
 * downwards, so moments before 1970 land on the right day. format_expires_in and
 * expires_in_text_holds_until rest on the same thresholds and must be changed together.
 */
#include "app/pagekit/format.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <limits>
#include <optional>

namespace vantrel::app {
namespace {

// What `as i64` does with a double: saturate at the ends, NaN gives 0.
int64_t saturating_i64(double v) {
    // NaN has to go first: both comparisons below are false for it, and the cast would then be
    // undefined.
    if (std::isnan(v)) return 0;
    // 2^63 is exact as a double while the largest int64_t is not, hence >= at this end and < at
    // the other, where -2^63 itself still fits.
    if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

struct Civil {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Howard Hinnant's civil-from-days, in 128-bit arithmetic so a saturated day
// number cannot overflow.
Civil civil_from_days(int64_t days) {
    // Shifts to days counted from 1 March of year 0, so a leap day falls at the end of its year.
    // Day 0 becomes 719468: era 4, day 135080 of it, year 369 of the era, day 306 of that March
    // year, which is 1 January.
    __int128 z = static_cast<__int128>(days) + 719468;
    __int128 era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<int64_t>(z - era * 146097);
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    __int128 y = static_cast<__int128>(yoe) + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March year before, so for day 0 the 1969 found above
    // becomes 1970.
    if (m <= 2) y += 1;
    return {static_cast<int64_t>(y), m, d};
}

std::string date_text(int64_t days) {
    Civil c = civil_from_days(days);
    return fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day);
}

// Division truncates towards zero, so one is taken off when there is a remainder and the signs
// differ: -1 over 86400 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// A hexadecimal number as ESI's escapes write it: an optional "+", then hex digits only.
std::optional<uint32_t> parse_hex_escape(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    // 64 bits hold the eight digits of the longest escape, so the range test after the loop sees
    // the true value.
    uint64_t v = 0;
    for (char ch : s) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return std::nullopt;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    // Surrogate halves and numbers past the last code point are not characters and have no UTF-8
    // form.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    return static_cast<uint32_t>(v);
}

}  // namespace

// Every & is replaced, so text that is already escaped gets escaped again: "&lt;" becomes
// "&amp;lt;". Apply it once, where the text enters the markup.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(ch);
        }
    }
    return out;
}

std::string format_decimal(double value, unsigned decimals) {
    if (std::isnan(value)) return "n/a";
    if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
    if (decimals > 65535) decimals = 65535;
    const double a = std::fabs(value);
    const int prec = static_cast<int>(decimals);
    // The exact binary value, exact ties to even: to_chars gives printf's "%.*f"
    // text, which the rare value too long for the buffer still gets from printf.
    char buf[400];
    std::string fixed;
    std::string_view text;
    if (auto [end, ec] = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, prec); ec == std::errc{}) {
        text = std::string_view(buf, static_cast<size_t>(end - buf));
    } else {
        int len = std::snprintf(nullptr, 0, "%.*f", prec, a);
        fixed.assign(static_cast<size_t>(len) + 1, '\0');
        std::snprintf(fixed.data(), fixed.size(), "%.*f", prec, a);
        fixed.resize(static_cast<size_t>(len));
        text = fixed;
    }

    auto dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string out;
    // The sign is judged on the rounded digits: -0.004 with two decimals leaves only zeros and
    // prints "0.00", while -0.006 prints "-0.01".
    if (std::signbit(value) && text.find_first_of("123456789") != std::string_view::npos) out.push_back('-');
    out += group_digits(whole);
    if (decimals > 0) {
        out.push_back('.');
        if (dot != std::string_view::npos) out += text.substr(dot + 1);
    }
    return out;
}

std::string shortest_plain_decimal(double value) {
    std::array<char, 400> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (ec != std::errc{}) return fmt::format("{}", value);
    return std::string(buf.data(), end);
}

std::string format_short_amount(double value) {
    if (!std::isfinite(value)) return format_decimal(value, 0);
    const double a = std::fabs(value);
    // The magnitude picks the unit and the signed value is divided: -2500 gives "-2.50K", 1234567
    // gives "1.23M".
    if (a >= 1e12) return format_decimal(value / 1e12, 2) + "T";
    if (a >= 1e9) return format_decimal(value / 1e9, 2) + "B";
    if (a >= 1e6) return format_decimal(value / 1e6, 2) + "M";
    if (a >= 1e3) return format_decimal(value / 1e3, 2) + "K";
    return format_decimal(value, 0);
}

std::string format_count(int64_t count, std::string_view noun) {
    // Grouped from the integer itself: the same text as the fixed-point form of
    // every count a page shows, and exact beyond 2^53 where a double is not.
    std::string out = format_int_grouped(count);
    out.push_back(' ');
    out += noun;
    if (count != 1) out.push_back('s');
    return out;
}

std::string format_unix_date(double t) {
    double day = std::trunc(t / 86400.0);
    // t = -1 truncates to day 0 and must move back to 1969-12-31; exactly -86400 leaves no
    // remainder and stays at day -1.
    if (std::fmod(t, 86400.0) < 0) day -= 1;
    return date_text(saturating_i64(day));
}

std::string format_utc_datetime(double t) {
    int64_t secs = saturating_i64(std::floor(t));
    int64_t day = floor_div(secs, 86400);
    // The remainder directly: day * 86400 leaves 64 bits for the earliest days.
    int64_t sod = secs % 86400;
    // For t = -1 the remainder -1 becomes 86399, which is 23:59:59 of the day floor_div gave.
    if (sod < 0) sod += 86400;
    return fmt::format("{}T{:02}:{:02}:{:02}Z", date_text(day), sod / 3600, (sod / 60) % 60, sod % 60);
}

std::string format_expires_in(double expiry, double now) {
    int64_t s = saturating_i64(std::floor(expiry - now));
    if (s < 1) return "expired";
    // 45 seconds would divide to 0 minutes, so less than a minute still reads "1m".
    if (s < 3600) return fmt::format("{}m", std::max<int64_t>(s / 60, 1));
    if (s < 86400) return fmt::format("{}h", s / 3600);
    // Hours are shown only below ten days: 100000 seconds give "1d 3h".
    if (s < 864000) {
        int64_t d = s / 86400, h = (s % 86400) / 3600;
        if (h == 0) return fmt::format("{}d", d);
        return fmt::format("{}d {}h", d, h);
    }
    return fmt::format("{}d", s / 86400);
}

double expires_in_text_holds_until(double expiry, double now) {
    const int64_t s = saturating_i64(std::floor(expiry - now));
    if (s < 1) return std::numeric_limits<double>::infinity();   // "expired" for good
    // The least whole count of seconds left that still gives the same text: the
    // text changes once fewer are left, after expiry - lowest.
    int64_t lowest = 1;
    // 7500 seconds left read "2h"; lowest is 7200, so the text holds for about 300 seconds more.
    // Below 120 the text is "1m" down to the last second, so lowest stays 1.
    if (s >= 864000) lowest = s / 86400 * 86400;
    else if (s >= 3600) lowest = s / 3600 * 3600;
    else if (s >= 120) lowest = s / 60 * 60;
    return expiry - static_cast<double>(lowest) - 0.001;   // a millisecond early, against rounding
}

std::string unquote_u_literal(std::string_view text) {
    if (text.size() < 4 || text[0] != 'u') return std::string(text);
    const char q = text[1];
    if ((q != '\'' && q != '"') || text.back() != q) return std::string(text);
    std::string_view inside = text.substr(2, text.size() - 3);
    std::string out;
    out.reserve(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
        char ch = inside[i];
        if (ch != '\\') {
            out.push_back(ch);
            continue;
        }
        if (i + 1 >= inside.size()) break;   // a backslash at the very end is dropped
        char kind = inside[i + 1];
        size_t width = kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
        // Any other escaped character stands for itself, which covers an escaped quote or
        // backslash.
        if (width == 0) {
            out.push_back(kind);
            ++i;
            continue;
        }
        // A cut-off or unreadable escape gives up the whole conversion: the original text returns
        // with its quotes, not the part decoded so far.
        if (i + 2 + width > inside.size()) return std::string(text);
        auto cp = parse_hex_escape(inside.substr(i + 2, width));
        if (!cp) return std::string(text);
        append_utf8(out, *cp);
        // The loop's own ++i adds the last byte: \x41 is four bytes long, so i moves by 3 here.
        i += 1 + width;
    }
    return out;
}

std::string dscan_group_line(std::string_view label, const std::vector<DscanItem>& items) {
    std::string out(label);
    out += ": ";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += fmt::format("{}x {}", items[i].count, html_escape(items[i].name));
    }
    return out;
}

void push_shared_name(SharedNames& list, std::string_view text) {
    // The copy is made before the lock is taken, so this allocation does not hold up other
    // threads.
    std::string copy(text);
    std::lock_guard g(list.lock);
    list.names.push_back(std::move(copy));
}

}  // namespace vantrel::app
