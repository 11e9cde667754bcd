/*
 * Checks the readers of universe.db: planets by system, recipes, type names and volumes. Each test
 * writes its own small database through the fixture and reads it over the connection that the
 * program's own connect function returns. Readers treat bad rows differently: some skip the row,
 * some stop there, and the volume readers give 0 or no value. Missing tables also differ, from an
 * empty result to a message for the user or the database's own error text.
 */
#include "app/planetary/pi_static.hpp"

#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using domain::PiSchematic;

// A small universe.db written with plain SQL, so that a table may be missing,
// empty, or hold what the import would never write (NULLs, texts for numbers).
class PiStaticTest : public ::testing::Test {
protected:
    test::TempHome home;

    // Writes the file with the given statements, then hands back a connection opened the way the
    // program opens it. The checks are EXPECT because gtest's ASSERT can be used only in functions
    // that return void.
    core::DbConn universe(std::string_view sql) {
        fs::create_directories(core::universe_db_path().parent_path());
        {
            // The inner block closes this writing connection before the file is opened for
            // reading.
            auto w = core::DbConn::open(core::universe_db_path());
            EXPECT_TRUE(w) << w.error().text;
            auto done = w->exec(sql);
            EXPECT_TRUE(done) << done.error().text << "\n" << sql;
        }
        auto conn = core::universe_db_connect();
        EXPECT_TRUE(conn) << conn.error().text;
        return std::move(*conn);
    }
};

// SQLite does not enforce these column types: text such as 'x' can be stored in an INTEGER column,
// which is how the tests get unreadable rows.
constexpr std::string_view kMapTables =
    "CREATE TABLE systems (id INTEGER PRIMARY KEY, name TEXT, security REAL);"
    "CREATE TABLE planets (id INTEGER PRIMARY KEY, system_id INTEGER, type_id INTEGER, celestial_index INTEGER);";

TEST_F(PiStaticTest, NoReaderCreatesUniverseDb) {
    // The folder exists, so the failure below is due to the missing file alone.
    fs::create_directories(core::universe_db_path().parent_path());
    auto conn = core::universe_db_connect();
    ASSERT_FALSE(conn) << "a missing universe.db is not opened";
    EXPECT_EQ(conn.error().text, "unable to open database file");
    // SQLite can create a database on opening it. An empty file left here would later look like a
    // download without tables.
    EXPECT_FALSE(fs::exists(core::universe_db_path()));
}

TEST_F(PiStaticTest, PlanetsOfKnownSpaceSystems) {
    core::DbConn db = universe(std::string(kMapTables) +
        "INSERT INTO systems VALUES (30000142, 'Jita', 0.9459), (30000001, 'Tanoo', 0.858),"
        " (31000005, 'J123456', -1.0), (30002187, 'Amarr', 1.0);"
        // Out of orbit order on purpose; 30889 is a shattered planet.
        "INSERT INTO planets VALUES (40009081, 30000142, 2016, 3), (40009077, 30000142, 11, 1),"
        " (40009079, 30000142, 30889, 2), (40009083, 30000142, 'x', 4), (40009085, 30000142, 2063, 5),"
        " (40000002, 30000001, 30889, 1),"
        " (40400001, 31000005, 2016, 1),"
        " (40139999, 30002187, 13, 7);");
    auto systems = planets_in_systems(db);
    ASSERT_TRUE(systems) << systems.error().text;
    // Planets come out by their position in the system, not by id or insertion. Jita loses its
    // shattered planet and the row with type 'x' but keeps positions 1, 3 and 5. Tanoo has only a
    // shattered planet, so the whole system is missing from the map.
    const std::map<int64_t, PlanetSystem> want = {
        {30000142, {30000142, "Jita", 0.9459,
                    {{"Temperate", 40009077, 1}, {"Barren", 40009081, 3}, {"Plasma", 40009085, 5}}}},
        {30002187, {30002187, "Amarr", 1.0, {{"Gas", 40139999, 7}}}},
    };
    EXPECT_EQ(*systems, want) << "no wormhole system, no shattered planet, no unreadable row";
}

// Missing tables, empty tables and tables with nothing usable all end in the same message, not in
// an SQL error.
TEST_F(PiStaticTest, NoPlanetsIsTheStarMapText) {
    struct Case {
        std::string what, sql;
    };
    const Case cases[] = {
        {"no tables", "CREATE TABLE other (x)"},
        {"empty tables", std::string(kMapTables)},
        {"wormhole planets only", std::string(kMapTables) +
                                      "INSERT INTO systems VALUES (31000005, 'J123456', -1.0);"
                                      "INSERT INTO planets VALUES (40400001, 31000005, 2016, 1);"},
        {"shattered planets only", std::string(kMapTables) +
                                       "INSERT INTO systems VALUES (30000001, 'Tanoo', 0.858);"
                                       "INSERT INTO planets VALUES (40000002, 30000001, 30889, 1);"},
    };
    for (const Case& c : cases) {
        // A file left from the previous case would make CREATE TABLE fail. That case's connection
        // is already closed, as it lives inside the loop body.
        fs::remove(core::universe_db_path());
        core::DbConn db = universe(c.sql);
        auto systems = planets_in_systems(db);
        ASSERT_FALSE(systems) << c.what;
        EXPECT_EQ(systems.error().text, kPlanetsNotDownloaded) << c.what;
    }
}

// A recipe's planet types have no column of their own. They are taken from the first word of the
// pin names.
constexpr std::string_view kRecipeTables =
    "CREATE TABLE pi_schematics (id INTEGER PRIMARY KEY, name TEXT, cycle INTEGER, output_id INTEGER,"
    " output_qty INTEGER);"
    "CREATE TABLE pi_inputs (schematic_id INTEGER, type_id INTEGER, qty INTEGER);"
    "CREATE TABLE pi_pins (schematic_id INTEGER, pin_id INTEGER, pin_name TEXT);";

TEST_F(PiStaticTest, RecipesWithTheirInputsAndPlanetTypes) {
    // Holds recipes with a NULL name and a text cycle, an input with a text type, pins whose names
    // are blank or NULL, and rows for a recipe 999 that does not exist. An unreadable row costs
    // only itself: recipe 66 still gets both of its good inputs.
    core::DbConn db = universe(std::string(kRecipeTables) +
        "INSERT INTO pi_schematics VALUES (131, 'Water', 1800, 3645, 20), (65, 'Superconductors', 3600, 9838, 5),"
        " (70, NULL, 3600, 1, 1), (71, 'Text cycle', 'x', 1, 1), (66, 'Coolant', 3600, 9832, 5);"
        "INSERT INTO pi_inputs VALUES (65, 3645, 40), (65, 2389, 40), (999, 3645, 1), (131, 2268, 3000),"
        " (66, 'x', 1), (66, 9828, 40), (66, 3645, 40);"
        "INSERT INTO pi_pins VALUES"
        " (65, 2473, 'Barren Basic Industry Facility'), (65, 2474, 'Barren Advanced Industry Facility'),"
        " (65, 2492, '  Gas Advanced Industry Facility'), (65, 2475, 'Barren High-Tech Production Plant'),"
        " (131, 2469, 'Lava' || char(9) || 'Basic Industry Facility'), (131, 1, '   '), (131, 2, ''),"
        " (131, 3, 'Ice' || char(12288) || 'Basic'), (131, 4, NULL), (999, 2473, 'Temperate Basic Industry Facility');");
    auto recipes = load_pi_schematics(db);
    ASSERT_TRUE(recipes) << recipes.error().text;
    // Recipes are sorted by id, but their inputs keep the stored order, with 3645 ahead of 2389.
    // Three pins of recipe 65 begin with Barren, yet the type is listed once, and the spaces
    // before Gas are ignored.
    const std::vector<PiSchematic> want = {
        {65, "Superconductors", {{3645, 40}, {2389, 40}}, {"Barren", "Gas"}, 3600, 9838, 5},
        {66, "Coolant", {{9828, 40}, {3645, 40}}, {}, 3600, 9832, 5},
        // Any white space parts words: a tab, and an ideographic space.
        {131, "Water", {{2268, 3000}}, {"Lava", "Ice"}, 1800, 3645, 20},
    };
    EXPECT_EQ(*recipes, want) << "ascending ids; unreadable rows and recipe 999 left out";
}

TEST_F(PiStaticTest, ReadingOfATableStopsAtADatabaseError) {
    // abs() of the smallest integer fails while stepping: -1 - (2^63 - 1) is that
    // integer, so the row whose qty is -1 breaks the reading.
    core::DbConn db = universe(
        "CREATE TABLE pi_schematics (id INTEGER PRIMARY KEY, name TEXT, cycle INTEGER, output_id INTEGER,"
        " output_qty INTEGER);"
        "CREATE TABLE input_rows (schematic_id INTEGER, type_id INTEGER, qty INTEGER);"
        "CREATE VIEW pi_inputs AS SELECT schematic_id, type_id,"
        " CASE WHEN qty < 0 THEN abs(qty - 9223372036854775807) ELSE qty END AS qty FROM input_rows;"
        "CREATE TABLE pi_pins (schematic_id INTEGER, pin_name TEXT);"
        "INSERT INTO pi_schematics VALUES (65, 'Superconductors', 3600, 9838, 5);"
        "INSERT INTO input_rows VALUES (65, 3645, 40), (65, 1, -1), (65, 2389, 40);"
        "INSERT INTO pi_pins VALUES (65, 'Barren Basic Industry Facility');");
    // An error in the middle of a table is no failure of the whole load, unlike a table that is
    // missing.
    auto recipes = load_pi_schematics(db);
    ASSERT_TRUE(recipes) << recipes.error().text;
    ASSERT_EQ(recipes->size(), 1u);
    // The first input was read before the error and stays; 2389, stored after the failing row, is
    // never reached.
    EXPECT_EQ(recipes->front().inputs, (std::vector<std::pair<int64_t, int64_t>>{{3645, 40}}));
    EXPECT_EQ(recipes->front().planet_types, std::vector<std::string>{"Barren"}) << "the next table is still read";
}

TEST_F(PiStaticTest, RecipeFailures) {
    struct Case {
        std::string what, sql, want;
    };
    const std::string recipe = "INSERT INTO pi_schematics VALUES (65, 'Superconductors', 3600, 9838, 5);";
    // Without a usable recipe the user gets the text about the download. Once recipes are there, a
    // missing table of inputs or pins passes on the database's own message, which names the table.
    const Case cases[] = {
        {"no pi_schematics", "CREATE TABLE other (x)", std::string(kRecipesNotDownloaded)},
        {"an empty pi_schematics", std::string(kRecipeTables), std::string(kRecipesNotDownloaded)},
        {"only unreadable recipes", std::string(kRecipeTables) + "INSERT INTO pi_schematics VALUES (65, NULL, 1, 1, 1);",
         std::string(kRecipesNotDownloaded)},
        {"no pi_inputs", std::string(kRecipeTables) + recipe + "DROP TABLE pi_inputs;", "no such table: pi_inputs"},
        {"no pi_pins", std::string(kRecipeTables) + recipe + "DROP TABLE pi_pins;", "no such table: pi_pins"},
    };
    for (const Case& c : cases) {
        fs::remove(core::universe_db_path());
        core::DbConn db = universe(c.sql);
        auto recipes = load_pi_schematics(db);
        ASSERT_FALSE(recipes) << c.what;
        EXPECT_EQ(recipes.error().text, c.want) << c.what;
    }
}

// The index maps a name to its id. A bad row ends the reading here, where the recipe reader would
// skip it, so Isogen with id 38 is absent although its own row is good.
TEST_F(PiStaticTest, TypeNamesUpToTheFirstUnreadableRow) {
    core::DbConn db = universe("CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT, volume REAL);"
                               "INSERT INTO type_info VALUES (34, 'Tritanium', 0.01), (35, 'Pyerite', 0.01),"
                               " (36, 'Tritanium', 0.01), (37, NULL, 0.01), (38, 'Isogen', 0.01);");
    EXPECT_EQ(read_type_names(db), (domain::TypeNames{{"Tritanium", 36}, {"Pyerite", 35}}))
        << "a later id replaces an earlier one of the same name; reading stops at the NULL name";

    ASSERT_TRUE(db.exec("DROP TABLE type_info"));
    EXPECT_EQ(read_type_names(db), domain::TypeNames{}) << "no type_info: an empty index, no error";
}

// Compares three ways to ask for a volume. read_volume tells "no usable value" apart from a
// number, while type_volume and read_volumes turn it into 0.
TEST_F(PiStaticTest, VolumesByType) {
    core::DbConn db = universe("CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT, volume REAL);"
                               "INSERT INTO type_info VALUES (34, 'Tritanium', 0.01), (35, 'Broken', NULL),"
                               " (37, 'Whole', 5), (38, 'Text', 'abc');");
    // Includes an id without a row (36) and a repeated one (34). The result has one entry for each
    // distinct id.
    const std::vector<int64_t> ids = {34, 35, 36, 37, 38, 34};
    EXPECT_EQ(read_volumes(db, ids), (VolumeByType{{34, 0.01}, {35, 0}, {36, 0}, {37, 5}, {38, 0}}));
    struct Case {
        int64_t id;
        std::optional<double> want;
    };
    const Case cases[] = {{34, 0.01}, {35, std::nullopt}, {36, std::nullopt}, {37, 5}, {38, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(read_volume(db, c.id), c.want) << c.id;
        EXPECT_EQ(type_volume(db, c.id), c.want.value_or(0)) << c.id;
    }

    // Even without the table the callers get a full map of zeros and no error.
    ASSERT_TRUE(db.exec("DROP TABLE type_info"));
    EXPECT_EQ(read_volumes(db, ids), (VolumeByType{{34, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}}))
        << "every listed id gets an entry";
    EXPECT_EQ(read_volume(db, 34), std::nullopt);
}

TEST_F(PiStaticTest, OneNumberById) {
    core::DbConn db = universe("CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT, volume REAL);"
                               "INSERT INTO type_info VALUES (34, 'Tritanium', 0.01), (35, 'Broken', NULL),"
                               " (36, 'Text', 'abc'), (37, 'Whole', 5);");
    auto one = db.prepare("SELECT volume FROM type_info WHERE id = ?1");
    ASSERT_TRUE(one);
    struct Case {
        int64_t id;
        std::variant<double, std::string> want;
    };
    // Good and failing ids are mixed on one statement. The last case repeats the first after three
    // failures, so a failed call must leave the statement usable.
    const Case cases[] = {
        {34, 0.01},
        {37, 5.0},
        {33, std::string("No row for that id.")},
        {35, std::string("The column is not a number.")},
        {36, std::string("The column is not a number.")},
        {34, 0.01},   // the statement is reused: each call binds afresh
    };
    for (const Case& c : cases) {
        auto got = query_f64_by_id(*one, c.id);
        // The type held by want decides the check: a double means the call must succeed, a string
        // is the expected error text.
        if (auto* v = std::get_if<double>(&c.want)) {
            ASSERT_TRUE(got) << c.id << ": " << got.error().text;
            EXPECT_EQ(*got, *v) << c.id;
        } else {
            ASSERT_FALSE(got) << c.id;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.id;
        }
    }
    // The statement must take exactly one parameter. "SELECT 1.5" would return a number whatever
    // the id, so the count is checked and not just the result.
    for (std::string_view sql : {"SELECT volume FROM type_info WHERE id = ?1 OR id = ?2", "SELECT 1.5"}) {
        auto st = db.prepare(sql);
        ASSERT_TRUE(st);
        auto got = query_f64_by_id(*st, 34);
        ASSERT_FALSE(got) << sql;
        EXPECT_EQ(got.error().text, sql.ends_with("?2") ? "The query takes 2 parameters, not one."
                                                        : "The query takes 0 parameters, not one.");
    }
}

}  // namespace
}  // namespace vantrel::app
