/*
 * Fills a small universe database by SQL, loads it with load_library_facts and checks how good and
 * odd values in each column are read. The loader takes no path, so the sql helper writes to the
 * same universe_db_path that it reads. The first test fixes which rows are kept, dropped or read
 * as empty; the second makes one change at a time that must fail the whole load. The tests also
 * compare the file's bytes, or its absence, before and after, which holds the loader to reading
 * only.
 */
#include "app/library/library_facts.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using namespace domain::library;

// type_info: id, name, group_id, group_name, category_id, category_name,
// meta_group, portion, volume, market. systems: id, name, constellation,
// region, security, wh_class.
constexpr std::string_view kRows = R"sql(
INSERT INTO reprocess VALUES (1230, 34, 400), (9999, 34, 1), (1230, 35, 100);
INSERT INTO type_info VALUES
 (1230, 'Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 1),
 (1228, 'Scordite', 460, 'Scordite', 25, 'Asteroid', NULL, 100, 0.15, 1),
 (28432, 'Compressed Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 1, 0.001, 1),
 (1231, 'Unsold Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 0),
 (25268, 'Fullerite-C28', 711, 'Harvestable Cloud', 2, 'Celestial', NULL, 1, 2.0, 1),
 (2268, 'Aqueous Liquids', 1032, 'Planet Liquid-Gas', 42, 'Planetary Resources', NULL, 1, 0.005, 1),
 (2309, 'Ionic Solutions', 1033, 'Planet Liquid-Gas', 42, 'Planetary Resources', NULL, 1, 0.005, 1),
 (2390, 'Electrolytes', 1042, 'Basic Commodities - Tier 1', 43, 'Planetary Commodities', NULL, 1, 0.38, 1),
 (2400, 'Odd Output', 1043, 'Commodities Ⅳ', 43, 'Planetary Commodities', NULL, 1, 1.0, 1),
 (2401, 'No Group', 1044, '', 43, 'Planetary Commodities', NULL, 1, 1.0, 1);
INSERT INTO lib_types VALUES
 (11, 'Gistii Hijacker', 'Asteroid Angel Cartel Frigate', 'Entity'),
 (12, 'Lone Drone', 'Rogue Drone', 'Entity'),
 (13, 'Stasis Tower', 'Sentry Gun', 'entity'),
 (14, 'Three Deals', 'G', 'Entity'),
 (15, 'Five Deals', 'G', 'Entity'),
 (16, 'Padded Deals', 'G', 'Entity'),
 (17, 'Acceleration Gate', 'Gate', 'Celestial');
INSERT INTO lib_npcs VALUES
 (11, '[10,20,30,40]', '[100,200,300,400]', 'a,,b, c,'),
 (14, '[1,2,3]', '[1,2,3,4]', ''),
 (15, '[1,2,3,4,5]', 'not json', ','),
 (16, ' [1, 2.5, 3, 4] ', '[1,2,3,"4"]', 'Web'),
 (99, '[1,1,1,1]', '[1,1,1,1]', 'orphan');
INSERT INTO lib_dungeons VALUES
 (7, 'Angel Hub', 500011, 'A hub (4 of 10)', '[25, 26]'),
 (8, 'Bare Number', 0, '', '27'),
 (9, 'Fraction', 0, '', '[26, 1.5]'),
 (10, 'Padded', 500020, 'x', ' [27] ');
INSERT INTO lib_missions VALUES ('The Blockade', 7), ('Gone Dungeon', 99), ('The Blockade', 10);
INSERT INTO regions VALUES (10000002, 'The Forge'), (10000054, 'Aridia');
INSERT INTO wh_types VALUES
 ('B274', 30583, 7, 960, 2000000000, 300000000, NULL),
 ('K162', 30579, NULL, NULL, NULL, NULL, NULL);
INSERT INTO systems VALUES
 (31000001, 'J100001', 21000001, 11000001, -1.0, 3),
 (31000002, 'J100002', 21000001, 11000001, -1.0, 16),
 (30000142, 'Jita', 20000020, 10000002, 0.9459, NULL);
INSERT INTO planets VALUES
 (40000001, 31000001, 11, 1), (40000002, 31000001, 30889, 2), (40000003, 31000002, 11, 1), (40000004, 30000142, 30889, 1);
INSERT INTO pi_schematics VALUES (121, 'Electrolytes', 1800, 2390, 20), (130, 'Odd', 3600, 2400, 3), (131, 'Empty', 60, 2401, 1);
INSERT INTO pi_inputs VALUES (121, 2309, 3000), (130, 2268, 5), (121, 2268, 3000), (130, 12345, 1);
)sql";

// GoogleTest makes a new fixture object for each test, so each starts with its own home and
// without a database file.
class LibraryFactsTest : public ::testing::Test {
protected:
    test::TempHome home;

    static fs::path db() { return core::universe_db_path(); }

    // Opening has to create the schema too, as kRows inserts into tables that no statement here
    // creates. The connection closes on return, before the loader runs. A failed ASSERT ends only
    // this helper; the calling test goes on.
    static void sql(std::string_view text) {
        auto conn = core::open_universe_db(db());
        ASSERT_TRUE(conn) << conn.error().text;
        auto done = conn->exec(text);
        ASSERT_TRUE(done) << done.error().text;
    }
};

TEST_F(LibraryFactsTest, ReadsCcpsRecordsByTheRulesOfEachColumn) {
    sql(kRows);
    // Taken after the inserts, so that any difference found later comes from the load.
    const std::string before = test::read_file(db());
    auto facts = load_library_facts();
    ASSERT_TRUE(facts) << facts.error().text;
    EXPECT_EQ(test::read_file(db()), before);

    // In row order, which for a table keyed by id is id order.
    const std::vector<OreFact> ores = {
        {1228, "Scordite", "Scordite", 0.15, 100, {}},   // no reprocessing rows, still listed
        {1230, "Veldspar", "Veldspar", 0.1, 100, {{34, 400}, {35, 100}}},
        {25268, "Fullerite-C28", "Harvestable Cloud", 2.0, 1, {}},
    };
    // Compressed Veldspar and Unsold Veldspar (market 0) share group 462 with Veldspar, yet
    // neither is listed. Fullerite-C28 is, although its category is Celestial and not Asteroid.
    // The reprocess row of type 9999 has no type to belong to and disappears.
    EXPECT_EQ(facts->ores, ores);

    // A category "entity" in lower case is no NPC; a type with no lib_npcs row is one.
    EXPECT_EQ(facts->other_type_names, (std::vector<std::string>{"Stasis Tower", "Acceleration Gate"}));
    // All seven lib_types rows are here, whether or not they count as NPCs.
    EXPECT_EQ(facts->type_names.size(), 7u);
    EXPECT_EQ(facts->type_names.at(13), "Stasis Tower");
    EXPECT_EQ(facts->type_names.at(11), "Gistii Hijacker");
    // Types 11, 12, 14, 15 and 16. The lib_npcs row 99 has no lib_types row and adds nothing.
    ASSERT_EQ(facts->npcs.size(), 5u);
    // The ewar text is split at commas and empty pieces are dropped, but blanks stay: 'a,,b, c,'
    // gives "a", "b" and " c".
    EXPECT_EQ(facts->npcs.at(11), (NpcFact{"Gistii Hijacker", "Asteroid Angel Cartel Frigate", {10, 20, 30, 40},
                                           {100, 200, 300, 400}, {"a", "b", " c"}}));
    EXPECT_EQ(facts->npcs.at(12), (NpcFact{"Lone Drone", "Rogue Drone", {}, {}, {}}));
    struct Profiles {
        int64_t id;
        DamageProfile deals, takes;
        std::vector<std::string> ewar;
    };
    const Profiles profiles[] = {
        {14, {}, {1, 2, 3, 4}, {}},          // three numbers
        {15, {}, {}, {}},                     // five numbers; takes no JSON; ewar only commas
        {16, {1, 2.5, 3, 4}, {}, {"Web"}},    // blanks around four numbers; a string among the takes
    };
    // A profile is read only from a JSON array of exactly four numbers; anything else leaves it at
    // its default. The two columns are judged apart: type 14 loses its deals but keeps its takes.
    for (const Profiles& p : profiles) {
        EXPECT_EQ(facts->npcs.at(p.id).deals, p.deals) << p.id;
        EXPECT_EQ(facts->npcs.at(p.id).takes, p.takes) << p.id;
        EXPECT_EQ(facts->npcs.at(p.id).ewar, p.ewar) << p.id;
    }

    ASSERT_EQ(facts->dungeons.size(), 4u);
    EXPECT_EQ(facts->dungeons.at(7), (DungeonFact{"Angel Hub", 500011, "A hub (4 of 10)", {25, 26}}));
    // Only an array of integers counts. The bare 27 is no array, and in '[26, 1.5]' the fraction
    // discards the whole list, 26 included. Blanks around the array, as in dungeon 10, do no harm.
    EXPECT_EQ(facts->dungeons.at(8).ship_groups, std::vector<int64_t>{});
    EXPECT_EQ(facts->dungeons.at(9).ship_groups, std::vector<int64_t>{});
    EXPECT_EQ(facts->dungeons.at(10).ship_groups, std::vector<int64_t>{27});

    // Missions keep their row order, their repeated names and even a dungeon id, 99, that no
    // dungeon has.
    EXPECT_EQ(facts->missions,
              (std::vector<MissionFact>{{"The Blockade", 7}, {"Gone Dungeon", 99}, {"The Blockade", 10}}));
    // Regions come by name, not by id: The Forge has the lower id but stands second.
    EXPECT_EQ(facts->regions, (std::vector<std::string>{"Aridia", "The Forge"}));
    // NULL numbers are read as 0, so a 0 here can also mean that the database holds no value.
    // K162, with nothing but NULLs after its type id, becomes all zeros.
    EXPECT_EQ(facts->wormhole_types, (std::vector<WormholeTypeFact>{{"B274", 7, 960, 2e9, 3e8, 0},
                                                                    {"K162", 0, 0, 0, 0, 0}}));
    // Jita has a NULL wh_class and is left out. The flag is true for J100001, which has a planet
    // of type 30889, and false for J100002, whose only planet is of type 11.
    ASSERT_EQ(facts->systems.size(), 2u);
    EXPECT_EQ(facts->systems.at(31000001), (SystemFact{"J100001", 3, true}));
    EXPECT_EQ(facts->systems.at(31000002), (SystemFact{"J100002", 16, false}));

    // Inputs in pi_inputs row order; one whose type has no type_info row is
    // dropped by the join; the tier is the output group's last character.
    const std::vector<SchematicFact> schematics = {
        {"Electrolytes", "P1", {{"Ionic Solutions", 3000}, {"Aqueous Liquids", 3000}}, 1800, 20},
        {"Odd", "PⅣ", {{"Aqueous Liquids", 5}}, 3600, 3},
        {"Empty", "P ", {}, 60, 1},
    };
    // The last character is a whole code point, not a byte: 'Commodities Ⅳ' gives "PⅣ" although Ⅳ
    // takes three bytes in UTF-8. An empty group name gives "P" and a blank. A schematic without
    // inputs is still listed.
    EXPECT_EQ(facts->schematics, schematics);
    // Nothing in kRows feeds these two lists, and the load leaves them empty.
    EXPECT_TRUE(facts->bids.empty());
    EXPECT_TRUE(facts->averages.empty());
}

TEST_F(LibraryFactsTest, AnyFailureGivesTheErrorAndLeavesTheFileAsItWas) {
    // One change to the fixture and the exact error text it must produce.
    struct Case {
        const char* what;
        const char* change;   // SQL run on the fixture; nullptr for a file that is no database
        std::string error;
    };
    // The column numbers in the messages count from 0 in the loader's query, not in the table:
    // portion is the eighth column of type_info but column 4 in the message. SQLite keeps 1.5 and
    // 'many' as they are even in integer columns, which is how such values get as far as the
    // loader.
    const Case cases[] = {
        {"dropped lib_dungeons", "DROP TABLE lib_dungeons", "no such table: lib_dungeons"},
        {"a real dungeon id", "INSERT INTO lib_missions VALUES ('Half', 1.5)",
         "column 1 (dungeon_id) holds a real where an integer belongs"},
        {"a NULL name",
         "DROP TABLE regions; CREATE TABLE regions (id INTEGER PRIMARY KEY, name TEXT);"
         "INSERT INTO regions VALUES (1, NULL)",
         "column 0 (name) holds NULL where text belongs"},
        {"text for a portion", "UPDATE type_info SET portion = 'many' WHERE id = 1228",
         "column 4 (portion) holds text where an integer belongs"},
        {"text for a class", "UPDATE wh_types SET target_class = 'C7' WHERE code = 'B274'",
         "column 1 (target_class) holds text where an integer belongs"},
        {"no database", nullptr, "file is not a database"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Each case needs a new file, since the rows and tables of the case before would clash
        // with kRows.
        fs::remove(db(), ec);
        if (c.change) {
            sql(kRows);
            sql(c.change);
        } else {
            // These bytes lack SQLite's file header. SQLite notices that on the first read and not
            // on opening, so the error comes from a later step than that of a missing file.
            test::write_file(db(), std::string(4096, 'x'));
        }
        const std::string before = test::read_file(db());
        auto facts = load_library_facts();
        ASSERT_FALSE(facts) << c.what;
        EXPECT_EQ(facts.error().text, c.error) << c.what;
        EXPECT_EQ(test::read_file(db()), before) << c.what;
    }
}

TEST_F(LibraryFactsTest, AMissingFileFailsAndStaysMissing) {
    // Makes sure that the fixture itself does not create the file, or the checks below would prove
    // nothing.
    ASSERT_FALSE(fs::exists(db()));
    auto facts = load_library_facts();
    ASSERT_FALSE(facts);
    EXPECT_EQ(facts.error().text, "unable to open database file");
    // Opening an SQLite file with permission to create it could leave an empty database behind, so
    // the loader must open it without.
    EXPECT_FALSE(fs::exists(db()));
    EXPECT_FALSE(fs::exists(db().string() + "-journal"));
}

}  // namespace
}  // namespace vantrel::app
