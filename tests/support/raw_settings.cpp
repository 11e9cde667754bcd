/*
 * Reads, writes and breaks the settings table directly in SQL, beside the program's own settings
 * code. Each call opens its own connection to the user database. The two classes swap the table's
 * name in their constructors and put it back in their destructors, so they work as scope guards.
 */
#include "tests/support/raw_settings.hpp"

#include "core/db/db.hpp"

#include <gtest/gtest.h>

namespace vantrel::test {

namespace {
core::DbConn user_db() {
    auto db = core::open_db(core::db_path());
    EXPECT_TRUE(db) << db.error().text;
    return std::move(*db);
}
}  // namespace

std::optional<std::string> raw_setting(std::string_view key) {
    auto db = user_db();
    auto st = db.prepare("SELECT value FROM settings WHERE key = ?1");
    EXPECT_TRUE(st) << st.error().text;
    st->bind(1, key);
    // A step that fails gives nothing, just as a missing row does.
    if (!st->step().value_or(false)) return std::nullopt;
    return st->col_text(0);
}

void put_raw_setting(std::string_view key, std::string_view text) {
    auto db = user_db();
    auto st = db.prepare("INSERT OR REPLACE INTO settings VALUES (?1, ?2)");
    EXPECT_TRUE(st) << st.error().text;
    st->bind(1, key).bind(2, text);
    EXPECT_TRUE(st->run());
}

BrokenSettingsTable::BrokenSettingsTable() {
    EXPECT_TRUE(user_db().exec("ALTER TABLE settings RENAME TO settings_away"));
}

BrokenSettingsTable::~BrokenSettingsTable() {
    EXPECT_TRUE(user_db().exec("ALTER TABLE settings_away RENAME TO settings"));
}

SettingReadsFail::SettingReadsFail() {
    auto db = user_db();
    // The rename comes first because the view takes over the table's name.
    EXPECT_TRUE(db.exec("ALTER TABLE settings RENAME TO settings_kept"));
    // abs() of the smallest integer fails each time the view is read.
    EXPECT_TRUE(db.exec("CREATE VIEW settings AS SELECT key, value FROM settings_kept "
                        "WHERE abs(-9223372036854775807 - 1) > 0"));
    // SQLite refuses to write to a plain view, so this trigger passes each insert on to the real
    // table.
    EXPECT_TRUE(db.exec("CREATE TRIGGER settings_write INSTEAD OF INSERT ON settings BEGIN "
                        "INSERT OR REPLACE INTO settings_kept VALUES (NEW.key, NEW.value); END"));
}

SettingReadsFail::~SettingReadsFail() {
    auto db = user_db();
    // The view must go before the table can have its name back; its trigger is dropped with it.
    EXPECT_TRUE(db.exec("DROP VIEW settings"));
    EXPECT_TRUE(db.exec("ALTER TABLE settings_kept RENAME TO settings"));
}

}  // namespace vantrel::test
