// The user database as the chain stores' tests see it: raw SQL on the test
// home's vantrel.db, counts of rows, and a database that can't be opened for as
// long as a ScrambledDatabase lives (its first bytes changed, then put back).
#pragma once
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace vantrel::test {

inline void chain_sql(std::string_view sql) {
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    auto done = db->exec(sql);
    ASSERT_TRUE(done) << done.error().text << "\n" << sql;
}

inline int64_t chain_count(std::string_view sql) {
    auto db = core::open_db(core::db_path());
    if (!db) return -1;
    auto n = db->query_int(sql);
    return n && *n ? **n : -1;
}

// The file's first 16 bytes (the cipher's salt, or SQLite's own header) turned
// over, so every open fails as on a damaged file; the rows come back untouched.
class ScrambledDatabase {
public:
    ScrambledDatabase() { flip(); }
    ~ScrambledDatabase() { flip(); }
    ScrambledDatabase(const ScrambledDatabase&) = delete;
    ScrambledDatabase& operator=(const ScrambledDatabase&) = delete;

private:
    static void flip() {
        // A pooled connection keeps the key it derived at its open and would
        // read on as if the file were whole.
        core::close_pooled_connections(core::db_path());
        std::fstream f(core::db_path(), std::ios::in | std::ios::out | std::ios::binary);
        char head[16];
        f.read(head, sizeof head);
        for (char& c : head) c = static_cast<char>(~c);
        f.seekp(0);
        f.write(head, sizeof head);
    }
};

}  // namespace vantrel::test
