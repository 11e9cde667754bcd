#include "base/redact.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Redact, EverySpellingOfEverySecretGoes) {
    struct Case {
        std::string text;
        std::vector<std::string_view> secrets;
        std::string want;
    };
    const Case cases[] = {
        {"no secrets here", {"tok"}, "no secrets here"},
        {"tok and tok again", {"tok"}, "[redacted] and [redacted] again"},
        {"refresh_token=a%2Fb%2Bc%3D&x=1", {"a/b+c="}, "refresh_token=[redacted]&x=1"},
        {"raw a/b+c= too", {"a/b+c="}, "raw [redacted] too"},
        {"Bearer abc.def and code xyz", {"abc.def", "xyz"}, "Bearer [redacted] and code [redacted]"},
        // The longer secret goes whole, not only the shorter one inside it.
        {"secret-long", {"secret", "secret-long"}, "[redacted]"},
        {"text", {}, "text"},
        {"text", {""}, "text"},
        {"", {"tok"}, ""},
        {"toktok", {"tok", "tok"}, "[redacted][redacted]"},
        {"abc.def then abc.defabc.def", {"abc.def"}, "[redacted] then [redacted][redacted]"},
        // A secret that begins another is not left standing in half of it.
        {"token:abcdef", {"abc", "abcdef"}, "token:[redacted]"},
        {"token:abcdef", {"abcdef", "abc"}, "token:[redacted]"},
        // A secret that also spells part of the marker never redacts the marker itself.
        {"x red y", {"red"}, "x [redacted] y"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_secrets(c.text, c.secrets), c.want) << c.text;
}

}  // namespace
}  // namespace vantrel
