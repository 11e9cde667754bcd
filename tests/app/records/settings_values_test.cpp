/*
 * JSON settings are read, written and edited here, with the raw stored text put in and compared
 * directly, since spacing and key order matter as much as the value. settings_get turns every
 * failure into null, settings_set writes only when the value differs, and edit_setting joins read,
 * change and write into one step for its key. Unlike settings_get, edit_setting reports a failed
 * read and leaves the text alone, so a damaged record isn't mistaken for an empty one.
 */
#include "app/records/settings_values.hpp"

#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::BrokenSettingsTable;
using test::put_raw_setting;
using test::raw_setting;

TEST(SettingsGet, NullForEverythingThatIsNotAStoredJsonValue) {
    test::TempHome home;
    put_raw_setting("object", R"({"a": [1, 2.5]})");
    put_raw_setting("broken", "{not json");
    put_raw_setting("empty", "");
    put_raw_setting("null", "null");
    put_raw_setting("spaced", " \t\r\n{\"a\":1} \n");
    put_raw_setting("stray", R"({"a":1} x)");
    put_raw_setting("bare", "word");
    put_raw_setting("brace", "{");
    struct Case {
        std::string key;
        json::value want;
    };
    // A caller can't tell a stored null from an absent key or broken text. JSON white space around
    // the value is fine, but the stray x after a complete object makes the whole text unreadable.
    const Case cases[] = {
        {"object", json::parse(R"({"a":[1,2.5]})")},
        {"broken", nullptr},
        {"empty", nullptr},
        {"null", nullptr},
        {"absent", nullptr},
        {"spaced", json::parse(R"({"a":1})")},
        {"stray", nullptr},
        {"bare", nullptr},
        {"brace", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(settings_get(c.key), c.want) << c.key;

    BrokenSettingsTable broken;
    // The row under "object" was readable a moment ago, so null can come only from the failed
    // read.
    EXPECT_EQ(settings_get("object"), json::value(nullptr)) << "a failed read";
}

TEST(SettingsSet, WritesTheCompactTextOnlyWhenTheValueDiffers) {
    test::TempHome home;
    ASSERT_TRUE(settings_set("hub", json::parse(R"({ "name" : "Jita", "ids": [1, 2] })")));
    EXPECT_EQ(raw_setting("hub"), R"({"ids":[1,2],"name":"Jita"})") << "keys in ascending byte order";

    // The same value stored in another spelling is not rewritten.
    put_raw_setting("spaced", R"({"a": 1,  "b": true})");
    ASSERT_TRUE(settings_set("spaced", json::parse(R"({"a":1,"b":true})")));
    EXPECT_EQ(raw_setting("spaced"), R"({"a": 1,  "b": true})");

    struct Case {
        std::string stored;
        json::value next;
        std::string want;
    };
    // The integer 1 and the double 1.0 count as different values, so the text changes to "1.0".
    // Text that doesn't parse also counts as different and is overwritten. Keys are sorted at
    // every depth in byte order, which puts "B" before "a", while arrays keep their order.
    const Case changes[] = {
        {"1", json::value(1.0), "1.0"},
        {"{not json", json::value(5), "5"},
        {R"({"a":1})", json::parse(R"({"a":2})"), R"({"a":2})"},
        {"[1,2]", json::parse("[2,1]"), "[2,1]"},
        {"0", json::value(7), "7"},
        {"0", json::parse(R"([{"b":1,"a":{"d":2,"c":3},"B":0}])"), R"([{"B":0,"a":{"c":3,"d":2},"b":1}])"},
    };
    for (const Case& c : changes) {
        put_raw_setting("changed", c.stored);
        ASSERT_TRUE(settings_set("changed", c.next)) << c.stored;
        EXPECT_EQ(raw_setting("changed"), c.want) << c.stored;
    }

    BrokenSettingsTable broken;
    auto failed = settings_set("hub", json::value(1));
    ASSERT_FALSE(failed);
    EXPECT_EQ(db_error_text(failed.error()), "no such table: settings") << "the storage error's own text";
}

// The calls counter shows whether edit_setting ran the change function at all, which the stored
// text alone couldn't prove.
class EditSetting : public ::testing::Test {
protected:
    test::TempHome home;
    int calls = 0;

    // Appends the number to a stored array.
    SettingChange append(int64_t n) {
        // Captures the fixture by pointer, so the function must not outlive the test. An absent
        // key arrives as an empty optional and, like a value that isn't an array, starts a new
        // array.
        return [this, n](const std::optional<json::value>& stored) -> Result<json::value> {
            ++calls;
            json::array a = stored && stored->is_array() ? stored->get_array() : json::array{};
            a.push_back(n);
            return a;
        };
    }
};

TEST_F(EditSetting, AReadThatFailsChangesNothing) {
    const std::string stored_texts[] = {"{not json", "[1,2", "\"unterminated"};
    for (const std::string& text : stored_texts) {
        put_raw_setting("list", text);
        // Read once directly so that the expected message can carry the same error text that
        // edit_setting meets.
        const auto why = core::setting_get_as(core::db_path(), "list");
        ASSERT_FALSE(why) << text;
        auto got = edit_setting("list", "numbers", append(3));
        ASSERT_FALSE(got) << text;
        EXPECT_EQ(got.error().text, "Couldn't read the saved numbers: " + why.error() + ". Nothing was changed.");
        EXPECT_EQ(raw_setting("list"), text) << "byte for byte";
    }
    // A failed read must end the edit before the change function is called.
    EXPECT_EQ(calls, 0);

    put_raw_setting("list", "[1]");
    {
        // Here the stored text is good and the storage fails, and the message takes the same form
        // as for broken text.
        BrokenSettingsTable broken;
        const auto why = core::setting_get_as(core::db_path(), "list");
        ASSERT_FALSE(why);
        auto got = edit_setting("list", "numbers", append(3));
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().text, setting_unreadable_text("numbers", why.error()));
    }
    EXPECT_EQ(raw_setting("list"), "[1]");
    EXPECT_EQ(calls, 0);
}

TEST_F(EditSetting, AChangeThatFailsStoresNothingAndOneThatWorksIsStored) {
    // The space in "[1, 2]" would be lost in a rewrite, so it shows that the refused change stored
    // nothing.
    put_raw_setting("list", "[1, 2]");
    auto refused = edit_setting("list", "numbers", [](const std::optional<json::value>&) -> Result<json::value> {
        return fail(setting_wrong_form_text("numbers"));
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "The saved numbers aren't in a form Vantrel can read. Nothing was changed.");
    EXPECT_EQ(raw_setting("list"), "[1, 2]");

    ASSERT_TRUE(edit_setting("list", "numbers", append(3)));
    EXPECT_EQ(raw_setting("list"), "[1,2,3]");
    ASSERT_TRUE(edit_setting("fresh", "numbers", append(7)));
    EXPECT_EQ(raw_setting("fresh"), "[7]") << "an absent key starts from nothing";
}

TEST_F(EditSetting, TwoEditsOfOneKeyAtOnceBothLand) {
    // Both edits need a stored array to start from, as the first one below reads it without
    // checking that the key exists.
    ASSERT_TRUE(settings_set("list", json::array{}));
    std::atomic<bool> second_started{false};
    // Declared outside the change function so that it can be joined after the first edit is over.
    // Joining inside would wait for an edit that is itself waiting for this one.
    std::thread second;
    auto first = edit_setting("list", "numbers", [&](const std::optional<json::value>& stored) -> Result<json::value> {
        // The second edit starts while this one holds the value it read.
        second = std::thread([&] {
            // Set before the second edit begins, so it tells only that the thread is running; the
            // sleep below gives that edit time to reach its read.
            second_started = true;
            EXPECT_TRUE(edit_setting("list", "numbers", append(2)));
        });
        while (!second_started) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));   // room for a read that would race
        json::array a = stored->get_array();
        a.push_back(1);
        return a;
    });
    // Joined before the ASSERT, which returns on failure: destroying a thread that is still
    // joinable ends the whole program.
    second.join();
    ASSERT_TRUE(first);
    // The second edit read [1] and added 2. Had both read the empty array, one number would have
    // been lost.
    EXPECT_EQ(raw_setting("list"), "[1,2]");

    // Another key is not held up by an edit in progress.
    auto other = edit_setting("list", "numbers", [&](const std::optional<json::value>& stored) -> Result<json::value> {
        // The inner edit has to finish before the outer one can store anything. With one
        // non-recursive lock for all keys the test would hang here.
        EXPECT_TRUE(edit_setting("other", "numbers", append(9)));
        return *stored;
    });
    ASSERT_TRUE(other);
    EXPECT_EQ(raw_setting("other"), "[9]");
}

}  // namespace
}  // namespace vantrel::app
