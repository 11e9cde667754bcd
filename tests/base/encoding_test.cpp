/*
 * Checks the hex, percent and form encoders byte by byte. The append functions add to the caller's
 * string and leave what it already holds, and form_urlencode builds a whole query from pairs.
 */
#include "base/encoding.hpp"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

TEST(HexLower, AppendsTwoLowerDigitsPerByte) {
    std::string out = "x";
    // The length is given because the first byte is zero; without it the view would end there and
    // be empty.
    append_hex_lower(out, std::string_view("\x00\x0f\xf0\xff", 4));
    EXPECT_EQ(out, "x000ff0ff");
    append_hex_lower(out, "");
    EXPECT_EQ(out, "x000ff0ff");
    EXPECT_EQ(hex_lower("Az"), "417a");
}

TEST(PercentEncoded, KeepsWhatTheRuleKeepsAndEncodesTheRestInUpperCase) {
    struct Case { std::string_view in, want; };
    // Encoding works on bytes, not characters, so the two-byte é becomes two escapes.
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"&=?/%+", "%26%3D%3F%2F%25%2B"},
        {"\xc3\xa9", "%C3%A9"},
        {std::string_view("\x00\xff", 2), "%00%FF"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_percent_encoded(out, c.in, is_url_unreserved);
        EXPECT_EQ(out, c.want) << c.in;
    }
}

TEST(FormUrlencode, JoinsPairsInOrderWithEachSideUrlEncoded) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string_view want;
    };
    // A space becomes %20 rather than a plus sign, and `*` is encoded while `~` stays. An empty
    // pair still writes its equals sign, hence the trailing "&=".
    const Case cases[] = {
        {{}, ""},
        {{{"scope", "a b"}, {"state", "x~y*z"}}, "scope=a%20b&state=x~y%2Az"},
        {{{"k&=", "v+/="}, {"", ""}}, "k%26%3D=v%2B%2F%3D&="},
        {{{"redirect_uri", "http://localhost:8765/callback"}}, "redirect_uri=http%3A%2F%2Flocalhost%3A8765%2Fcallback"},
    };
    for (const auto& c : cases) EXPECT_EQ(form_urlencode(c.pairs), c.want) << c.want;
}

}  // namespace
}  // namespace vantrel::core
