/*
 * Checks splitting, joining and replacing on plain text, where separators are literal and joining
 * the pieces of a split gives back the text it came from.
 */
#include "base/text_pieces.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

TEST(TextPieces, SplitKeepsEveryPieceAndJoinPutsThemBack) {
    using Pieces = std::vector<std::string_view>;
    struct Case {
        std::string text, separator;
        Pieces want;
    };
    const Case cases[] = {
        {"", "|", {""}},
        {"a", "|", {"a"}},
        {"a|b||c|", "|", {"a", "b", "", "c", ""}},
        {"x||y|z", "||", {"x", "y|z"}},
        {"a  b", " ", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        const Pieces got = split_text(c.text, c.separator);
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(join_texts(got, c.separator), c.text) << c.text;
    }
    EXPECT_EQ(join_texts(std::vector<std::string>{}, ", "), "");
}

TEST(TextPieces, ReplaceTakesEveryOccurrenceLeftToRight) {
    // Five quotes hold one group of three, so two stay on each side. In "aaa" the first two
    // letters are taken and the third is left, which gives "ba".
    EXPECT_EQ(replace_text("'''''x'''''", "'''", ""), "''x''");
    EXPECT_EQ(replace_text("a&nbsp;b&nbsp;", "&nbsp;", " "), "a b ");
    EXPECT_EQ(replace_text("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replace_text("", "x", "y"), "");
}

}  // namespace
}  // namespace vantrel
