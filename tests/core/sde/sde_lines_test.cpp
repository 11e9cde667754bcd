/*
 * Feeds single lines of JSON text to parse_type_line, parse_dogma_line and parse_planet_line and
 * compares either the filled struct or the whole error message. The cases sit in tables that one
 * loop walks, and the failing line is printed with each mismatch. Together they pin how strict
 * each parser is: the syntax is checked everywhere, the type and dogma parsers leave many fields
 * of the wrong kind empty, and the planet parser rejects them. Columns in the messages count from
 * 1 and may point one past the end of the line.
 */
#include "core/sde/sde_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace vantrel::core {
namespace {

using testing::PrintToString;

TEST(SdeLines, TypeLineFieldsAreLenientAboutKinds) {
    // One input line and the fields it must give. An empty optional means that the parse succeeds
    // but the field has no value, which is not the same as zero or an empty string.
    struct Case {
        std::string line;
        std::optional<int64_t> group;
        // A plain bool, so a missing member, 1 and "true" all come out as false, and just a JSON
        // true gives true.
        bool published;
        std::optional<std::string> name;
        std::optional<double> volume, mass, radius;
    };
    // An integer field takes a value written as a whole number within 64 bits. So
    // 9223372036854775807 is kept, while one more, 25.0 and 1e2 leave it empty without failing the
    // line. The double fields take integers too: 18446744073709551616 is too big for the group but
    // fits volume, and 1e400 overflows to infinity. A name needs an object with a string under
    // "en"; an empty string there counts as a name.
    const Case cases[] = {
        {R"({"groupID": 25})", 25, false, {}, {}, {}, {}},
        {R"({"groupID": -1})", -1, false, {}, {}, {}, {}},
        {R"({"groupID": 25.0})", {}, false, {}, {}, {}, {}},
        {R"({"groupID": "25"})", {}, false, {}, {}, {}, {}},
        {R"({"groupID": 9223372036854775807})", INT64_MAX, false, {}, {}, {}, {}},
        {R"({"groupID": 9223372036854775808})", {}, false, {}, {}, {}, {}},
        {R"({"groupID": -9223372036854775808})", INT64_MIN, false, {}, {}, {}, {}},
        {R"({"groupID": 1e2})", {}, false, {}, {}, {}, {}},
        {R"({"groupID": [25]})", {}, false, {}, {}, {}, {}},
        {R"({"groupID": null})", {}, false, {}, {}, {}, {}},
        {R"({"published": true})", {}, true, {}, {}, {}, {}},
        {R"({"published": 1})", {}, false, {}, {}, {}, {}},
        {R"({"published": "true"})", {}, false, {}, {}, {}, {}},
        {R"({"name": {"en": "Rifter", "de": "Rifter DE"}})", {}, false, "Rifter", {}, {}, {}},
        {R"({"name": {"de": "Nur Deutsch"}})", {}, false, {}, {}, {}, {}},
        {R"({"name": "Rifter"})", {}, false, {}, {}, {}, {}},
        {R"({"name": {"en": ""}})", {}, false, "", {}, {}, {}},
        {R"({"name": {"en": 5}})", {}, false, {}, {}, {}, {}},
        {R"({"name": {"en": "A \"quoted\" \u00e9 \ud83d\ude80"}})", {}, false, "A \"quoted\" \xC3\xA9 \xF0\x9F\x9A\x80",
         {}, {}, {}},
        // A repeated "en" counts as its last value, as in a parsed object.
        {R"({"name": {"en": "first", "en": "second"}})", {}, false, "second", {}, {}, {}},
        {R"({"volume": 5})", {}, false, {}, 5.0, {}, {}},
        {R"({"volume": 2.5e-1})", {}, false, {}, 0.25, {}, {}},
        {R"({"volume": 18446744073709551616})", {}, false, {}, 18446744073709551616.0, {}, {}},
        {R"({"mass": true})", {}, false, {}, {}, {}, {}},
        {R"({"mass": 1e400})", {}, false, {}, {}, HUGE_VAL, {}},
        {R"({"radius": 12})", {}, false, {}, {}, {}, 12.0},
        {R"({"radius": null})", {}, false, {}, {}, {}, {}},
        {R"({})", {}, false, {}, {}, {}, {}},
    };
    // None of these lines has a "_key", so a type line must parse without one.
    for (const auto& c : cases) {
        auto t = parse_type_line(c.line);
        // Stops the test before t is dereferenced. The streamed text is evaluated just on failure,
        // so error() isn't called on a good result.
        ASSERT_TRUE(t) << c.line << ": " << t.error().text;
        EXPECT_EQ(t->group_id, c.group) << c.line;
        EXPECT_EQ(t->published, c.published) << c.line;
        EXPECT_EQ(t->name, c.name) << c.line;
        EXPECT_EQ(t->volume, c.volume) << c.line;
        EXPECT_EQ(t->mass, c.mass) << c.line;
        EXPECT_EQ(t->radius, c.radius) << c.line;
    }
}

TEST(SdeLines, TypeLineReadsEveryFieldAndSkipsUnknownMembers) {
    // The raw string pieces join into one line with no breaks between them. It starts and ends
    // with a space, which must be accepted around the object, and the nested "extra" and "traits"
    // members must be stepped over without disturbing the fields near them.
    auto t = parse_type_line(
        R"( {"_key":587,"capacity":140.0,"description":{"en":"A frigate","de":"x"},"groupID":25,)"
        R"("marketGroupID":64,"mass":1067000,"metaGroupID":1,"metaLevel":0,"name":{"en":"Rifter"},)"
        R"("portionSize":1,"published":true,"radius":31.0,"variationParentTypeID":586,"volume":27289.0,)"
        R"("extra":{"deep":[1,{"x":[null,true,false,-0.5e+3]}]},"traits":[]} )");
    ASSERT_TRUE(t) << t.error().text;
    EXPECT_EQ(t->key, 587);
    EXPECT_EQ(t->name, "Rifter");
    EXPECT_EQ(t->group_id, 25);
    EXPECT_TRUE(t->published);
    EXPECT_EQ(t->market_group_id, 64);
    EXPECT_EQ(t->volume, 27289.0);
    EXPECT_EQ(t->radius, 31.0);
    EXPECT_EQ(t->meta_group_id, 1);
    EXPECT_EQ(t->portion_size, 1);
    EXPECT_EQ(t->variation_parent_type_id, 586);
    EXPECT_EQ(t->meta_level, 0);
    // Written in the line as the integer 1067000 and still read as a floating-point mass.
    EXPECT_EQ(t->mass, 1067000.0);
    EXPECT_EQ(t->capacity, 140.0);
}

// Every line that must fail, with the parser's whole message.
TEST(SdeLines, MalformedLinesAndStrictFieldsFailWithTheReason) {
    struct Case {
        std::string line, error;
    };
    // The column tells where reading stopped. In {"x": 01} the 0 at column 7 is already a complete
    // number, so the 1 at column 8 is the surprise. For a duplicate field it is the opening quote
    // of the second name, and for a wrong kind the first character of the value. In the last row
    // the brackets start at column 6, so column 37 is the 32nd of them: the object and 31 arrays
    // are accepted, one level more is not. Radius is stricter than mass here: a string fails the
    // line.
    const Case cases[] = {
        {"", "expected a JSON object at column 1"},
        {"[1]", "expected a JSON object at column 1"},
        {"42", "expected a JSON object at column 1"},
        {R"({"_key": 1)", "expected ',' or '}' at column 11"},
        {R"({"_key": 1} {"_key": 2})", "trailing characters after the object at column 13"},
        {R"({"_key": 1,})", "expected a member name at column 12"},
        {R"({"_key" 1})", "expected ':' at column 9"},
        {R"({_key: 1})", "expected a member name at column 2"},
        {R"({"x": [1,]})", "expected a value at column 10"},
        {R"({"x": 01})", "expected ',' or '}' at column 8"},
        {R"({"x": 1.})", "expected a digit at column 9"},
        {R"({"x": -})", "expected a digit at column 8"},
        {R"({"x": tru})", "expected a value at column 7"},
        {R"({"x": NaN})", "expected a value at column 7"},
        {R"({"x": "a\qb"})", "bad escape at column 10"},
        {R"({"x": "\ud800"})", "illegal leading surrogate at column 14"},
        {R"({"x": "\udc00"})", "illegal trailing surrogate at column 14"},
        {"{\"x\": \"tab\there\"}", "control character in a string at column 11"},
        {R"({"x": "open)", "unterminated string at column 12"},
        {R"({"groupID": 1, "groupID": 2})", "duplicate field `groupID` at column 16"},
        {R"({"radius": "12"})", "`radius` must be a number or null at column 12"},
        {R"({"radius": {}})", "`radius` must be a number or null at column 12"},
        {R"({"x":)" + std::string(40, '[') + std::string(40, ']') + "}", "too deep at column 37"},
    };
    for (const auto& c : cases) {
        auto t = parse_type_line(c.line);
        // A line that parses by mistake ends the test here, because error() may be read just from
        // a failed result.
        ASSERT_FALSE(t) << c.line;
        EXPECT_EQ(t.error().text, c.error) << c.line;
    }
}

TEST(SdeLines, DogmaLineListsMustBeArraysOfObjects) {
    struct Case {
        std::string line;
        std::string error;  // empty: parses
        // Expected list lengths, left at zero in the rows that expect an error, where they aren't
        // compared.
        size_t attrs = 0, effects = 0;
    };
    // A missing list and an empty one both give zero elements, but null is an error. An empty
    // object still counts as an element, hence 2 attributes in the third row. Duplicate names are
    // caught at both levels, on the line itself and inside an element.
    const Case cases[] = {
        {R"({"_key": 1})", "", 0, 0},
        {R"({"_key": 1, "dogmaAttributes": [], "dogmaEffects": []})", "", 0, 0},
        {R"({"dogmaAttributes": [{"attributeID": 4, "value": 1}, {}], "dogmaEffects": [{"effectID": 1}]})", "", 2, 1},
        {R"({"dogmaEffects": null})", "`dogmaEffects` must be an array at column 18"},
        {R"({"dogmaAttributes": {}})", "`dogmaAttributes` must be an array at column 21"},
        {R"({"dogmaAttributes": [1]})", "each element of `dogmaAttributes` must be an object at column 22"},
        {R"({"dogmaAttributes": [{"attributeID": 1, "attributeID": 2}]})", "duplicate field `attributeID` at column 41"},
        {R"({"dogmaAttributes": [], "dogmaAttributes": []})", "duplicate field `dogmaAttributes` at column 25"},
    };
    for (const auto& c : cases) {
        auto d = parse_dogma_line(c.line);
        if (c.error.empty()) {
            ASSERT_TRUE(d) << c.line << ": " << d.error().text;
            EXPECT_EQ(d->attributes.size(), c.attrs) << c.line;
            EXPECT_EQ(d->effects.size(), c.effects) << c.line;
        } else {
            ASSERT_FALSE(d) << c.line;
            EXPECT_EQ(d.error().text, c.error) << c.line;
        }
    }
}

TEST(SdeLines, DogmaElementsAreLenientInsideTheirObjects) {
    auto d = parse_dogma_line(
        R"({"_key": 11, "dogmaAttributes": [{"attributeID": 4, "value": "heavy"}, {"attributeID": 4.0, "value": 7},)"
        R"( {"value": 2, "attributeID": 9, "note": [1]}], "dogmaEffects": [{"effectID": 10, "isDefault": true},)"
        R"( {"effectID": 11, "isDefault": 1}]})");
    // Wrong kinds inside an element clear just that field and keep the element, so positions in
    // the lists still match the input.
    ASSERT_TRUE(d) << d.error().text;
    EXPECT_EQ(d->key, 11);
    // The size is asserted before indexing, since reading past the end would be undefined
    // behaviour.
    ASSERT_EQ(d->attributes.size(), 3u);
    EXPECT_EQ(d->attributes[0].attribute_id, 4);
    EXPECT_EQ(d->attributes[0].value, std::nullopt);
    // 4.0 is no integer, so the id is empty, while the 7 beside it is read as 7.0.
    EXPECT_EQ(d->attributes[1].attribute_id, std::nullopt);
    EXPECT_EQ(d->attributes[1].value, 7.0);
    // The third element has its members in the other order and an unknown "note", neither of which
    // matters.
    EXPECT_EQ(d->attributes[2].attribute_id, 9);
    EXPECT_EQ(d->attributes[2].value, 2.0);
    ASSERT_EQ(d->effects.size(), 2u);
    EXPECT_EQ(d->effects[0].effect_id, 10);
    EXPECT_TRUE(d->effects[0].is_default);
    // The number 1 is not a JSON true, as with "published" on type lines.
    EXPECT_FALSE(d->effects[1].is_default);
}

TEST(SdeLines, PlanetLineFieldsAreStrict) {
    struct Case {
        std::string line;
        std::string error;  // empty: parses to the values below
        // Filled in the order key, system, type, celestial index. Rows that expect an error leave
        // it out.
        PlanetLine want{};
    };
    // The first three are required, and a missing one is reported without a column because it has
    // no place in the line. The celestial index may be absent and is then 0, as in the second row,
    // but an explicit null fails. A repeated "_key" fails even when both values are equal.
    const Case cases[] = {
        {R"({"_key": 40000002, "solarSystemID": 30000001, "typeID": 11, "celestialIndex": 1})", "",
         {40000002, 30000001, 11, 1}},
        {R"({"typeID": 13, "solarSystemID": 3, "_key": 4, "radius": 5.5, "statistics": {"density": 1.0}})", "",
         {4, 3, 13, 0}},
        {R"({"_key": 1, "solarSystemID": 2, "typeID": 11.0})", "`typeID` must be a whole number in the 64-bit range at column 43"},
        {R"({"_key": 1, "solarSystemID": 2, "typeID": "11"})", "`typeID` must be a whole number in the 64-bit range at column 43"},
        {R"({"_key": 1, "typeID": 11})", "missing field `solarSystemID`"},
        {R"({"solarSystemID": 2, "typeID": 11})", "missing field `_key`"},
        {R"({"_key": 1, "solarSystemID": 2, "typeID": 11, "celestialIndex": null})",
         "`celestialIndex` must be a whole number in the 64-bit range at column 65"},
        {R"({"_key": 1, "_key": 1, "solarSystemID": 2, "typeID": 11})", "duplicate field `_key` at column 13"},
    };
    for (const auto& c : cases) {
        auto p = parse_planet_line(c.line);
        if (c.error.empty()) {
            ASSERT_TRUE(p) << c.line << ": " << p.error().text;
            EXPECT_EQ(p->key, c.want.key) << c.line;
            EXPECT_EQ(p->solar_system_id, c.want.solar_system_id) << c.line;
            EXPECT_EQ(p->type_id, c.want.type_id) << c.line;
            EXPECT_EQ(p->celestial_index, c.want.celestial_index) << c.line;
        } else {
            ASSERT_FALSE(p) << c.line;
            EXPECT_EQ(p.error().text, c.error) << c.line;
        }
    }
}

}  // namespace
}  // namespace vantrel::core
