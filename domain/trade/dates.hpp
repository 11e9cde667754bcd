// The program's only conversions between date texts and Unix time, all in UTC:
// "YYYY-MM-DD" dates, ESI's "YYYY-MM-DDTHH:MM:SSZ" instants, stepping a date by
// days and today's date. Lenient by design: the shape of a text is checked, the
// ranges of its parts are not. Market rules, the character summary and pages call them.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain {

// Unix seconds at 00:00:00 UTC of year-month-day. An out-of-range month or day
// carries into the neighbouring days (30 February 2024 is 1 March 2024); nothing
// when the text is not three signed decimal numbers joined by "-", or when the
// date lies beyond what 64-bit seconds can hold.
std::optional<int64_t> parse_ymd_date(std::string_view text);

// Unix seconds with the fraction of a second. The time follows a "T" (or the
// first blank); any trailing "Z" and any offset are dropped, the time is always
// taken as UTC; seconds may be missing or carry a fraction.
std::optional<double> parse_esi_datetime(std::string_view text);

// The date `days` days before `date` (negative days move forward); the text
// unchanged when it is no date or the result would not fit.
std::string date_minus_days(std::string_view date, int32_t days);

// Unix seconds at 00:00:00 UTC of a proleptic Gregorian date, with no calendar
// checks (day 30 of February runs on into March); nothing when it would not fit.
std::optional<int64_t> civil_seconds(int64_t year, int64_t month, int64_t day);

// "YYYY-MM-DD" (the year at least four digits) of the day that holds `seconds`.
std::string date_text(int64_t seconds);

// ESI's "YYYY-MM-DDTHH:MM:SSZ" of the whole seconds of `seconds` (a clock
// before 1970 reads as 0), so that ESI's own times compare with it as bytes.
std::string esi_instant_text(double seconds);

// The UTC date of `now`; 1970-01-01 for a clock that reads earlier.
std::string today_utc_date(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace vantrel::domain
