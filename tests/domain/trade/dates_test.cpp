#include "domain/trade/dates.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <optional>
#include <string>

namespace vantrel::domain {
namespace {

TEST(Dates, CalendarDatesChecksTheShapeAndCarriesTheRanges) {
    struct Case {
        std::string text;
        std::optional<int64_t> want;
    };
    const Case cases[] = {
        {"2024-05-06", 1714953600},
        {"1970-01-01", 0},
        {"1969-12-31", -86400},
        {"2000-02-29", 951782400},
        {"2024-02-30", 1709251200},          // carried into 1 March 2024
        {"2024-03-01", 1709251200},
        {"2024-13-01", 1735689600},          // month 13 is January of the next year
        {"2024-5-6", 1714953600},            // no width rules
        {"+2024-+05-+06", 1714953600},
        {"0000-03-01", -62162035200},
        {"2024-05-00", 1714435200},
        {"2024-05--1", 1714348800},          // a negative day counts back
        {"2024-05-06 ", std::nullopt},       // no trimming
        {" 2024-05-06", std::nullopt},
        {"2024/05/06", std::nullopt},
        {"2024-05", std::nullopt},
        {"2024--06", std::nullopt},
        {"-2024-05-06", std::nullopt},       // the sign is taken as the first separator
        {"2024-05-06-07", std::nullopt},
        {"2024-+-06", std::nullopt},
        {"2024-05-6x", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999-01-01", std::nullopt},   // beyond 64 bits as text
        // Valid texts whose seconds would leave 64 bits: no value, never a wrapped one.
        {"292277026596-12-04", 9223372036854720000},
        {"292277026596-12-05", std::nullopt},
        {"300000000000-01-01", std::nullopt},
        {"2024-100000000000000000-01", std::nullopt},
        {"2024-01-9223372036854775807", std::nullopt},
        {"2024-01--9223372036854775808", std::nullopt},
        {"9223372036854775807-01-01", std::nullopt},
        {"-9223372036854775808-01", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_ymd_date(c.text), c.want) << c.text;
}

TEST(Dates, EsiInstantsAreReadAsUtcWhateverTheirOffset) {
    struct Case {
        std::string text;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"2024-05-06T12:34:56Z", 1714998896},
        {"2024-05-06 12:34:56", 1714998896},
        {"2024-05-06T12:34:56", 1714998896},
        {"  2024-05-06T12:34:56Z\n", 1714998896},
        {"\xE3\x80\x80" "2024-05-06T12:34:56Z" "\xC2\xA0", 1714998896},   // Unicode white space
        {"2024-05-06T12:34:56+02:00", 1714998896},
        {"2024-05-06T12:34:56-05:00", 1714998896},
        {"2024-05-06T12:34:56ZZ", 1714998896},
        {"2024-05-06T12:34:56.5Z", 1714998896.5},
        {"2024-05-06T12:34", 1714998840},
        {"2024-05-06T12:34:56:99", 1714998896},   // fields after the seconds are ignored
        {"2024-5-6T1:2:3", 1714957323},
        {"2024-05-06T25:61:-1", 1714953600 + 25 * 3600 + 61 * 60 - 1},
        {"2024-05-06T12:34:5e1Z", 1714998890},
        {"2024-02-30T00:00:00Z", 1709251200},   // carried, as in a date alone
        {"0000-01-01T00:00:01Z", -62167219199},
        {"2024-05-06T12:34:5xZ", std::nullopt},
        {"2024-05-06T12:34:56.5-05:00", std::nullopt},   // the offset is cut only after eight characters
        {"2024-05-06T12", std::nullopt},
        {"2024-05-06", std::nullopt},
        {"2024-05-06T", std::nullopt},
        {"2024-05-06T12:34:", std::nullopt},
        {"2024-05-06T:34:56", std::nullopt},
        {"2024-05-06T12:xx:56", std::nullopt},
        {"2024-05-06T12:34:inf", std::nullopt},
        {"2024-05-06T12:34:nan", std::nullopt},
        {"2024/05/06T12:34:56", std::nullopt},
        {"", std::nullopt},
        // Hours far beyond 64-bit seconds still give a value, in floating point.
        {"2024-05-06T9223372036854775807:00", 1714953600.0 + 9223372036854775807.0 * 3600.0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_esi_datetime(c.text), c.want) << c.text;
}

TEST(Dates, SteppingADateByDays) {
    struct Case {
        std::string date;
        int32_t days;
        std::string want;
    };
    const Case cases[] = {
        {"2024-03-01", 1, "2024-02-29"},
        {"2024-01-01", -366, "2025-01-01"},
        {"2024-01-01", 0, "2024-01-01"},
        {"2024-02-30", 0, "2024-03-01"},          // the written form is the carried date
        {"24-1-1", 0, "0024-01-01"},              // at least four digits of year
        {"1970-01-01", 1, "1969-12-31"},
        {"2024-05-06", INT32_MAX, "-5877587-10-27"},   // no calendar limit but 64 bits
        {"soon", 3, "soon"},
        {"2024-05-06 ", 1, "2024-05-06 "},
        {"292277026596-12-04", -1, "292277026596-12-04"},   // the next day leaves 64 bits: unchanged
        {"292277026596-12-04", 1, "292277026596-12-03"},
    };
    for (const auto& c : cases) EXPECT_EQ(date_minus_days(c.date, c.days), c.want) << c.date << " " << c.days;
}

TEST(Dates, TodayIsTheUtcDateOfTheClock) {
    using std::chrono::seconds;
    using std::chrono::system_clock;
    struct Case {
        system_clock::time_point now;
        std::string want;
    };
    const Case cases[] = {
        {system_clock::time_point(seconds(1714998896)), "2024-05-06"},
        {system_clock::time_point(seconds(1714953599)), "2024-05-05"},
        {system_clock::time_point(seconds(0)), "1970-01-01"},
        {system_clock::time_point(seconds(-86400 * 400)), "1970-01-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(today_utc_date(c.now), c.want) << c.want;
}

TEST(Dates, InstantsAreWrittenAsEsiWritesThem) {
    struct Case {
        double seconds;
        std::string want;
    };
    const Case cases[] = {
        {1798203900.75, "2026-12-25T13:05:00Z"},   // the fraction is dropped
        {951782400, "2000-02-29T00:00:00Z"},       // a leap day of a century year
        {4107542399, "2100-02-28T23:59:59Z"},      // 2100 is no leap year
        {0, "1970-01-01T00:00:00Z"},
        {-5, "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(esi_instant_text(c.seconds), c.want) << c.seconds;
        if (c.seconds >= 0) EXPECT_EQ(parse_esi_datetime(c.want), std::floor(c.seconds)) << c.want;
    }
}

}  // namespace
}  // namespace vantrel::domain
