/*
 * Fixes the exact text that the formatting helpers give for numbers, dates, countdowns, quoted
 * names and scan lines. Most tests walk a table of inputs and wanted strings, with the input
 * printed on failure, and the tables lean on edges: ties, signs of zero, the ends of the 64-bit
 * range, NaN and infinity. Two tests differ: one samples a countdown over time, the other appends
 * to a shared list from several threads.
 */
#include "app/pagekit/format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Format, HtmlEscapeReplacesTheFiveMarkupCharacters) {
    struct Case { std::string in, want; };
    const Case cases[] = {
        {"<a href=\"x\">Tom's & co</a>", "&lt;a href=&quot;x&quot;&gt;Tom&#39;s &amp; co&lt;/a&gt;"},
        {"&lt;", "&amp;lt;"},   // an entity already there is escaped again
        {"", ""},
        {"Jita 4-4 · Caldari Navy", "Jita 4-4 · Caldari Navy"},
    };
    for (const auto& c : cases) EXPECT_EQ(html_escape(c.in), c.want) << c.in;
}

// The sign is settled after rounding, which is why -0.004 loses it and -0.01 keeps it. Since 1e20
// exceeds 64-bit integers, grouping has to work on the printed digits rather than on an integer.
TEST(Format, DecimalRoundsTheExactValueAndGroupsThousands) {
    struct Case { double v; unsigned n; std::string want; };
    const Case cases[] = {
        {1234.5, 2, "1,234.50"},
        {-1234567.891, 0, "-1,234,568"},
        {999.995, 2, "1,000.00"},   // the nearest double lies just above the tie
        {0.125, 2, "0.12"},         // an exact tie goes to the even digit
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.5, 0, "0"},
        {-0.004, 2, "0.00"},        // rounds to zero: no sign
        {-0.01, 2, "-0.01"},
        {-0.0, 2, "0.00"},
        {0, 0, "0"},
        {1000000, 0, "1,000,000"},
        {123, 1, "123.0"},
        {1e20, 0, "100,000,000,000,000,000,000"},
        {-9223372036854775808.0, 0, "-9,223,372,036,854,775,808"},
        {kNaN, 2, "n/a"},
        {kInf, 2, "∞"},
        {-kInf, 0, "-∞"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_decimal(c.v, c.n), c.want) << c.v << " with " << c.n;
}

// The size is 402 because 400 zeros follow the two characters of "1."; a short fixed buffer would
// cut them off.
TEST(Format, DecimalKeepsEveryAskedDigitOfALongFraction) {
    const std::string s = format_decimal(1.0, 400);
    EXPECT_EQ(s.size(), 402u);
    EXPECT_EQ(s.substr(0, 6), "1.0000");
    EXPECT_EQ(s.find_first_not_of("0", 2), std::string::npos);
}

// The unit is chosen from the unrounded value, so 999999.999 is still in thousands and prints as
// 1,000.00K, not 1.00M. Below 1000 there are no decimals, and 999.5 becomes 1,000 without a unit.
// T is the last unit, so larger amounts grow in digits instead.
TEST(Format, ShortAmountPicksItsTierBeforeRounding) {
    struct Case { double v; std::string want; };
    const Case cases[] = {
        {1.5e9, "1.50B"},     {1234.5, "1.23K"},   {-2500000, "-2.50M"}, {12.7, "13"},
        {999.5, "1,000"},     {999999.999, "1,000.00K"}, {1e12, "1.00T"}, {-1234.5, "-1.23K"},
        {0, "0"},             {-0.4, "0"},         {1e15, "1,000.00T"},  {-1e18, "-1,000,000.00T"},
        {kNaN, "n/a"},        {kInf, "∞"},         {-kInf, "-∞"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_short_amount(c.v), c.want) << c.v;
}

// The result has just enough digits to read back as the same double, and no exponent: 1e21 is
// written out, and the double next above 12 needs 17 digits.
TEST(Format, ShortestPlainDecimal) {
    struct Case { double v; std::string_view want; };
    for (Case c : {Case{0, "0"}, Case{2.5, "2.5"}, Case{10, "10"}, Case{0.1, "0.1"}, Case{1e21, "1000000000000000000000"},
                   Case{0.000001, "0.000001"}, Case{12.000000000000002, "12.000000000000002"}})
        EXPECT_EQ(shortest_plain_decimal(c.v), c.want) << c.v;
}

// Only exactly 1 is singular, so -1 takes the plural. The smallest int64_t has no positive
// counterpart in its type, so plain negation would overflow.
TEST(Format, CountsAndWholeNumbers) {
    struct Case { int64_t n; std::string count, grouped; };
    const Case cases[] = {
        {1, "1 pilot", "1"},
        {0, "0 pilots", "0"},
        {2, "2 pilots", "2"},
        {-1, "-1 pilots", "-1"},
        {999, "999 pilots", "999"},
        {1234, "1,234 pilots", "1,234"},
        {-1234567, "-1,234,567 pilots", "-1,234,567"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807 pilots", "9,223,372,036,854,775,807"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808 pilots", "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_count(c.n, "pilot"), c.count) << c.n;
        EXPECT_EQ(format_int_grouped(c.n), c.grouped) << c.n;
    }
}

// Times are floored to the second, not cut towards zero: -0.5 belongs to 23:59:59 of the day
// before the epoch. NaN counts as 0. Infinity is clamped separately, to the 64-bit limit of days
// for the date and of seconds for the datetime, so the two texts name different years.
TEST(Format, DatesAreUtcOnTheProlepticCalendar) {
    struct Case { double t; std::string date, datetime; };
    const Case cases[] = {
        {0, "1970-01-01", "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31", "1969-12-31T23:59:59Z"},
        {-0.5, "1969-12-31", "1969-12-31T23:59:59Z"},
        {-86400, "1969-12-31", "1969-12-31T00:00:00Z"},
        {1700000000.9, "2023-11-14", "2023-11-14T22:13:20Z"},
        {951782400, "2000-02-29", "2000-02-29T00:00:00Z"},
        {253402300799, "9999-12-31", "9999-12-31T23:59:59Z"},
        {253402300800, "10000-01-01", "10000-01-01T00:00:00Z"},
        {-62167219200, "0000-01-01", "0000-01-01T00:00:00Z"},
        {-62167219201, "-001-12-31", "-001-12-31T23:59:59Z"},
        {kNaN, "1970-01-01", "1970-01-01T00:00:00Z"},
        {kInf, "25252734927768524-07-27", "292277026596-12-04T15:30:07Z"},
        {-kInf, "-25252734927764585-06-07", "-292277022657-01-27T08:29:52Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_unix_date(c.t), c.date) << c.t;
        EXPECT_EQ(format_utc_datetime(c.t), c.datetime) << c.t;
    }
}

// Units are rounded down, except that less than a minute still reads 1m. Hours appear beside days
// only below ten days and only when not zero: 90000 seconds is 1d 1h, 89999 is 1d and 864000 is
// 10d.
TEST(Format, ExpiresInCountsDownInTheLargestUnit) {
    struct Case { double left; std::string want; };
    const Case cases[] = {
        {0.5, "expired"},   {0, "expired"},       {-5, "expired"},     {30, "1m"},
        {59.9, "1m"},       {60, "1m"},           {3599, "59m"},       {3600, "1h"},
        {86399, "23h"},     {86400, "1d"},        {89999, "1d"},       {90000, "1d 1h"},
        {863999, "9d 23h"}, {864000, "10d"},      {1e12, "11574074d"}, {kNaN, "expired"},
        {kInf, "106751991167300d"}, {-kInf, "expired"},
    };
    const double now = 1'700'000'000;
    for (const auto& c : cases) EXPECT_EQ(format_expires_in(now + c.left, now), c.want) << c.left;
    EXPECT_EQ(format_expires_in(kNaN, now), "expired");
}

// Until the moment it names, the text stays what it is now; a few milliseconds
// after, it is another: a kept page that shows it is neither wrong nor kept
// much shorter than it could be.
TEST(Format, ExpiresInTextHoldsUntilItsNextChange) {
    const double now = 1'700'000'000.25;
    const double lefts[] = {1, 1.5, 59.9, 60, 119.99, 120, 121, 3599, 3600, 3601.7, 7199, 86399,
                            86400, 89999, 90000, 90001, 863999, 864000, 864001, 950000.5, 1e7};
    for (const double left : lefts) {
        const double expiry = now + left;
        const std::string text = format_expires_in(expiry, now);
        // With 121 seconds left the text is 2m, and it holds until 120 are left, one second from
        // now.
        const double until = expires_in_text_holds_until(expiry, now);
        ASSERT_GE(until, now - 0.001) << left << ": a whole second left holds for no time at all";
        // The samples run from now to the limit, and the limit itself is skipped because the text
        // may already change there.
        for (int step = 0; step <= 64; ++step) {
            const double t = now + (until - now) * step / 64.0;
            if (t < until) EXPECT_EQ(format_expires_in(expiry, t), text) << left << " at +" << t - now;
        }
        // The limit may lie up to a millisecond before now, so the later of the two is the point
        // from which 2 ms must bring a new text.
        EXPECT_NE(format_expires_in(expiry, std::max(until, now) + 0.002), text) << left;
    }
    for (const double left : {0.5, 0.0, -5.0, kNaN}) {
        EXPECT_EQ(expires_in_text_holds_until(now + left, now), kInf) << left << ": expired stays expired";
        EXPECT_EQ(expires_in_text_holds_until(kNaN, now), kInf);
    }
}

TEST(Format, UnquoteULiteralUndoesEsiShipNameQuoting) {
    struct Case { std::string in, want; };
    // One bad escape returns the whole input untouched, quotes included. An unknown escape merely
    // loses its backslash, so \n becomes n. The wanted "\x04" "1" is split because the compiler
    // would otherwise read the 1 as part of the hex escape.
    const Case cases[] = {
        {R"(u'Caldari \x28Navy\x29')", "Caldari (Navy)"},
        {R"(u'bad \x4')", R"(u'bad \x4')"},          // too few hex digits: unchanged
        {"Caldari Navy", "Caldari Navy"},
        {"u''", "u''"},
        {R"(u"say \"hi\"")", "say \"hi\""},
        {R"(u'\u00e9t\u00e9')", "été"},
        {R"(u'\U0001F680')", "🚀"},
        {R"(u'\ud800')", R"(u'\ud800')"},            // a surrogate is no character
        {R"(u'\U00110000')", R"(u'\U00110000')"},    // beyond Unicode
        {R"(u'\xzz')", R"(u'\xzz')"},
        {R"(u'\x+41')", "\x04" "1"},                 // a leading plus counts as one of the digits
        {R"(u'a\nb')", "anb"},
        {R"(u'a\\b')", "a\\b"},
        {R"(u'ab\')", "ab"},                         // a backslash at the very end is dropped
        {"u'mixed\"", "u'mixed\""},
        {"U'Upper'", "U'Upper'"},
    };
    for (const auto& c : cases) EXPECT_EQ(unquote_u_literal(c.in), c.want) << c.in;
}

// The label goes out as given, so escaping it is up to the caller. An empty group still keeps the
// colon and the space.
TEST(Format, DscanGroupLineEscapesNamesButNotTheLabel) {
    EXPECT_EQ(dscan_group_line("Structures", {{"Alpha", 2}, {"Beta", 1}}), "Structures: 2x Alpha, 1x Beta");
    EXPECT_EQ(dscan_group_line("<b>Ships</b>", {{"<i>", 1}}), "<b>Ships</b>: 1x &lt;i&gt;");
    EXPECT_EQ(dscan_group_line("Drones", {}), "Drones: ");
}

TEST(Format, PushSharedNameKeepsEveryNameFromEveryThread) {
    SharedNames list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 100; ++i) push_shared_name(list, "pilot " + std::to_string(t));
        });
    // All threads must be joined before the size is read, since that read takes no lock. Any lost
    // append would leave fewer than 8 * 100 names.
    for (auto& t : threads) t.join();
    EXPECT_EQ(list.names.size(), 800u);
}

}  // namespace
}  // namespace vantrel::app
