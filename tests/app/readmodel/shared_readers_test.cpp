/*
 * Runs four small readers over stored data and compares what they return. Two of them read the
 * program's database, in a temporary home, and must give an empty result when it is absent or
 * unreadable. The other two work on what the caller hands over, a prepared statement or a JSON
 * array, and the tests settle which of several equal keys wins and what becomes of unusable
 * values.
 */
#include "app/readmodel/shared_readers.hpp"

#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;

TEST(SharedReaders, GankCountsPerSystem) {
    test::TempHome home;
    EXPECT_TRUE(gank_counts_by_system().empty());
    {
        // The inner block closes this connection before the reader runs. Opening also sets up the
        // table, as the insert needs no CREATE.
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("INSERT INTO gank_kills VALUES (1, 't', 30000142, 0, '[]'), (2, 't', 30000142, 0, '[]'), "
                             "(3, 't', 30000142, 0, '[]'), (4, 't', 30002187, 0, '[]')"));
    }
    const auto counts = gank_counts_by_system();
    ASSERT_EQ(counts.size(), 2u);
    // Three of the four rows share this system, and the second figure stays 0.
    EXPECT_EQ(counts.at(30000142), (std::pair<int32_t, int32_t>{3, 0}));
    EXPECT_EQ(counts.at(30002187), (std::pair<int32_t, int32_t>{1, 0}));
    EXPECT_FALSE(counts.contains(30000144));

    // Rewritten in place, as nothing of the program does: the pool lets go of the
    // file first, as the restore and set-aside steps have it do.
    core::close_pooled_connections(core::db_path());
    test::write_file(core::db_path(), std::string(4096, 'x'));
    EXPECT_TRUE(gank_counts_by_system().empty());
}

TEST(SharedReaders, BookmarksAreTheElementsOfAStoredArray) {
    test::TempHome home;
    EXPECT_TRUE(bookmarks_load(core::db_path()).empty());
    struct Case {
        std::string stored, want;
    };
    // Elements come back as stored, even those that aren't objects. A stored value that is no
    // array gives an empty list, not an error.
    const Case cases[] = {
        {R"([{"location_id":1,"name":"Jita"},7,"x"])", R"([{"location_id":1,"name":"Jita"},7,"x"])"},
        {R"({"location_id":1})", "[]"},
        {"[]", "[]"},
        {"null", "[]"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(core::setting_set(core::db_path(), "bookmarks", json::parse(c.stored)));
        const auto got = bookmarks_load(core::db_path());
        EXPECT_EQ(json::serialize(json::array(got.begin(), got.end())), c.want) << c.stored;
    }
    test::write_file(core::db_path(), std::string(4096, 'x'));
    EXPECT_TRUE(bookmarks_load(core::db_path()).empty());
}

TEST(SharedReaders, SkillIdsByNameFromTheCallersStatement) {
    auto db = core::DbConn::open(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t (n, i); INSERT INTO t VALUES ('Gunnery', 3300), ('Drones', 3436), "
                         "(NULL, 5), ('Bad id', 'x'), ('Gunnery', 3301)"));
    // The order matters: 'Gunnery' occurs twice and the later row wins, giving 3301. The rows with
    // a NULL name or a text id are skipped.
    auto st = db->prepare("SELECT n, i FROM t ORDER BY rowid");
    ASSERT_TRUE(st);
    const auto got = skill_ids_by_name(*st);
    EXPECT_EQ(got, (std::unordered_map<std::string, int64_t>{{"Gunnery", 3301}, {"Drones", 3436}}));
}

TEST(SharedReaders, SkillLevelsById) {
    // 18446744073709551615 doesn't fit int64_t, so its key becomes 0 with level 1. The element
    // without a skill_id also lands on 0 and replaces that with 2. A level of text "5" or of 3.0
    // isn't read as an integer and counts as 0.
    const json::array skills = json::parse(
                                   R"([7,{"skill_id":3300,"trained_skill_level":4},{"skill_id":3436},)"
                                   R"({"skill_id":18446744073709551615,"trained_skill_level":1},{"trained_skill_level":2},)"
                                   R"({"skill_id":3437,"trained_skill_level":"5"},{"skill_id":3438,"trained_skill_level":3.0},)"
                                   R"({"skill_id":-4,"trained_skill_level":-1},{"skill_id":3300,"trained_skill_level":5}])")
                                   .as_array();
    const auto got = skill_levels_by_id(std::span<const json::value>(skills.data(), skills.size()));
    // A later element of the same skill wins; what can't be read counts as 0, the key too;
    // negative figures are kept.
    EXPECT_EQ(got, (std::unordered_map<int64_t, int32_t>{{3300, 5}, {3436, 0}, {0, 2}, {3437, 0}, {3438, 0}, {-4, -1}}));
    EXPECT_TRUE(skill_levels_by_id({}).empty());
}

}  // namespace
}  // namespace vantrel::app
