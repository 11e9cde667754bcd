/*
 * Checks that parse_version reads loosely written tags into three numbers, and that version_newer
 * compares those numbers and not the text. version_text writes a parsed version back in full, so
 * the first test can compare plain strings.
 */
#include "domain/update/release_version.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::domain {
namespace {

TEST(ReleaseVersion, ReadsTheFormsTagsComeIn) {
    struct Case {
        std::string text;
        std::optional<std::string> want;   // written back, or none for "not a version"
    };
    // Missing pieces become 0 and a suffix after - or + is dropped, but a piece without digits, as
    // in 1..3 or 1.-2, fails the whole text. A number may fill 64 unsigned bits; one more than
    // 18446744073709551615 is refused, not wrapped.
    const Case cases[] = {
        {"v1.2", "1.2.0"},
        {"V1.2.3-beta.4", "1.2.3"},
        {"1.2.3+build.7", "1.2.3"},
        {"1.2.3.9", "1.2.3"},
        {"1", "1.0.0"},
        {"  vV0.8 \n", "0.8.0"},
        {"007.0.010", "7.0.10"},
        {"18446744073709551615.0.0", "18446744073709551615.0.0"},
        {"18446744073709551616", std::nullopt},
        {"1.99999999999999999999", std::nullopt},
        {"1..3", std::nullopt},
        {".1", std::nullopt},
        {"1.x", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.-2", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.2 .3", std::nullopt},
        {"١.٢", std::nullopt},   // Arabic-Indic digits are not 0-9
    };
    for (const auto& c : cases) {
        auto v = parse_version(c.text);
        if (c.want) {
            ASSERT_TRUE(v) << c.text;
            EXPECT_EQ(version_text(*v), *c.want) << c.text;
        } else {
            // The message dereferences v, but gtest evaluates it just when the check fails, that
            // is, when v holds a value.
            EXPECT_FALSE(v) << c.text << " read as " << version_text(*v);
        }
    }
}

TEST(ReleaseVersion, ComparesNumbersAsNumbers) {
    struct Case {
        std::string a, b;
        bool b_newer;
    };
    // As text 0.7.100 would sort before 0.7.23; as numbers 100 > 23. If either side is not a
    // version the answer is false.
    const Case cases[] = {
        {"0.7.23", "0.7.23", false}, {"0.7.23", "0.7.24", true}, {"0.7.23", "v0.8", true},
        {"0.7.23", "1.0.0", true},   {"0.7.23", "0.7.9", false}, {"0.7.23", "0.7.100", true},
        {"0.7.23", "0.7.23.1", false},   // a fourth piece is ignored
        {"0.7.23", "nonsense", false},   {"nonsense", "9.9.9", false},
        {"1.0.0", "0.9.9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(version_newer(c.a, c.b), c.b_newer) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace vantrel::domain
