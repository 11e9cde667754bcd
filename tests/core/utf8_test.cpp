/*
 * Checks the UTF-8 helpers with tables of byte strings and the text each must become. Decoding and
 * validation share one table, so input that needs a replacement character must also be reported as
 * invalid. Trimming and line splitting have tables of their own, and no state passes between the
 * tests.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

TEST(Utf8, LossyDecodingReplacesEachBadSequenceOnce) {
    struct Case {
        std::string in, want;
        bool valid;
    };
    // Some literals are split, as in "a\xFF" "b", because a hex escape takes in as many hex digits
    // as follow: joined, the b would become part of the escape.
    const Case cases[] = {
        {"", "", true},
        {"plain ascii", "plain ascii", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80", true},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b", false},
        // A cut-off sequence is one replacement, not one per byte.
        {"a\xE2\x82", "a\xEF\xBF\xBD", false},
        {"\xF0\x9F\x9A" "x", "\xEF\xBF\xBD" "x", false},
        // Overlong forms, surrogates and values above U+10FFFF are not text.
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.want) << testing::PrintToString(c.in);
        EXPECT_EQ(is_valid_utf8(c.in), c.valid) << testing::PrintToString(c.in);
    }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t x y \r\n", "x y"},
        {"\xC2\xA0value\xE3\x80\x80", "value"},   // no-break space, ideographic space
        {"\xE2\x80\x8Bvalue", "\xE2\x80\x8Bvalue"},   // zero-width space is not white space
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {" \xFF ", "\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.want) << testing::PrintToString(c.in);
}

// A final line feed ends the last line and opens no empty one. A carriage return goes only when it
// stands right before the line feed, so "a\rb\n" stays one line, "a\rb".
TEST(Utf8, LinesSplitAtLineFeedsAndDropTheirCarriageReturn) {
    struct Case {
        std::string in;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"\n", {""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        // Each view is copied into a string, so the comparison doesn't depend on how long a view
        // stays valid.
        for_each_line(c.in, [&](std::string_view line) { got.emplace_back(line); });
        EXPECT_EQ(got, c.want) << testing::PrintToString(c.in);
    }
}

}  // namespace
}  // namespace vantrel::core
