/*
 * Checks the UTF-8 helpers at the edges where bytes, code points and characters part ways: cut-off
 * sequences, stray bytes, Unicode white space and the length boundaries of the encoding. Bad input
 * is never an error here. Decoding and lower-casing put U+FFFD in its place, while trimming,
 * splitting, truncating and capitalizing leave the bytes as they are. Inputs are printed through
 * PrintToString where they may not be printable text.
 */
#include "base/utf8.hpp"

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
    // E2 82 is a proper beginning that breaks off, so it counts as one bad sequence. ED may not be
    // followed by A0, so ED is bad by itself and A0 and 80 are two more strays: three
    // replacements.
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
        std::string in, want_both, want_end;
    };
    // A byte that isn't UTF-8 is no white space, so trimming stops at it and keeps it unchanged.
    const Case cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {" \t x y \r\n", "x y", " \t x y"},
        {"\xC2\xA0value\xE3\x80\x80", "value", "\xC2\xA0value"},   // no-break space, ideographic space
        {"\xE2\x80\x8Bvalue", "\xE2\x80\x8Bvalue", "\xE2\x80\x8Bvalue"},   // zero-width space is not white space
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {" \xFF ", "\xFF", " \xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.in), c.want_both) << testing::PrintToString(c.in);
        EXPECT_EQ(trim_white_space_end(c.in), c.want_end) << testing::PrintToString(c.in);
    }
}

TEST(Utf8, CountsCharactersNotBytes) {
    EXPECT_EQ(char_count(""), 0u);
    EXPECT_EQ(char_count("abc"), 3u);
    // Six characters in ten bytes: c, a, f, é in two bytes, a space and the four-byte emoji.
    EXPECT_EQ(char_count("caf\xC3\xA9 \xF0\x9F\x9A\x80"), 6u);   // two-byte and four-byte characters
}

TEST(Utf8, TruncationCountsCharactersNotBytes) {
    struct Case {
        std::string in;
        size_t count;
        std::string want;
    };
    // A count beyond the length returns the whole text and 0 returns nothing. The cut falls
    // between characters: four characters of "cafés" are five bytes, since é takes two.
    const Case cases[] = {
        {"2026-01-05T12:34:56Z", 16, "2026-01-05T12:34"},
        {"short", 16, "short"},
        {"", 3, ""},
        {"abc", 0, ""},
        {"caf\xC3\xA9s", 4, "caf\xC3\xA9"},
        {"\xE2\x82\xAC\xF0\x9F\x9A\x80x", 2, "\xE2\x82\xAC\xF0\x9F\x9A\x80"},
        // Stray continuation bytes stay with the character before them.
        {"a\x80\x80" "b", 1, "a\x80\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(truncate_chars(c.in, c.count), c.want) << testing::PrintToString(c.in) << " " << c.count;
}

TEST(Utf8, WordsSplitAtRunsOfUnicodeWhiteSpace) {
    struct Case {
        std::string in;
        std::vector<std::string_view> want;
    };
    // White space at either end makes no empty words, unlike split_text, which keeps every piece.
    // Bad bytes belong to the word they stand in.
    const Case cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"one", {"one"}},
        {"  two  words ", {"two", "words"}},
        {"a\xC2\xA0" "b\xE3\x80\x80" "c\r\nd", {"a", "b", "c", "d"}},   // no-break and ideographic spaces
        {"a\xE2\x80\x8B" "b", {"a\xE2\x80\x8B" "b"}},               // zero-width space is not white space
        {"x\xFF y", {"x\xFF", "y"}},
        {"  digest  name\n", {"digest", "name"}},                    // a checksum file's line
        {"a\xE2\x80\x83" "b", {"a", "b"}},                             // em space
        {"\xFF \xFE", {"\xFF", "\xFE"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_white_space(c.in), c.want) << testing::PrintToString(c.in);
}

TEST(Utf8, CodePointsDecodeWithOneReplacementPerBadSequence) {
    EXPECT_EQ(utf8_code_points(""), U"");
    EXPECT_EQ(utf8_code_points("a\xC3\xA9\xF0\x9F\x9A\x80"), U"a\u00E9\U0001F680");
    // E2 82 is cut short by the b and becomes one U+FFFD; b itself is kept, and the lone FF
    // becomes a second one.
    EXPECT_EQ(utf8_code_points("a\xE2\x82" "b\xFF"), U"a\uFFFDb\uFFFD");
    // The prefix view is the text truncate_chars makes.
    EXPECT_EQ(utf8_prefix("caf\xC3\xA9s", 4), "caf\xC3\xA9");
    EXPECT_EQ(utf8_prefix("abc", 10), "abc");
}

TEST(Utf8, LinesSplitAtLineFeedsAndDropTheirCarriageReturn) {
    struct Case {
        std::string in;
        std::vector<std::string> want;
    };
    // A line feed ends a line and doesn't begin another, so "a\n" is one line and "\n" is one
    // empty line, while an empty text has none. A carriage return is dropped only right before a
    // line feed; elsewhere it is part of the line.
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
        for_each_line(c.in, [&](std::string_view line) { got.emplace_back(line); });
        EXPECT_EQ(got, c.want) << testing::PrintToString(c.in);
    }
}

TEST(Utf8, CodePointsAreWrittenInTheShortestFormAtEveryLengthBoundary) {
    struct Case {
        char32_t cp;
        std::string want;
    };
    // The rows stand on both sides of each change in length: 7F is the last one-byte value, 7FF
    // the last of two bytes and FFFF the last of three. 0x800, for example, splits into the bits
    // 0000, 100000 and 000000, giving E0 A0 80.
    const Case cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F680, "\xF0\x9F\x9A\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The text starts with an x to show that append_utf8 adds to what is there and doesn't
        // replace it.
        std::string out = "x";
        append_utf8(out, c.cp);
        EXPECT_EQ(out, "x" + c.want) << std::hex << static_cast<uint32_t>(c.cp);
        EXPECT_TRUE(is_valid_utf8(out)) << std::hex << static_cast<uint32_t>(c.cp);
    }
}

TEST(Utf8, CapitalizeFirstUsesTheFullUpperCaseMapping) {
    struct Case { std::string in, want; };
    // The result can be longer than the input in characters: ß has no single capital in the full
    // mapping and becomes SS. Only the first character changes.
    const Case cases[] = {
        {"", ""},           {"pilot", "Pilot"}, {"ßa", "SSa"}, {"élan", "Élan"},
        {"1abc", "1abc"},   {"ǆemal", "Ǆemal"}, {"Already", "Already"},
        {"\xFFrest", "\xFFrest"},   // not UTF-8 at the start: left alone
    };
    for (const auto& c : cases) EXPECT_EQ(capitalize_first(c.in), c.want) << c.in;
}

TEST(Utf8, LowerCaseIsUnicodeWide) {
    struct Case { std::string in, want; };
    // İ becomes two code points, i and a combining dot above. Unlike capitalize_first, this one
    // replaces a bad byte with U+FFFD.
    const Case cases[] = {
        {"", ""}, {"Ann", "ann"}, {"ÉLAN", "élan"}, {"ΣΟΦΙΑ", "σοφια"}, {"İ", "i\u0307"}, {"a\xFF" "B", "a\uFFFDb"},
    };
    for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vantrel::core
