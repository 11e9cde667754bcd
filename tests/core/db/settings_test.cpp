/*
 * Checks that settings survive the trip into the database and back as JSON text, that the two
 * readers treat unreadable text differently, that database errors are passed on, and that the
 * change hook fires when the stored text changes. Rows that the setting functions can't produce,
 * such as text that isn't JSON, are written by SQL on a separate connection. The hook stays
 * installed for the process, so the write without a hook must come first.
 */
#include "core/db/settings.hpp"

#include "core/db/db.hpp"
#include "base/json_read.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

namespace json = boost::json;
using test::TempHome;

constexpr auto kUserKey = TempHome::Sealing::UserKey;

// Reads the column itself, past setting_get, so the tests compare the exact text written. A
// missing row gives nullopt.
std::optional<std::string> stored(std::string_view key) {
    auto db = open_db(db_path());
    auto st = db->prepare("SELECT value FROM settings WHERE key = ?1");
    st->bind(1, key);
    if (!st->step().value_or(false)) return std::nullopt;
    return st->col_text(0);
}

TEST(Settings, ValuesAreStoredAsCompactJsonAndReadBack) {
    TempHome home(kUserKey);
    const std::pair<json::value, std::string_view> cases[] = {
        {json::value("Jita"), R"("Jita")"},
        {json::value(true), "true"},
        {json::value(false), "false"},
        {json::value(42), "42"},
        {json::value(-7), "-7"},
        {json::value(1.5), "1.5"},
        {json::value(2.0), "2.0"},
        {json::value(nullptr), "null"},
        {json::parse(R"({"hub": "Amarr", "ids": [1, 2], "on": true})"), R"({"hub":"Amarr","ids":[1,2],"on":true})"},
        {json::value("say \"hi\"\n"), R"("say \"hi\"\n")"},
    };
    int n = 0;
    for (const auto& [value, text] : cases) {
        // A key per case keeps a write that stored nothing from being hidden by the row of the
        // case before.
        const std::string key = "case." + std::to_string(n++);
        ASSERT_TRUE(setting_set(db_path(), key, value)) << text;
        EXPECT_EQ(stored(key).value_or("<none>"), text);
        auto got = setting_get(db_path(), key);
        // Two layers: the outer one tells a database error, the inner one a missing row.
        ASSERT_TRUE(got && *got) << text;
        EXPECT_EQ(**got, value) << text;
        auto as = setting_get_as(db_path(), key);
        ASSERT_TRUE(as && *as) << text;
        EXPECT_EQ(**as, value) << text;
    }
}

TEST(Settings, MissingRowsAndTextsThatAreNotJson) {
    TempHome home(kUserKey);
    // value() throws on an error, so these lines also show that a missing row isn't one.
    EXPECT_EQ(setting_get(db_path(), "nothing").value(), std::nullopt);
    EXPECT_EQ(setting_get_as(db_path(), "nothing").value(), std::nullopt);

    const std::pair<std::string_view, std::string_view> bad[] = {
        {"hand", "not json"},
        {"two", "1 2"},
        {"half", R"({"a":)"},
        {"empty", ""},
    };
    for (const auto& [key, text] : bad) {
        {
            // Closed at the end of the block, before the setting functions open the same file.
            auto db = open_db(db_path());
            auto st = db->prepare("INSERT INTO settings VALUES (?1, ?2)");
            st->bind(1, key).bind(2, text);
            ASSERT_TRUE(st->run());
        }
        // To setting_get a damaged text looks like a missing row; setting_get_as reports the
        // parser's own message.
        EXPECT_EQ(setting_get(db_path(), key).value(), std::nullopt) << text;
        auto as = setting_get_as(db_path(), key);
        ASSERT_FALSE(as) << text;
        EXPECT_EQ(as.error(), parse_json(text).error().text) << text;
        // Writing the setting again repairs it.
        ASSERT_TRUE(setting_set(db_path(), key, json::value(1)));
        EXPECT_EQ(setting_get(db_path(), key).value(), std::optional<json::value>(1));
    }

    // Spaces, tabs and line ends around the one value are allowed.
    {
        auto db = open_db(db_path());
        // The C++ literal turns the escapes into real tabs and line ends before SQLite sees them.
        ASSERT_TRUE(db->exec("INSERT INTO settings VALUES ('spaced', ' \t\r\n[1] \n')"));
    }
    EXPECT_EQ(setting_get(db_path(), "spaced").value(), std::optional<json::value>(json::array{1}));
}

TEST(Settings, DatabaseErrorsReachTheCaller) {
    TempHome home(kUserKey);
    // SQLite can't open a folder as a database, so each call fails at the open.
    const fs::path folder = home.root() / "a folder";
    fs::create_directories(folder);
    EXPECT_FALSE(setting_get(folder, "k"));
    EXPECT_FALSE(setting_set(folder, "k", json::value(1)));
    auto as = setting_get_as(folder, "k");
    ASSERT_FALSE(as);
    EXPECT_EQ(as.error(), "unable to open database file");
}

// One process, so the hook's one-time installation is part of the story.
TEST(Settings, TheHookHearsOfEveryRealChange) {
    TempHome home(kUserKey);
    // Before a hook is installed, writes work and call nothing.
    ASSERT_TRUE(setting_set(db_path(), "early", json::value(1)));

    // The hook outlives the test (it stays for the process), so what it fills must too.
    static std::vector<std::string> heard;
    on_setting_change([](std::string_view key) { heard.emplace_back(key); });
    on_setting_change([](std::string_view) { heard.emplace_back("second hook"); });   // the first one wins

    struct Step {
        std::string_view key;
        json::value value;
        bool heard;
    };
    // Order matters: a step is compared with the row left by those before it. The texts decide, so
    // 3 followed by 3.0 is a change from "3" to "3.0".
    const Step steps[] = {
        {"early", json::value(1), false},      // already stored as it was
        {"hub", json::value("Jita"), true},    // new row
        {"hub", json::value("Jita"), false},   // the same text again
        {"hub", json::value("Amarr"), true}, {"fee", json::value(3), true},
        {"fee", json::value(3.0), true},   // the same number in another JSON form
        {"fee", json::value(3.0), false},
    };
    for (const auto& s : steps) {
        // Emptied per step, so an unchanged write must leave it empty and a change must add its
        // key exactly once.
        heard.clear();
        ASSERT_TRUE(setting_set(db_path(), s.key, s.value));
        EXPECT_EQ(heard, s.heard ? std::vector<std::string>{std::string(s.key)} : std::vector<std::string>{})
            << s.key << " = " << json::serialize(s.value);
        EXPECT_EQ(setting_get(db_path(), s.key).value(), std::optional<json::value>(s.value));
    }
}

}  // namespace
}  // namespace vantrel::core
