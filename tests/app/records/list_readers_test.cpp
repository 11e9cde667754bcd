/*
 * Tables of cases for functions that turn form pairs, id lists and a parsed JSON reply into plain
 * values, with no settings store involved. The list results keep the order and the repeats of
 * their input, and an item that can't be read is skipped without spoiling its neighbours.
 */
#include "app/records/list_readers.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(PreviewKeyPairs, TrimmedKeysOfKeyFieldsInFormOrder) {
    struct Case {
        std::string label;
        FormPairs pairs;
        Pairs want;
    };
    // A blank key drops the field, but an empty name after "key:" is kept. "Key:B" goes because
    // the prefix is case-sensitive. Trimming covers Unicode spaces too, here U+3000 and U+2029,
    // and touches the ends only.
    const Case cases[] = {
        {"the mixed form", {{"key:Main", " F1 "}, {"key:Alt", "   "}, {"key:", "F2"}}, {{"Main", "F1"}, {"", "F2"}}},
        {"repeats stay, other fields go",
         {{"key:A", "F3"}, {"other", "F4"}, {"Key:B", "F5"}, {"key:A", "\u3000Ctrl+F6\u2029"}},
         {{"A", "F3"}, {"A", "Ctrl+F6"}}},
        {"inner spaces are kept", {{"key:My Alt", "Shift + F7"}}, {{"My Alt", "Shift + F7"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(preview_key_pairs(c.pairs), c.want) << c.label;
}

TEST(MailIds, TheNumberBeforeEachPiecesFirstColon) {
    struct Case {
        std::string text;
        std::optional<int64_t> want;
    };
    // 9223372036854775807 is the largest int64_t, so one more gives no id instead of wrapping
    // round. The colon is required, the text after it may be empty, and spaces aren't trimmed.
    const Case ids[] = {
        {"12:a", 12},
        {"12:a:b", 12},
        {"-7:x", -7},
        {"+8:", 8},
        {"9223372036854775807:x", 9223372036854775807},
        {"9223372036854775808:x", std::nullopt},
        {"12", std::nullopt},
        {":a", std::nullopt},
        {"x:b", std::nullopt},
        {" 12:a", std::nullopt},
        {"1 2:a", std::nullopt},
        {"-:a", std::nullopt},
    };
    for (const Case& c : ids) EXPECT_EQ(parse_id_before_colon(c.text), c.want) << c.text;

    struct List {
        std::string text;
        std::vector<int64_t> want;
    };
    // In "1:a:2,3" the first piece gives 1 from before its first colon, and the piece "3" has no
    // colon and is skipped.
    const List lists[] = {
        {"12:a,x:b,,34:c", {12, 34}},
        {"5:a,5:b", {5, 5}},
        {"", {}},
        {",,", {}},
        {"1:a:2,3", {1}},
    };
    for (const List& l : lists) EXPECT_EQ(mail_ids_from_list(l.text), l.want) << l.text;
}

TEST(JumpCloneLocations, IntegerLocationIdsInReplyOrder) {
    struct Case {
        std::string reply;
        std::vector<int64_t> want;
    };
    // 18446744073709551615 parses as an unsigned number too large for int64_t, and 5.0 parses as a
    // double; neither is converted, so only -9 remains. The home location isn't a jump clone and
    // is left out. A reply of the wrong shape gives an empty list, not an error.
    const Case cases[] = {
        {R"({"home_location":{"location_id":1},"jump_clones":[{"location_id":60003760},{"location_id":1021}]})",
         {60003760, 1021}},
        {R"({"jump_clones":[{"location_id":18446744073709551615},{"location_id":5.0},{"name":"x"},7,)"
         R"({"location_id":"8"},{"location_id":-9}]})",
         {-9}},
        {R"({"jump_clones":{"location_id":1}})", {}},
        {R"({})", {}},
        {"[]", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(jump_clone_location_ids(boost::json::parse(c.reply)), c.want) << c.reply;
}

}  // namespace
}  // namespace vantrel::app
