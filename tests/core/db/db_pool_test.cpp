#include "core/db/db_pool.hpp"

#include "core/db/db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace vantrel::core {
namespace {

using test::TempHome;

constexpr auto kUserKey = TempHome::Sealing::UserKey;

std::optional<std::string> marker(DbConn& db) {
    auto v = db.query_text("SELECT value FROM settings WHERE key = 'marker'");
    return v ? *v : std::optional<std::string>{"error: " + v.error().text};
}

TEST(PooledDb, LendsAConnectionAgainOnlyWhenItCameBackClean) {
    TempHome home(kUserKey);
    const fs::path file = db_path();
    struct Case {
        std::string name;
        std::function<void(PooledDb&)> use;
        bool lent_again;
    };
    // A statement left open on purpose, finalised by hand at the end.
    sqlite3_stmt* left_open = nullptr;
    const Case cases[] = {
        {"a commit", [](PooledDb& db) { ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO settings VALUES ('marker', 'a')")); },
         true},
        {"a transaction left open",
         [](PooledDb& db) { ASSERT_TRUE(db->exec("BEGIN; INSERT OR REPLACE INTO settings VALUES ('marker', 'b')")); },
         false},
        {"a statement left open",
         [&](PooledDb& db) {
             ASSERT_EQ(sqlite3_prepare_v2(db->get(), "SELECT 1", -1, &left_open, nullptr), SQLITE_OK);
         },
         false},
    };
    for (const auto& c : cases) {
        {
            auto db = pooled_db(file);
            ASSERT_TRUE(db) << c.name << ": " << db.error().text;
            // A temporary table lives as long as its connection, and only there.
            ASSERT_TRUE((*db)->exec("CREATE TEMP TABLE lent (x)")) << c.name;
            c.use(*db);
        }
        auto again = pooled_db(file);
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(static_cast<bool>((*again)->exec("DROP TABLE temp.lent")), c.lent_again) << c.name;
        EXPECT_NE(sqlite3_get_autocommit((*again)->get()), 0) << c.name;
        EXPECT_EQ(marker(**again), "a") << c.name;   // what was left uncommitted is gone
    }
    sqlite3_finalize(left_open);
}

TEST(PooledDb, FollowsTheFileNowAtThePath) {
    TempHome home(kUserKey);
    const fs::path file = db_path();
    const fs::path aside = home.data() / "aside.db";
    {
        auto db = pooled_db(file);
        ASSERT_TRUE(db);
        ASSERT_TRUE((*db)->exec("INSERT INTO settings VALUES ('marker', 'old')"));
    }
    {
        // Another program moves the database away without a word to this one,
        // and a new one takes its place, while one of this process's
        // connections is out and another waits in the pool.
        auto out = pooled_db(file);
        ASSERT_TRUE(out);
        fs::rename(file, aside);
        for (const char* c : {"-wal", "-shm"}) fs::rename(file.string() + c, aside.string() + c);
        {
            auto db = open_db(file);
            ASSERT_TRUE(db);
            ASSERT_TRUE(db->exec("INSERT INTO settings VALUES ('marker', 'new')"));
        }
        auto db = pooled_db(file);
        ASSERT_TRUE(db);
        EXPECT_EQ(marker(**db), "new");
        EXPECT_EQ(marker(**out), "old");   // the one lent before still sees its own file
    }
    {
        // ... and was closed, not kept, when it came back.
        auto a = pooled_db(file);
        auto b = pooled_db(file);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(marker(**a), "new");
        EXPECT_EQ(marker(**b), "new");
        ASSERT_TRUE((*a)->exec("CREATE TEMP TABLE lent (x)"));
    }

    // The program's own steps that move a database first empty the pool.
    close_pooled_connections(file);
    for (int i = 0; i < 2; ++i) {
        auto db = pooled_db(file);
        ASSERT_TRUE(db);
        EXPECT_FALSE((*db)->exec("DROP TABLE temp.lent"));
    }
}

// The generation stands while nobody writes and moves with every commit: this
// process's through the pool, another program's, a file put in its place, and
// the pool's own emptying before a move. A missing file confirms nothing.
TEST(UserDbGeneration, MovesWithEveryChangeOfTheDatabase) {
    TempHome home(kUserKey);
    const fs::path file = db_path();
    EXPECT_EQ(user_db_generation(file), 0u) << "no file yet";
    ASSERT_TRUE(pooled_db(file));   // made
    uint64_t last = user_db_generation(file);
    ASSERT_NE(last, 0u);
    struct Case {
        std::string what;
        std::function<void()> change;
        bool moves;
    };
    const Case cases[] = {
        {"a read", [&] { auto db = pooled_db(file); ASSERT_TRUE(db); (void)marker(**db); }, false},
        {"nothing at all", [] {}, false},
        {"a write through the pool",
         [&] { auto db = pooled_db(file); ASSERT_TRUE(db); ASSERT_TRUE((*db)->exec("INSERT INTO settings VALUES ('marker', 'a')")); },
         true},
        {"another program's write",
         [&] { auto db = open_db(file); ASSERT_TRUE(db); ASSERT_TRUE(db->exec("UPDATE settings SET value = 'b' WHERE key = 'marker'")); },
         true},
        {"another program puts a new file in its place",
         [&] {
             const fs::path aside = home.data() / "aside.db";
             for (const char* c : {"", "-wal", "-shm"}) fs::rename(file.string() + c, aside.string() + c);
             ASSERT_TRUE(open_db(file));
         },
         true},
        {"the pool emptied before a move", [&] { close_pooled_connections(file); }, true},
    };
    for (const auto& c : cases) {
        c.change();
        const uint64_t now = user_db_generation(file);
        EXPECT_NE(now, 0u) << c.what;
        EXPECT_EQ(now != last, c.moves) << c.what;
        EXPECT_EQ(user_db_generation(file), now) << c.what << ": and then stands";
        last = now;
    }
}

}  // namespace
}  // namespace vantrel::core
