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

}  // namespace vantrel::test
