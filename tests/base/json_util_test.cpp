/*
 * Runs tables of small JSON documents through four lenient readers and compares each answer with
 * the one wanted. Three readers take a parsed value and a key, while localized_en is handed the
 * member itself. A missing key, a member of the wrong type or, where tried, a document that is no
 * object gives the reader's fallback (0, an empty string or nullopt) and not an exception. A
 * failing row prints its document.
 */
#include "base/json_util.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::core {
namespace {

namespace json = boost::json;

TEST(JsonUtil, IntegerOrZeroTakesOnlyWholeNumbersInTheSignedRange) {
    struct Case {
        std::string doc;
        int64_t want;
    };
    // 9223372036854775808 is one past INT64_MAX, so it has no int64_t form and gives 0 rather than
    // wrapping to a negative number. 25.0 and 1e3 are whole in value, but Boost.JSON parses them
    // as doubles, so they give 0 too.
    const Case cases[] = {
        {R"({"id": 60003760})", 60003760},
        {R"({"id": -5})", -5},
        {R"({"id": 9223372036854775807})", INT64_MAX},
        {R"({"id": -9223372036854775808})", INT64_MIN},
        {R"({"id": 9223372036854775808})", 0},
        {R"({"id": 25.0})", 0},
        {R"({"id": 1e3})", 0},
        {R"({"id": "25"})", 0},
        {R"({"id": true})", 0},
        {R"({"id": null})", 0},
        {R"({"other": 1})", 0},
        {R"([1, 2])", 0},
        {R"(7)", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(json_i64_or_zero(json::parse(c.doc), "id"), c.want) << c.doc;
}

TEST(JsonUtil, StringOrEmptyTakesOnlyAStringMember) {
    struct Case {
        std::string doc, want;
    };
    const Case cases[] = {
        {R"({"name": "Ana Pilot"})", "Ana Pilot"},
        {R"({"name": "caf\u00e9"})", "caf\xC3\xA9"},
        {R"({"name": ""})", ""},
        {R"({"name": 5})", ""},
        {R"({"name": null})", ""},
        {R"({"name": ["Ana"]})", ""},
        {R"({"other": "Ana"})", ""},
        {R"(["name", "Ana"])", ""},
        {R"("name")", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string_or_empty(json::parse(c.doc), "name"), c.want) << c.doc;
}

TEST(JsonUtil, PlainOrEnglishTexts) {
    struct Case {
        std::string doc;
        std::optional<std::string> text_en;       // json_text_en(doc, "name")
        std::optional<std::string> localized;     // localized_en(doc["name"])
    };
    // An empty English text tells the two readers apart: json_text_en counts it as absent,
    // localized_en returns it as a present, empty string.
    const Case cases[] = {
        {R"({"name": "Serpentis"})", "Serpentis", std::nullopt},
        {R"({"name": {"en": "Serpentis", "de": "x"}})", "Serpentis", "Serpentis"},
        {R"({"name": ""})", std::nullopt, std::nullopt},
        {R"({"name": {"de": "x"}})", std::nullopt, std::nullopt},
        {R"({"name": {"en": ""}})", std::nullopt, ""},
        {R"({"name": {"en": 5}})", std::nullopt, std::nullopt},
        {R"({"name": 5})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        json::value v = json::parse(c.doc);
        EXPECT_EQ(json_text_en(v, "name"), c.text_en) << c.doc;
        // at() throws when the key is missing, so every row needs a "name"; the document without
        // one is checked after the loop.
        EXPECT_EQ(localized_en(v.at("name")), c.localized) << c.doc;
    }
    EXPECT_EQ(json_text_en(json::parse(R"({"other": "x"})"), "name"), std::nullopt);
}

}  // namespace
}  // namespace vantrel::core
