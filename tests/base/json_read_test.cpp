/*
 * Checks that parse_json, when asked, refuses an object that names a member twice, and that the
 * error gives the name. The same texts must parse without the option.
 */
#include "base/json_read.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel {
namespace {

// Builds an object of `count` numbered members plus one more: members(2, "last") gives
// {"m0":0,"m1":1,"last":0}. Passing "m3" with a count above 3 therefore makes a duplicate.
std::string members(int count, std::string_view last) {
    std::string out = "{";
    for (int i = 0; i < count; ++i) out += fmt::format(R"("m{}":{},)", i, i);
    return out + fmt::format(R"("{}":0}})", last);
}

TEST(JsonRead, RefusesAMemberNamedTwiceInOneObjectOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> duplicate;
    };
    // The same name may return in a nested object or in sibling array elements. A repeat is found
    // whether the first use is right before it (m39) or far back (m3). In the last case the m1
    // inside "big" doesn't count, and only the outer pair is a duplicate.
    const Case cases[] = {
        {R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", std::nullopt},
        {R"({"a":1,"a":2})", "a"},
        {R"({"a":{"x":1},"b":1,"a":2})", "a"},
        {R"([{"a":1},{"b":{"c":1,"c":2}}])", "c"},
        {members(40, "last"), std::nullopt},
        {members(40, "m3"), "m3"},
        {members(40, "m39"), "m39"},
        {members(10, "m3"), "m3"},
        {fmt::format(R"({{"big":{},"m1":1,"m1":2}})", members(40, "x")), "m1"},
    };
    for (const auto& c : cases) {
        auto v = parse_json(c.text, {.reject_duplicate_keys = true});
        if (!c.duplicate) {
            EXPECT_TRUE(v.has_value()) << c.text;
            continue;
        }
        ASSERT_FALSE(v.has_value()) << c.text;
        EXPECT_EQ(v.error().text, "duplicate field `" + *c.duplicate + "`") << c.text;
        EXPECT_TRUE(parse_json(c.text).has_value()) << "only asked for: " << c.text;
    }
}

}  // namespace
}  // namespace vantrel
