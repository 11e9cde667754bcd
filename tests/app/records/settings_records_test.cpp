/*
 * Staples, bookmarks and the PLEX vault are records kept as JSON text under settings keys. Two
 * tests call functions that only compute the new value; the rest go through a stored edit and
 * compare the raw text afterwards. The rule they share is that null counts as an empty record,
 * while text that doesn't parse or has the wrong form makes the edit fail and stays as it was.
 * unreadable_cases supplies those bad texts with the message each must produce.
 */
#include "app/records/settings_records.hpp"

#include "app/records/settings_values.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::put_raw_setting;
using test::raw_setting;

TEST(StaplesUpdate, AddsReplacesAndRemovesTheMemberOfATypeId) {
    const json::value one = json::parse(R"({"34":{"name":"Tritanium","added":10.5}})");
    struct Case {
        std::string label;
        json::value current;
        int64_t type_id;
        std::optional<std::string_view> name;
        json::value want;
    };
    // A name adds or replaces the whole member, and no name removes it. The array [1] is treated
    // as empty here, but edit_staples refuses an array before anything is stored, so the leniency
    // belongs to this function alone.
    const Case cases[] = {
        {"first add on null", nullptr, 34, "Tritanium", one},
        {"remove the only member", one, 34, std::nullopt, json::object{}},
        {"remove a type that isn't there", one, 35, std::nullopt, one},
        {"add again refreshes name and time", one, 34, "Trit", json::parse(R"({"34":{"name":"Trit","added":99.0}})")},
        {"a second item joins", one, 35, "Mexallon",
         json::parse(R"({"34":{"name":"Tritanium","added":10.5},"35":{"name":"Mexallon","added":99.0}})")},
        {"negative id keeps its sign", nullptr, -5, "x", json::parse(R"({"-5":{"name":"x","added":99.0}})")},
        {"a value that isn't an object starts empty", json::parse("[1]"), 7, "y",
         json::parse(R"({"7":{"name":"y","added":99.0}})")},
    };
    for (const Case& c : cases) {
        // The first case is compared with the shared value whose time is 10.5, so it has to be
        // added at that time; the others use 99.0.
        const double now = c.label == "first add on null" ? 10.5 : 99.0;
        // Boost.JSON ignores member order when it compares objects, so this checks content and not
        // the order in which it would be stored.
        EXPECT_EQ(json::value(staples_update(c.current, c.type_id, c.name, now)), c.want) << c.label;
    }
}

// Each stored text that must survive an edit that can't read it, with the failure.
struct Unreadable {
    std::string stored;
    std::string want;
};

// The first two texts don't parse, the other three are valid JSON of the wrong kind. The caller
// passes one of those itself, since an array is wrong for staples but right for bookmarks.
// Building the list writes to the key and leaves the last broken text there, so callers must store
// each case again before using it.
std::vector<Unreadable> unreadable_cases(std::string_view key, std::string_view words, std::string_view wrong_form) {
    std::vector<Unreadable> out;
    for (std::string text : {"{\"34\":", "not json at all"}) {
        put_raw_setting(key, text);
        // The message includes the reader's own error, which depends on the text, so the text has
        // to be stored under the key before this read.
        out.push_back({text, setting_unreadable_text(words, core::setting_get_as(core::db_path(), key).error())});
    }
    out.push_back({std::string(wrong_form), setting_wrong_form_text(words)});
    out.push_back({"\"text\"", setting_wrong_form_text(words)});
    out.push_back({"12", setting_wrong_form_text(words)});
    return out;
}

TEST(EditStaples, StoresTheEditAndNeverReplacesARecordItCantRead) {
    test::TempHome home;
    ASSERT_TRUE(edit_staples(34, "Tritanium", 1700000000.25));
    EXPECT_EQ(raw_setting(kStaplesKey), R"({"34":{"added":1700000000.25,"name":"Tritanium"}})");
    // Taking out the last staple stores an empty object; the key itself stays.
    ASSERT_TRUE(edit_staples(34, std::nullopt, 1700000001.0));
    EXPECT_EQ(raw_setting(kStaplesKey), "{}");

    put_raw_setting(kStaplesKey, "null");
    ASSERT_TRUE(edit_staples(35, "Mexallon", 5.0));
    EXPECT_EQ(raw_setting(kStaplesKey), R"({"35":{"added":5.0,"name":"Mexallon"}})");

    for (const Unreadable& c : unreadable_cases(kStaplesKey, "staples", "[{\"34\":1}]")) {
        put_raw_setting(kStaplesKey, c.stored);
        // Adding and removing must both refuse. Type 36 is in none of the texts, so even a removal
        // with nothing to remove may not pass as a success.
        for (std::optional<std::string_view> name : {std::optional<std::string_view>("Pyerite"), std::optional<std::string_view>()}) {
            auto got = edit_staples(36, name, 5.0);
            ASSERT_FALSE(got) << c.stored;
            EXPECT_EQ(got.error().text, c.want) << c.stored;
            EXPECT_EQ(raw_setting(kStaplesKey), c.stored) << "byte for byte";
        }
    }

    // The spaces after the colons would vanish in a rewrite, so finding them again shows that
    // nothing was written. The broken table sits in its own block because the raw text can be read
    // back only once it is gone.
    put_raw_setting(kStaplesKey, R"({"34": {"name": "Tritanium"}})");
    {
        test::BrokenSettingsTable broken;
        EXPECT_FALSE(edit_staples(36, "Pyerite", 5.0));
    }
    EXPECT_EQ(raw_setting(kStaplesKey), R"({"34": {"name": "Tritanium"}})");
}

TEST(BookmarksRemove, TakesOutOnlyIntegerLocationIdsEqualToTheId) {
    test::TempHome home;
    // Two entries have the integer 60003760 and both go, so removal doesn't stop at the first
    // match. The same id as a string or as 60003760.0 isn't a match, and the bare 7 and the
    // entries without a usable id are carried over in their order.
    put_raw_setting(kBookmarksKey,
                    R"([{"location_id":60003760,"name":"Jita 4-4"},{"location_id":"60003760"},)"
                    R"({"location_id":60003760.0},{"name":"no id"},7,{"location_id":null},)"
                    R"({"location_id":60003760,"group":"again"},{"location_id":1}])");
    ASSERT_TRUE(bookmarks_remove(60003760));
    EXPECT_EQ(raw_setting(kBookmarksKey),
              R"([{"location_id":"60003760"},{"location_id":60003760.0},{"name":"no id"},7,{"location_id":null},)"
              R"({"location_id":1}])");

    put_raw_setting(kBookmarksKey, "null");
    ASSERT_TRUE(bookmarks_remove(1));
    EXPECT_EQ(raw_setting(kBookmarksKey), "[]");

    for (const Unreadable& c : unreadable_cases(kBookmarksKey, "bookmarks", R"({"location_id":1})")) {
        put_raw_setting(kBookmarksKey, c.stored);
        auto got = bookmarks_remove(1);
        ASSERT_FALSE(got) << c.stored;
        EXPECT_EQ(got.error().text, c.want) << c.stored;
        EXPECT_EQ(raw_setting(kBookmarksKey), c.stored) << "byte for byte";
    }
}

TEST(BookmarksRemove, ANeverStoredListIsStoredEmpty) {
    test::TempHome home;
    ASSERT_TRUE(bookmarks_remove(5));
    EXPECT_EQ(raw_setting(kBookmarksKey), "[]");
}

TEST(PlexVaultFromForm, KeepsWholeNumbersOfVaultFieldsOnly) {
    struct Case {
        std::string label;
        FormPairs pairs;
        std::string want;
    };
    const Case cases[] = {
        {"the mixed form",
         {{"vault:PLEX", "1,000"}, {"vault:Skins", "-3"}, {"vault:X", "abc"}, {"vault:", "5"}, {"other", "2"}},
         R"({"PLEX":1000,"Skins":0})"},
        {"a later pair replaces", {{"vault:PLEX", "+7"}, {"vault:PLEX", "9"}}, R"({"PLEX":9})"},
        {"spaces and commas go, other characters don't",
         {{"vault:A", " 1 234\t"}, {"vault:B", "1.5"}, {"vault:C", "12e3"}, {"vault:D", "\u00a02,5"}},
         R"({"A":1234,"D":25})"},
        {"empty, lone sign and overflow",
         {{"vault:A", ""}, {"vault:B", "-"}, {"vault:C", "+"}, {"vault:D", "9223372036854775808"},
          {"vault:E", "9223372036854775807"}, {"vault:F", "-9223372036854775808"}},
         R"({"E":9223372036854775807,"F":0})"},
        {"the prefix is case-sensitive", {{"Vault:A", "1"}, {"vault:a b", "2"}}, R"({"a b":2})"},
        {"nothing posted", {}, "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(json::serialize(plex_vault_from_form(c.pairs)), c.want) << c.label;
}

}  // namespace
}  // namespace vantrel::app
