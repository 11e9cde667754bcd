/*
 * Turns date texts into Unix seconds and back by plain integer arithmetic, all in UTC. Reading
 * runs from text to numbers to civil_seconds, which alone counts the days, and a step that cannot
 * deliver hands an empty optional up the chain. Writing runs through date_text, the same count in
 * reverse. Stamps try the fixed shape first and fall back to the general reading, so both must
 * agree wherever both accept a text. No function keeps state, so they can be called in any order.
 */
#include "domain/trade/dates.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel::domain {
namespace {

// The checked steps of the calendar sums: a year or a month of 18 digits is a
// valid text, and its seconds must come out as no value rather than wrap.
bool mul(int64_t a, int64_t b, int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add(int64_t a, int64_t b, int64_t& out) { return !__builtin_add_overflow(a, b, &out); }
bool sub(int64_t a, int64_t b, int64_t& out) { return !__builtin_sub_overflow(a, b, &out); }

// Division rounding toward negative infinity; b > 0.
int64_t floor_div(int64_t a, int64_t b) {
    // C++ division cuts toward zero, one too high for a negative inexact quotient. Second -1 over
    // 86400 gives 0 there but -1 here, which puts it in 31 December 1969.
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number with an optional sign, fraction and exponent; finite.
std::optional<double> parse_seconds(std::string_view text) {
    // Whole seconds, ESI's own form, are exact as an integer and far cheaper to read.
    if (text.size() <= 15 && std::all_of(text.begin(), text.end(), is_digit))
        if (auto whole = parse_decimal_i64(text)) return static_cast<double>(*whole);
    // std::from_chars takes no leading plus, so it is removed here; without the second test "+-5"
    // would then read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    // Letting through only these characters keeps out "inf" and "nan", which std::from_chars would
    // accept.
    bool digit = false;
    for (char c : text) {
        if (is_digit(c)) digit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return std::nullopt;
    }
    if (!digit) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "1.5.2" stops after 1.5 and is refused, and 1e999 fails as
    // out of range.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// ESI's own form "YYYY-MM-DDTHH:MM:SSZ", nearly every stamp the program reads,
// without the splitting and trimming the general form needs. The value is the
// general reading's, to the bit.
std::optional<double> esi_fixed_form(std::string_view t) {
    static constexpr std::string_view kShape = "0000-00-00T00:00:00Z";   // 0: a digit
    if (t.size() != kShape.size()) return std::nullopt;
    for (size_t i = 0; i < kShape.size(); ++i)
        if (kShape[i] == '0' ? !is_digit(t[i]) : t[i] != kShape[i]) return std::nullopt;
    auto num = [&](size_t at, size_t width) {
        int64_t v = 0;
        for (size_t i = at; i < at + width; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    // The shape admits month 13 or day 99; civil_seconds carries them over just as it does for the
    // general form.
    auto date = civil_seconds(num(0, 4), num(5, 2), num(8, 2));
    if (!date) return std::nullopt;
    return static_cast<double>(*date) + static_cast<double>(num(11, 2)) * 3600.0 +
           static_cast<double>(num(14, 2)) * 60.0 + static_cast<double>(num(17, 2));
}

}  // namespace

// Counts years from March, so that a leap day is the last day of its year and shifts no month
// start. For 1 March 2024: era 5, yoe 24, doy 0, doe 8766, days 730485 + 8766 - 719468 = 19783,
// seconds 1709251200. 30 February 2024 takes yoe 23 and doy 366 and reaches the same doe.
std::optional<int64_t> civil_seconds(int64_t year, int64_t month, int64_t day) {
    int64_t y = year;
    if (month <= 2 && !sub(y, 1, y)) return std::nullopt;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - 400 * era;   // 0..399
    // Months since March: March is 0, January 10, February 11. Month 13 also gives 10, but without
    // the year stepped back, so it lands on the next January.
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    int64_t doy = 0, doe = 0, days = 0, secs = 0;
    if (!mul(153, mp, doy) || !add(doy, 2, doy)) return std::nullopt;
    // With the 2 added, 153 * mp / 5 yields the days before each month: 0, 31, 61, 92 and so on.
    doy = floor_div(doy, 5);
    if (!add(doy, day, doy) || !sub(doy, 1, doy)) return std::nullopt;
    if (!add(365 * yoe + yoe / 4 - yoe / 100, doy, doe)) return std::nullopt;
    // 400 Gregorian years hold 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970.
    if (!mul(146097, era, days) || !add(days, doe, days) || !sub(days, 719468, days)) return std::nullopt;
    if (!mul(86400, days, secs)) return std::nullopt;
    return secs;
}

std::string date_text(int64_t seconds) {
    const int64_t z = floor_div(seconds, 86400) + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - 146097 * era;
    // Taking out the leap days first lets 365 divide cleanly. On the era's last day, 146096, it
    // gives 145999 / 365 = 399; without the last term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula of civil_seconds: doy 31 gives 157 / 153 = 1, April, and the next
    // line makes it day 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + 400 * era + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::optional<int64_t> parse_ymd_date(std::string_view text) {
    const size_t first = text.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto year = parse_decimal_i64(text.substr(0, first));
    auto month = parse_decimal_i64(text.substr(first + 1, second - first - 1));
    auto day = parse_decimal_i64(text.substr(second + 1));
    if (!year || !month || !day) return std::nullopt;
    return civil_seconds(*year, *month, *day);
}

std::optional<double> parse_esi_datetime(std::string_view text) {
    if (auto fixed = esi_fixed_form(text)) return fixed;
    text = trim_white_space(text);
    // The blank counts only when there is no "T" at all.
    size_t sep = text.find('T');
    if (sep == std::string_view::npos) sep = text.find(' ');
    if (sep == std::string_view::npos) return std::nullopt;
    auto date = parse_ymd_date(text.substr(0, sep));
    if (!date) return std::nullopt;

    std::string_view time = text.substr(sep + 1);
    while (!time.empty() && time.back() == 'Z') time.remove_suffix(1);
    if (size_t plus = time.find('+'); plus != std::string_view::npos) time = time.substr(0, plus);
    else if (time.size() > 8 && time[8] == '-') time = time.substr(0, 8);

    const size_t c1 = time.find(':');
    if (c1 == std::string_view::npos) return std::nullopt;
    auto hour = parse_decimal_i64(time.substr(0, c1));
    std::string_view rest = time.substr(c1 + 1);
    // Without a second colon rest.substr(0, npos) is the whole rest, so "12:30" reads with 0
    // seconds.
    const size_t c2 = rest.find(':');
    auto minute = parse_decimal_i64(rest.substr(0, c2));
    std::optional<double> seconds = 0.0;
    if (c2 != std::string_view::npos) {
        std::string_view field = rest.substr(c2 + 1);
        // Anything from a third colon on is ignored: "12:30:05:99" has 5 seconds.
        field = field.substr(0, field.find(':'));
        seconds = parse_seconds(field);
    }
    if (!hour || !minute || !seconds) return std::nullopt;
    // In floating point: hours of 18 digits are a valid text, and must not wrap.
    return static_cast<double>(*date) + static_cast<double>(*hour) * 3600.0 + static_cast<double>(*minute) * 60.0 +
           *seconds;
}

std::string date_minus_days(std::string_view date, int32_t days) {
    auto value = parse_ymd_date(date);
    int64_t moved = 0;
    // The days are widened before multiplying, since 32 bits overflow past 24855 days. A date that
    // does parse comes back normalised: "2024-02-30" less 0 days is "2024-03-01".
    if (!value || !sub(*value, static_cast<int64_t>(days) * 86400, moved)) return std::string(date);
    return date_text(moved);
}

std::string esi_instant_text(double seconds) {
    // Past the year 9999 the text stops comparing with ESI's by bytes anyway;
    // the cap only keeps the conversion defined.
    constexpr double kLast = 253'402'300'799.0;
    // NaN fails the comparison and becomes 0, so the cast only sees values it can hold.
    const int64_t whole = seconds > 0 ? static_cast<int64_t>(std::floor(std::min(seconds, kLast))) : 0;
    const int64_t of_day = whole % 86400;
    return fmt::format("{}T{:02}:{:02}:{:02}Z", date_text(whole), of_day / 3600, of_day / 60 % 60, of_day % 60);
}

std::string today_utc_date(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return date_text(seconds < 0 ? 0 : static_cast<int64_t>(seconds));
}

}  // namespace vantrel::domain
