/*
 * Checks three text-to-number parsers with tables in which nullopt means the text is refused. All
 * three take at most one sign and refuse empty text or a lone sign. They part on extremes:
 * parse_decimal_i64 refuses what doesn't fit 64 bits, parse_decimal_f64 refuses anything not
 * finite, and parse_decimal_f64_or_special passes infinities and NaN on to its caller.
 */
#include "base/ascii.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vantrel {
namespace {

TEST(Ascii, DecimalNumbersTakeOneSignAndDigitsWithinSixtyFourBits) {
    struct Case {
        std::string text;
        std::optional<int64_t> want;
    };
    // The negative limit has a magnitude one above INT64_MAX, so the sign has to count in the
    // range test. Length alone can't decide either, because leading zeros are allowed. Eighteen
    // digits reach at most 10^18 - 1, which always fits, while nineteen may not.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"+000000000000000000009223372036854775807", INT64_MAX},   // long, but in range
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"999999999999999999", 999999999999999999},                // the longest unchecked run
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"\xD9\xA3", std::nullopt},   // a digit of another script
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal_i64(c.text), c.want) << c.text;
}

TEST(Ascii, DecimalFractionsTakeOneSignAndAFiniteValue) {
    struct Case {
        std::string text;
        std::optional<double> want;
    };
    // "1e999" is well formed but beyond the largest double, about 1.8e308, so it is refused just
    // like the word "inf".
    const Case cases[] = {
        {"0", 0.0},
        {"4.25", 4.25},
        {"+4.25", 4.25},
        {"-4.25", -4.25},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"12", 12.0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal_f64(c.text), c.want) << c.text;
}

TEST(Ascii, TypedNumbersKeepTheSpecialValuesForTheRangeTest) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string_view text;
        std::optional<double> want;
    };
    // Overflow becomes an infinity with the sign of the text, and underflow such as 1e-400 becomes
    // zero, so neither counts as a syntax error. The words are matched in any of the letter cases
    // shown.
    const Case cases[] = {
        {"2.5", 2.5},       {"+2.5", 2.5},     {"-1e2", -100.0},  {"inf", inf},      {"-Infinity", -inf},
        {"+INF", inf},      {"1e400", inf},    {"-1e400", -inf},  {"1e-400", 0.0},   {"0x10", std::nullopt},
        {"1 0", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt},
        {"abc", std::nullopt}, {"2,5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal_f64_or_special(c.text), c.want) << c.text;
    // NaN is unequal even to itself, so these can't go in the table above and need isnan().
    for (std::string_view t : {"nan", "-NaN", "+nan"}) {
        auto got = parse_decimal_f64_or_special(t);
        ASSERT_TRUE(got) << t;
        EXPECT_TRUE(std::isnan(*got)) << t;
    }
}

}  // namespace
}  // namespace vantrel
