/*
 * Checks the loaders that turn the item database's tables into maps of types, blueprints, research
 * times and reprocessing yields, and the helpers that derive skill and mineral sets from them. The
 * fixture tests fill an in-memory database with good and unreadable rows and look at what
 * survives. The loaders differ in how strict they are: one bad type row fails the whole load,
 * while bad blueprint, material and yield rows are skipped. The last test opens the database from
 * its file instead, before and after it has been written.
 */
#include "app/industry/item_data.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// Tables without the static data's constraints, so rows the loaders must skip can exist.
class ItemData : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own empty
    // in-memory database.
    core::DbConn db;

    ItemData() {
        db = MUST(core::DbConn::open(":memory:"));
        // The columns have no declared types, so SQLite stores text such as 'many' just as it is
        // given, even where a loader expects a number.
        MUST(db.exec(
            "CREATE TABLE type_info (id, name, group_name, category_name, portion, volume, meta_group, market);"
            "CREATE TABLE bp_activity (bp_id, activity, time, product_id, product_qty);"
            "CREATE TABLE bp_materials (bp_id, material_id, qty);"
            "CREATE TABLE bp_skills (bp_id, skill_id, level);"
            "CREATE TABLE reprocess (type_id, material_id, qty);"));
    }
    // Stops at a failed statement, so a typing error in the test data can't pass for a skipped
    // row.
    void exec(const std::string& sql) { MUST(db.exec(sql)); }
};

TEST_F(ItemData, TypeRecordsAsStoredAndAnUnreadableRowFailsTheLoad) {
    // One row has a NULL meta group and is on the market, the other has meta group 5 and is not,
    // so both forms of each field are read.
    exec("INSERT INTO type_info VALUES (34, 'Tritanium', 'Mineral', 'Material', 100, 0.01, NULL, 1),"
         "(3380, 'Industry', 'Production', 'Skill', 1, 0.01, 5, 0)");
    auto types = MUST(load_type_info(db));
    ASSERT_EQ(types.size(), 2u);
    const auto& trit = types.at(34);
    EXPECT_EQ(trit.name, "Tritanium");
    EXPECT_EQ(trit.group_name, "Mineral");
    EXPECT_EQ(trit.category_name, "Material");
    EXPECT_EQ(trit.portion, 100);
    EXPECT_DOUBLE_EQ(trit.volume, 0.01);
    EXPECT_FALSE(trit.meta_group.has_value());
    EXPECT_TRUE(trit.market);
    EXPECT_EQ(types.at(3380).meta_group, 5);
    EXPECT_FALSE(types.at(3380).market);

    // Maps a skill's name to its type id. Tritanium is a Material, so only one of the two types
    // gets in.
    auto index = build_skill_index(types);
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(index.at("Industry"), 3380);

    // Each row breaks one column: a NULL name, text as the portion, text as the meta group. A NULL
    // meta group is allowed, as Tritanium shows, but text in its place is not.
    for (const char* bad : {"(35, NULL, 'Mineral', 'Material', 1, 0.01, NULL, 1)",
                            "(35, 'Pyerite', 'Mineral', 'Material', 'many', 0.01, NULL, 1)",
                            "(35, 'Pyerite', 'Mineral', 'Material', 1, 0.01, 'meta', 1)"}) {
        // Removes the previous bad row. If it stayed, it would fail the load by itself and the new
        // row would go untested.
        exec("DELETE FROM type_info WHERE id = 35");
        exec(std::string("INSERT INTO type_info VALUES ") + bad);
        EXPECT_FALSE(load_type_info(db).has_value()) << bad;
    }
}

TEST_F(ItemData, BlueprintsKeepOnlyManufacturingWithMaterials) {
    // Blueprint 4 has a second row for research with a time of 300, which must not replace its
    // manufacturing time of 900.
    exec("INSERT INTO bp_activity VALUES"
         "(1, 'manufacturing', 600, 101, NULL), (2, 'manufacturing', 600, 102, 0), (3, 'manufacturing', 600, 103, 1),"
         "(4, 'manufacturing', 900, 104, 10), (5, 'manufacturing', 600, 105, -2),"
         "(6, 'manufacturing', 600, 106, 1),"                  // skills but no materials
         "(7, 'manufacturing', 600, NULL, 1),"                 // makes nothing
         "(8, 'manufacturing', 'slow', 108, 1),"               // unreadable: skipped
         "(4, 'research_time', 300, NULL, NULL)");
    // Blueprint 99 has materials here and a skill below, but no activity row, so it must not
    // appear in the result.
    exec("INSERT INTO bp_materials VALUES (1, 34, 10), (2, 34, 1), (3, 34, 1), (4, 34, 5), (4, 35, 'lots'),"
         "(4, 36, 7), (5, 34, 1), (7, 34, 1), (8, 34, 1), (99, 34, 1)");
    exec("INSERT INTO bp_skills VALUES (4, 3380, 1), (4, 3388, 2), (6, 3380, 1), (99, 3380, 5)");
    auto bps = MUST(load_blueprint_data(db));

    struct Case { int64_t bp; int64_t qty; };
    // A product quantity that is NULL, zero or negative is read as 1; only blueprint 4 has a
    // larger one, and it keeps its 10.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 10}, Case{5, 1}}) {
        ASSERT_TRUE(bps.contains(c.bp)) << c.bp;
        EXPECT_EQ(bps.at(c.bp).product_qty, c.qty) << c.bp;
    }
    // Left out in turn for having no materials, no product, an unreadable time and no activity.
    for (int64_t absent : {6, 7, 8, 99}) EXPECT_FALSE(bps.contains(absent)) << absent;

    const auto& four = bps.at(4);
    EXPECT_EQ(four.product_id, 104);
    EXPECT_EQ(four.time, 900);
    // The unreadable quantity of material 35 drops that line alone; the blueprint keeps its other
    // two.
    EXPECT_EQ(four.materials, (std::vector<domain::MaterialLine>{{34, 5}, {36, 7}}));
    ASSERT_EQ(four.skills.size(), 2u);
    EXPECT_EQ(four.skills[0].skill_id, 3380);
    EXPECT_EQ(four.skills[1].skill_id, 3388);
    EXPECT_EQ(four.skills[1].level, 2);
}

TEST_F(ItemData, MissingTablesFailOrGiveNothingAsEachLoaderPromises) {
    // Types and blueprints report an error when their tables are gone. Research times and yields
    // give an empty map instead, so their callers can't tell a missing table from one without
    // rows.
    exec("DROP TABLE bp_skills; DROP TABLE type_info; DROP TABLE reprocess; DROP TABLE bp_activity");
    EXPECT_FALSE(load_type_info(db).has_value());
    EXPECT_FALSE(load_blueprint_data(db).has_value());
    EXPECT_TRUE(load_research_times(db).empty());
    EXPECT_TRUE(load_reprocess_yields(db).empty());
}

TEST_F(ItemData, ResearchTimesFillTheirOwnSide) {
    // The pair holds material research time first and time research second. Blueprint 1 has only
    // the latter and so reads 0 and 210. The NULL time and the copying row add no entry, which
    // leaves two.
    exec("INSERT INTO bp_activity VALUES (1, 'research_time', 210, NULL, NULL),"
         "(2, 'research_material', 300, NULL, NULL), (2, 'research_time', 400, NULL, NULL),"
         "(3, 'research_time', NULL, NULL, NULL), (4, 'copying', 50, NULL, NULL)");
    auto times = load_research_times(db);
    EXPECT_EQ(times.size(), 2u);
    EXPECT_EQ(times.at(1), (std::pair<int64_t, int64_t>{0, 210}));
    EXPECT_EQ(times.at(2), (std::pair<int64_t, int64_t>{300, 400}));
}

TEST_F(ItemData, OreMineralsComeOnlyFromTheSixExactOreGroups) {
    // Three groups are near misses: one differs in case, one has a word in front and one is no
    // ore. Their materials 40, 41 and 42 must stay out of the mineral set.
    exec("INSERT INTO type_info VALUES (1230, 'Veldspar', 'Veldspar', 'Asteroid', 100, 0.1, NULL, 1),"
         "(1228, 'Scordite', 'Scordite', 'Asteroid', 100, 0.15, NULL, 1),"
         "(20, 'Kernite', 'Kernite', 'Asteroid', 100, 1.2, NULL, 1),"
         "(5, 'Odd', 'veldspar', 'Asteroid', 100, 1, NULL, 1),"
         "(6, 'Compressed', 'Compressed Veldspar', 'Asteroid', 1, 1, NULL, 1),"
         "(7, 'Scrap', 'Salvage', 'Material', 1, 1, NULL, 1)");
    exec("INSERT INTO reprocess VALUES (1230, 34, 400), (1228, 34, 150), (1228, 35, 90), (20, 36, 'x'),"
         "(5, 40, 1), (6, 41, 1), (7, 42, 1)");
    auto yields = load_reprocess_yields(db);
    EXPECT_EQ(yields.at(1228), (std::vector<domain::MaterialLine>{{34, 150}, {35, 90}}));
    EXPECT_FALSE(yields.contains(20));   // its only row is unreadable
    // Tritanium comes from both Veldspar and Scordite but is one entry in the set. Kernite adds
    // nothing, because its yield was dropped on loading.
    auto minerals = ore_minerals(MUST(load_type_info(db)), yields);
    EXPECT_EQ(minerals, (std::unordered_set<int64_t>{34, 35}));
}

TEST(ItemDataOpen, SaysTheItemDataIsMissingBeforeTheStarMapIsInstalled) {
    test::TempHome home;
    auto db = open_item_data();
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().text, kItemDataMissingText);
    // SQLite creates a missing file on a plain open, so this guards against the opener leaving an
    // empty database behind.
    ASSERT_FALSE(std::filesystem::exists(core::universe_db_path())) << "the opener never creates the file";

    test::write_market_universe();
    // Schema and build are written along with the tables before the opener is tried again, and
    // this time it must succeed.
    MUST(core::meta_set(core::universe_db_path(), "schema", std::to_string(core::kUniverseSchemaVersion)));
    MUST(core::meta_set(core::universe_db_path(), "build", "3044337"));
    auto installed = open_item_data();
    ASSERT_TRUE(installed.has_value()) << installed.error().text;
    EXPECT_EQ(MUST(load_type_info(*installed)).at(34).name, "Tritanium");
}

}  // namespace
}  // namespace vantrel::app
