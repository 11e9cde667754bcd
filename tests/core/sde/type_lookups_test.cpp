/*
 * Checks that type lookups by id and by name pick the right table, compare text exactly and
 * remember their answers. The fixture fills a fresh database with a few rows chosen to collide or
 * nearly match. Each test then builds its own TypeLookups on that connection, so nothing
 * remembered in one test reaches another. The last test counts the statements SQLite runs.
 */
#include "core/sde/type_lookups.hpp"

#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::core {
namespace {

class TypeLookupsTest : public ::testing::Test {
protected:
    // Declared before db so that it is destroyed after it: the connection closes while the
    // temporary home still exists.
    test::TempHome home;
    DbConn db;

    void SetUp() override {
        auto conn = open_universe_db(universe_db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        ASSERT_TRUE(conn->exec(
            "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, market)"
            " VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', 1, 1, 1),"
            " (35832, 'Astrahus', 1657, 'Citadel', 65, 'Structure', 1, 1, 1),"
            " (12235, 'Amarr Control Tower', 365, 'Control Tower', 23, 'Starbase', 1, 1, 1),"
            " (16213, 'Caldari Control Tower Small', 365, 'control tower', 23, 'Starbase', 1, 1, 1),"
            " (99, 'Structures Manual', 1, 'Book', 5, 'Structures', 1, 1, 1),"
            " (40, 'Moon', 8, 'Moon Item', 4, 'Material', 1, 1, 1),"
            " (41, 'Odd', 1, 'Odd Group', 2, 'Odd Category', 1, 1, 1);"
            "INSERT INTO space_types VALUES (587, 'Rifter', 'Frigate', 'Ship'),"
            " (14, 'Moon', 'Moon', 'Celestial'),"
            " (50, 'Wreck', 'Wreck', 'Celestial'), (51, 'Wreck', 'Assault Frigate', 'Ship'),"
            " (60, 'Blob', X'41', 'Celestial')"));
        db = std::move(*conn);
    }
};

TEST_F(TypeLookupsTest, GroupAndCategoryByIdThenByName) {
    TypeLookups types(&db);
    using Pair = std::optional<GroupCategory>;
    struct Case {
        std::optional<int64_t> id;
        std::string_view name;
        Pair want;
        const char* what;
    };
    // The rows of "Wreck" are 50 (Celestial) and 51 (Ship); the ship wins although its id is
    // higher. "Moon" is in both tables with different groups, so the answer shows which table was
    // asked first.
    const Case cases[] = {
        {587, "", GroupCategory{"Frigate", "Ship"}, "by id in space types"},
        {35832, "", GroupCategory{"Citadel", "Structure"}, "by id in the items"},
        {std::nullopt, "Wreck", GroupCategory{"Assault Frigate", "Ship"}, "a ship of that name first"},
        {std::nullopt, "Moon", GroupCategory{"Moon", "Celestial"}, "space types before items"},
        {12345, "Astrahus", GroupCategory{"Citadel", "Structure"}, "an unknown id falls back to the name"},
        {std::nullopt, "Blob", std::nullopt, "a column that isn't text passes on"},
        {std::nullopt, "Nothing", std::nullopt, "unknown"},
        {std::nullopt, "rifter", std::nullopt, "names compare exactly"},
    };
    for (const Case& c : cases) EXPECT_EQ(types.type_group_category(c.id, c.name), c.want) << c.what;
}

TEST_F(TypeLookupsTest, StructureIdAndNameLookups) {
    TypeLookups types(&db);
    // 12235 and 16213 share group id 365 and differ only in the case of the group name, so the
    // answer rests on the exact text, not on the id. 99 has the category "Structures", which must
    // not pass for "Structure".
    const std::pair<int64_t, bool> structures[] = {
        {35832, true}, {12235, true}, {16213, false}, {99, false}, {587, false}, {123456, false}};
    for (auto [id, want] : structures) EXPECT_EQ(types.type_is_structure(id), want) << id;

    EXPECT_EQ(types.type_id_by_name("Astrahus"), 35832);
    EXPECT_FALSE(types.type_id_by_name("astrahus"));
    EXPECT_FALSE(types.type_id_by_name("astrahus")) << "the remembered miss fails alike";
    EXPECT_EQ(types.type_name_by_id(587), "Rifter");
    EXPECT_EQ(types.type_name_by_id(14), std::nullopt) << "space types have no item name";
}

TEST_F(TypeLookupsTest, WithoutAConnectionEverythingIsUnknown) {
    TypeLookups types(nullptr);
    EXPECT_EQ(types.type_group_category(587, "Rifter"), std::nullopt);
    EXPECT_FALSE(types.type_is_structure(35832));
    EXPECT_FALSE(types.type_id_by_name("Astrahus"));
    EXPECT_EQ(types.type_name_by_id(587), std::nullopt);
}

TEST_F(TypeLookupsTest, AScanOfManyObjectsQueriesEachTypeOnce) {
    int runs = 0;
    // SQLite calls this as a statement starts to run, so a reused prepared statement counts again
    // while a remembered answer adds nothing. It is set after SetUp, which keeps the inserts out
    // of the count. The callback is a plain function pointer, so the counter travels as the
    // context argument.
    sqlite3_trace_v2(
        db.get(), SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &runs);
    TypeLookups types(&db);
    // The first pass runs all six statements and the other 99 run none; without remembering it
    // would be 600. "Nothing" costs two because a miss has to ask both tables, and the miss itself
    // is remembered too.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(types.type_group_category(std::nullopt, "Rifter"));
        EXPECT_TRUE(types.type_group_category(587, "Rifter"));
        EXPECT_FALSE(types.type_group_category(std::nullopt, "Nothing"));
        EXPECT_TRUE(types.type_is_structure(35832));
        EXPECT_TRUE(types.type_name_by_id(587));
    }
    // Rifter by name (1), by id (1), Nothing (2 statements), one structure, one name.
    EXPECT_EQ(runs, 6);
}

}  // namespace
}  // namespace vantrel::core
