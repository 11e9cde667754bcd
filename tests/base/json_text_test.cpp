/*
 * Fixes the exact text the JSON writer produces, from single numbers and strings up to nested
 * layouts. json_double_text and json_quote write one scalar, json_compact writes a value without
 * spaces, and json_text takes options for indenting and key sorting. Expected results are compared
 * as whole strings, so any change in spacing, escapes or number form shows up here.
 */
#include "base/json_text.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vantrel::core {
namespace {

namespace json = boost::json;

TEST(JsonText, WritesDoublesInShortestRoundTripForm) {
    struct Case { double in; std::string want; };
    const double inf = std::numeric_limits<double>::infinity();
    // Whole doubles keep ".0", so they still look like doubles in the text. Plain notation covers
    // 0.0001 up to below 1e16, and outside that range an exponent of at least two digits is used.
    // JSON has no NaN or infinity, so those become null.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {100.0, "100.0"},
        {-42.0, "-42.0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123.456, "123.456"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e-7, "1e-07"},
        {1.25e-7, "1.25e-07"},
        {1234567890123456.0, "1234567890123456.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e17, "1.5e+17"},
        {1e100, "1e+100"},
        {-2.5e-300, "-2.5e-300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {1700000000.123, "1700000000.123"},
        {std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_double_text(c.in), c.want) << "for " << c.want;
        EXPECT_EQ(json_compact(json::value(c.in)), c.want) << "as a value, for " << c.want;
    }
}

TEST(JsonText, DoublesReadBackToTheSameNumber) {
    // These are hard to round-trip: 1e16 + 2 is the very next double after 1e16, and 4.9e-324 is
    // the smallest above zero.
    const double samples[] = {0.1, 2.0 / 3.0, 1e-7, 6.02214076e23, 4.9e-324, 123456789.98765432, 1e16 + 2, -7.75e-5};
    for (double d : samples) {
        std::string text = json_double_text(d);
        double back = 0;
        auto res = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(res.ec, std::errc{}) << text;
        // Parsing must use up the whole text, or trailing characters would go unnoticed.
        EXPECT_EQ(res.ptr, text.data() + text.size()) << text;
        EXPECT_EQ(back, d) << text;
    }
}

TEST(JsonText, WritesScalarsAndEscapesStrings) {
    struct Case { json::value in; std::string want; };
    // The lowest int64_t is written as a subtraction because 9223372036854775808 alone doesn't fit
    // the type. In "\be\ff" the escapes are \b and \f, each followed by a plain letter. Slashes,
    // 0x7f and non-ASCII text pass through unescaped.
    const Case cases[] = {
        {nullptr, "null"},
        {true, "true"},
        {false, "false"},
        {std::int64_t{0}, "0"},
        {std::int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
        {std::uint64_t{18446744073709551615u}, "18446744073709551615"},
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\""},
        {json::string(std::string_view("\x00\x01\x1f", 3)), "\"\\u0000\\u0001\\u001f\""},
        {"\x1b[0m", "\"\\u001b[0m\""},
        {"slash / stays", "\"slash / stays\""},
        {"\x7f", "\"\x7f\""},
        {"Jita 4-4 · Caldari Navy ✓ </script>", "\"Jita 4-4 · Caldari Navy ✓ </script>\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_compact(c.in), c.want) << "for " << c.want;
    EXPECT_EQ(json_quote("tab\there"), "\"tab\\there\"");
}

TEST(JsonText, LaysOutCompactAndPrettyForms) {
    struct Case { std::string name; json::value in; JsonTextOptions opts; std::string want; };
    // Pretty output indents by two spaces and ends without a newline. Empty objects and arrays
    // stay closed on one line at any depth. Members keep the order they were parsed in, so "b"
    // comes before "a" in the compact case.
    const Case cases[] = {
        {"empty object", json::object{}, {}, "{}"},
        {"empty object pretty", json::object{}, {.pretty = true}, "{}"},
        {"empty array pretty", json::array{}, {.pretty = true}, "[]"},
        {"compact", json::parse(R"({"b":[1,2.5,"x"],"a":{"c":null}})"), {},
         R"({"b":[1,2.5,"x"],"a":{"c":null}})"},
        {"pretty", json::parse(R"({"a":1,"b":[1]})"), {.pretty = true},
         "{\n  \"a\": 1,\n  \"b\": [\n    1\n  ]\n}"},
        {"pretty nested empties", json::parse(R"({"list":[],"map":{},"deep":[{"k":[{}]}]})"), {.pretty = true},
         "{\n"
         "  \"list\": [],\n"
         "  \"map\": {},\n"
         "  \"deep\": [\n"
         "    {\n"
         "      \"k\": [\n"
         "        {}\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}"},
        {"pretty top-level array", json::array{1, "two", nullptr}, {.pretty = true}, "[\n  1,\n  \"two\",\n  null\n]"},
        {"pretty scalar", json::value(3.0), {.pretty = true}, "3.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_text(c.in, c.opts), c.want) << c.name;
}

TEST(JsonText, SortsKeysByBytesAtEveryDepthOnlyWhenAsked) {
    // Keys compare as bytes, not as numbers or by alphabet: "100" precedes "20", "B" (0x42)
    // precedes "a" (0x61), and "é", starting with 0xC3, comes last.
    json::value v = json::parse(R"({"b":1,"a":{"z":1,"y":[{"d":0,"c":0}]},"B":2,"100":0,"20":0,"é":0,"e":0})");
    EXPECT_EQ(json_text(v, {.sort_keys = true}),
              R"({"100":0,"20":0,"B":2,"a":{"y":[{"c":0,"d":0}],"z":1},"b":1,"e":0,"é":0})");
    // Writing the same value again in its parsed order also shows that the sorted call left `v`
    // unchanged.
    EXPECT_EQ(json_text(v), R"({"b":1,"a":{"z":1,"y":[{"d":0,"c":0}]},"B":2,"100":0,"20":0,"é":0,"e":0})");
    EXPECT_EQ(json_text(json::parse(R"({"b":[],"a":1})"), {.pretty = true, .sort_keys = true}),
              "{\n  \"a\": 1,\n  \"b\": []\n}");
}

}  // namespace
}  // namespace vantrel::core
