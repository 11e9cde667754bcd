// Plain (unkeyed) SQLite files for the database tests: the header every plain
// file starts with, a file's first bytes to compare with it, and a plain file
// made by running SQL on it.
#pragma once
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

}  // namespace vantrel::test
