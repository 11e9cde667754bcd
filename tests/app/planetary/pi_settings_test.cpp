/*
 * Checks how stored JSON becomes PiSettings: defaults, limits, name lists and maps keyed by system
 * or planet. Tests of storage put raw text into a temporary home and call pi_settings_load; the
 * others pass parsed JSON straight to pi_settings_from_json. Bad input is never reported as an
 * error here: a field falls back to its default or its entry is dropped, and the rest still loads.
 * The last test checks lookups in the set of factory systems.
 */
#include "app/planetary/pi_settings.hpp"

#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// json::parse throws on malformed text, so this helper is for valid JSON only. Broken text goes
// through the raw setting in the first test.
PiSettings from(std::string_view text) { return pi_settings_from_json(json::parse(text)); }

TEST(PiSettingsLoad, DefaultsWhenNothingUsableIsStored) {
    test::TempHome home;
    const PiSettings defaults;
    EXPECT_EQ(pi_settings_load(), defaults) << "no setting at all";
    EXPECT_TRUE(defaults.systems.empty() && defaults.system_terms.empty() && defaults.planet_tax.empty() &&
                defaults.factory_systems.empty() && defaults.factory_product.empty());
    EXPECT_EQ(defaults.per_head, 400);
    EXPECT_EQ(defaults.per_head_low, 400);
    EXPECT_EQ(defaults.per_head_null, 400);
    EXPECT_EQ(defaults.tax, 0.1);
    EXPECT_EQ(defaults.visit_days, 7);

    // The first text is not JSON at all, the others are JSON but not objects. Each gives the full
    // defaults.
    for (std::string_view stored : {"{", "[1]", "\"pi\"", "null"}) {
        test::put_raw_setting("pi", stored);
        EXPECT_EQ(pi_settings_load(), defaults) << stored;
    }
    // A usable row does get through, which shows that the defaults above came from the content and
    // not from a row that was never found.
    test::put_raw_setting("pi", R"({"systems":["Jita"],"visit_days":3})");
    EXPECT_EQ(pi_settings_load().systems, std::vector<std::string>{"Jita"});
    EXPECT_EQ(pi_settings_load().visit_days, 3);
}

TEST(PiSettingsLoad, NumbersTakeTheirLimitsAndFallBacks) {
    struct Case {
        std::string_view stored;
        double per_head, low, null, tax, days;
    };
    // The low and null rates fall back to the loaded per_head, not straight to 400: with per_head
    // 300, a low rate of -1 becomes 300. Zero is valid for tax_pct but not for per_head or
    // visit_days. Visits are capped at 14 days, even for a number that fits only an unsigned
    // 64-bit integer.
    const Case cases[] = {
        {R"({"per_head":300})", 300, 300, 300, 0.1, 7},
        {R"({"per_head":0,"per_head_low":250})", 400, 250, 400, 0.1, 7},
        {R"({"per_head":300,"per_head_null":50.5,"per_head_low":-1})", 300, 300, 50.5, 0.1, 7},
        {R"({"per_head":"300"})", 400, 400, 400, 0.1, 7},
        {R"({"tax_pct":0})", 400, 400, 400, 0, 7},
        {R"({"tax_pct":-1})", 400, 400, 400, 0.1, 7},
        {R"({"tax_pct":12.5})", 400, 400, 400, 0.125, 7},
        {R"({"visit_days":30})", 400, 400, 400, 0.1, 14},
        {R"({"visit_days":0})", 400, 400, 400, 0.1, 7},
        {R"({"visit_days":2.5})", 400, 400, 400, 0.1, 2.5},
        {R"({"visit_days":0.5})", 400, 400, 400, 0.1, 0.5},
        {R"({"visit_days":18446744073709551615})", 400, 400, 400, 0.1, 14},
    };
    for (const Case& c : cases) {
        const PiSettings s = from(c.stored);
        EXPECT_EQ(s.per_head, c.per_head) << c.stored;
        EXPECT_EQ(s.per_head_low, c.low) << c.stored;
        EXPECT_EQ(s.per_head_null, c.null) << c.stored;
        // The tax is a percentage divided by 100, so it is compared with a tolerance for rounding.
        EXPECT_DOUBLE_EQ(s.tax, c.tax) << c.stored;
        EXPECT_EQ(s.visit_days, c.days) << c.stored;
    }
}

TEST(PiSettingsLoad, SystemListsTrimOverUnicodeAndSkipWhatIsNoName) {
    using Names = std::vector<std::string>;
    struct Case {
        std::string_view stored;
        Names want;
    };
    // An array under "systems" wins even when it is empty. The comma-separated "system" is read
    // only if "systems" is absent or no array. Duplicates and order are kept.
    const Case cases[] = {
        {R"({"systems":["  Amarr ", "", 5, "Jita"]})", {"Amarr", "Jita"}},
        // U+3000 and U+00A0 are white space; U+200B is not.
        {"{\"systems\":[\"\u3000Tanoo\u00a0\", \"\u200bX\"]}", {"Tanoo", "\u200bX"}},
        {R"({"systems":["Jita","Jita"]})", {"Jita", "Jita"}},
        {R"({"system":"Jita, , ,Amarr,"})", {"Jita", "Amarr"}},
        {R"({"systems":"Jita"})", {}},
        {R"({"systems":"Jita","system":"Amarr"})", {"Amarr"}},
        {R"({"systems":[],"system":"Amarr"})", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(from(c.stored).systems, c.want) << c.stored;
}

TEST(PiSettingsLoad, MapsKeyedByLowerCasedNamesAndPlainIds) {
    const PiSettings s = from(R"({
        "system_terms": {"jita": {"per_head": 200}, "Jita": {"tax_pct": 5}, "ÉCHO": {"tax_pct": -1, "per_head": 0},
                         "Amarr": {"tax_pct": 2.5}, "Dodixie": 7},
        "planet_tax": {"101": 5, "+102": 3.5, "x": 1, "103": -2, " 104": 1, "105": "1",
                       "9223372036854775808": 1, "-7": 18446744073709551615},
        "factory_systems": ["  JITA ", "", 3, "ÖSTER"],
        "factory_product": {"Jita": 2393, "Amarr": 2.5, "Big": 9223372036854775808, "Neg": -4, "ÅS": "1"}
    })");
    // A replaced entry is not merged: the 5% of "Jita" is lost when "jita" takes its place.
    // Entries with unusable values, or that are no object, stay as keys with no terms set.
    const std::map<std::string, SystemTerms> terms = {
        {"jita", {std::nullopt, 200.0}},   // the lower-case key sorts after the capital one and replaces it
        {"écho", {}},
        {"amarr", {0.025, std::nullopt}},
        {"dodixie", {}},
    };
    EXPECT_EQ(s.system_terms, terms);
    // A leading plus sign is accepted; a leading space, a number beyond int64, a negative rate and
    // a rate given as text are dropped. The last entry shows that rates have no upper limit.
    const std::map<int64_t, double> taxes = {{101, 0.05}, {102, 0.035}, {-7, 18446744073709551615.0 / 100}};
    EXPECT_EQ(s.planet_tax, taxes);
    EXPECT_EQ(s.factory_systems, (std::set<std::string, std::less<>>{"jita", "öster"}));
    // Only whole numbers that fit int64 are kept, so 2.5 and 2^63 drop out. The sign is not
    // checked.
    EXPECT_EQ(s.factory_product, (std::map<std::string, int64_t>{{"jita", 2393}, {"neg", -4}}));
}

// Unlike the names in factory_systems, the keys of both maps are lower-cased but keep their
// spaces, so " Jita" and "Jita" are different systems.
TEST(PiSettingsLoad, SystemTermsKeysAreNotTrimmed) {
    const PiSettings s = from(R"({"system_terms":{" Jita":{"per_head":1}},"factory_product":{"Jita ":5}})");
    EXPECT_TRUE(s.system_terms.contains(" jita"));
    EXPECT_TRUE(s.factory_product.contains("jita "));
}

// The lookup changes nothing in the name it is given. Callers must pass it through lower_name
// first, which also handles letters beyond ASCII.
TEST(IsFactorySystem, TestsTheExactTextTheSetHolds) {
    const PiSettings s = from(R"({"factory_systems":["Jita","ÄLV"]})");
    EXPECT_TRUE(is_factory_system(s, "jita"));
    EXPECT_FALSE(is_factory_system(s, "Jita"));
    EXPECT_FALSE(is_factory_system(s, " jita"));
    EXPECT_TRUE(is_factory_system(s, lower_name("ÄLV")));
    EXPECT_EQ(lower_name("ÄLV"), "älv");
}

}  // namespace
}  // namespace vantrel::app
