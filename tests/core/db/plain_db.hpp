// Plain (unkeyed) SQLite files for the database tests: the header every plain
// file starts with, a file's first bytes to compare with it, a plain file made
// by running SQL on it, and a plain vantrel.db as an earlier version left it.
#pragma once
#include "core/db/db.hpp"
#include "core/db/sqlite.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::test {

inline const std::string kPlainHeader{"SQLite format 3\0", 16};

inline std::string first_bytes(const std::filesystem::path& p, size_t n) { return read_file(p).substr(0, n); }

inline void make_plain_db(const std::filesystem::path& p, std::string_view sql) {
    auto db = core::DbConn::open(p);
    ASSERT_TRUE(db) << db.error().text;
    auto r = db->exec(sql);
    ASSERT_TRUE(r) << r.error().text;
}

// The current schema with rows in a few tables, WAL journal included.
inline void make_plain_user_db(const std::filesystem::path& file) {
    make_plain_db(file, "CREATE TABLE scratch (x); DROP TABLE scratch;");
    auto db = core::open_db(file);
    ASSERT_TRUE(db) << db.error().text;
    ASSERT_TRUE(db->exec(R"sql(
INSERT INTO settings VALUES ('hub', '"Jita"'), ('fee', '3.5');
INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES (1, 9, 'd1', 'bounty', 10), (2, 9, 'd2', 'tax', -1);
INSERT INTO dscans (system_id, at, text) VALUES (30000142, 1.5, 'Rifter');)sql"));
}

}  // namespace vantrel::test
