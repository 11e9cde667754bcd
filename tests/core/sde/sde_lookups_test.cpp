/*
 * Checks the readers of the universe database against a file that each test fills with its own
 * SQL. The fixture gives the file's path, and its sql() helper opens the file, creating it with
 * its tables when needed. That makes the order matter: what a reader answers for a missing file
 * has to be checked before the first sql() call. The tests cover versions, type names, agents, the
 * gate graph and item sizes, with missing, damaged or oddly typed data mostly giving an empty
 * answer instead of an error.
 */
#include "core/sde/sde_lookups.hpp"

#include "core/storage/config.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

namespace vantrel::core {
namespace {

using test::FakeReply;

class SdeLookupsTest : public ::testing::Test {
protected:
    // Must be declared before env, whose initializer asks this fake server for its base URL;
    // members are constructed in declaration order.
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};

    fs::path db() const { return universe_db_path(); }

    // Runs one or more statements on a connection of its own. An ASSERT that fails in here returns
    // from this helper and not from the calling test, so the test goes on with the failure
    // recorded.
    void sql(std::string_view text) {
        auto conn = open_universe_db(db());
        ASSERT_TRUE(conn) << conn.error().text;
        auto done = conn->exec(text);
        ASSERT_TRUE(done) << done.error().text << "\n" << text;
    }
};

TEST_F(SdeLookupsTest, SdeVersionNeedsTheCurrentSchemaAndANumericBuild) {
    // Has to come before the first sql() call, which would create the file.
    EXPECT_EQ(sde_version(db()), std::nullopt);
    EXPECT_FALSE(fs::exists(db())) << "asking must not create the file";

    struct Case {
        std::optional<std::string> schema, build;
        std::optional<int64_t> want;
    };
    // Schemas 15 and 16 are accepted and 14 is not, so a newer schema is no obstacle. Both texts
    // are read strictly as whole numbers: one leading plus is allowed, but a space, "+-", a
    // fraction or an empty text is not. The build with twenty nines is beyond 64 bits and gives no
    // version instead of a clipped one.
    const Case cases[] = {
        {"15", "3044337", 3044337},
        {"+15", "3044337", 3044337},
        {"16", "+42", 42},
        {"14", "3044337", std::nullopt},
        {std::nullopt, "3044337", std::nullopt},
        {"fifteen", "3044337", std::nullopt},
        {" 15", "3044337", std::nullopt},
        {"+-15", "3044337", std::nullopt},
        {"15", "abc", std::nullopt},
        {"15", "", std::nullopt},
        {"15", "30443.37", std::nullopt},
        {"15", "99999999999999999999", std::nullopt},
        {"15", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Clears what the case before stored, so that a nullopt schema or build really means there
        // is no such row.
        sql("DELETE FROM meta");
        if (c.schema) { ASSERT_TRUE(meta_set(db(), "schema", *c.schema)); }
        if (c.build) { ASSERT_TRUE(meta_set(db(), "build", *c.build)); }
        EXPECT_EQ(sde_version(db()), c.want) << c.schema.value_or("(none)") << " / " << c.build.value_or("(none)");
    }
}

TEST_F(SdeLookupsTest, TypeNamesComeFromItemsThenThingsInSpace) {
    // Id 35 is in both tables under different names, to show which table wins.
    sql("INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
        " (35, 'Pyerite', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
        "INSERT INTO space_types VALUES (35, 'Pyerite Cloud', 'Cloud', 'Celestial'),"
        " (30574, 'Wormhole K162', 'Wormhole', 'Celestial');");
    auto conn = open_universe_db(db());
    ASSERT_TRUE(conn) << conn.error().text;

    // Unsorted, with 34 twice and 99 in neither table. The result has one entry for 34, none for
    // 99, and "Pyerite" from type_info for 35, not "Pyerite Cloud".
    const std::vector<int64_t> ids = {34, 30574, 99, 35, 34};
    EXPECT_EQ(type_name_lookup(ids, *conn),
              (std::map<int64_t, std::string>{{34, "Tritanium"}, {35, "Pyerite"}, {30574, "Wormhole K162"}}));
    EXPECT_EQ(type_name_lookup(30574, *conn), "Wormhole K162");
    EXPECT_EQ(type_name_lookup(99, *conn), std::nullopt);

    // Without a space_types table the items still have their names.
    ASSERT_TRUE(conn->exec("DROP TABLE space_types"));
    // 30574 was known from space_types alone, so it drops out while the other two stay.
    EXPECT_EQ(type_name_lookup(ids, *conn), (std::map<int64_t, std::string>{{34, "Tritanium"}, {35, "Pyerite"}}));
}

TEST_F(SdeLookupsTest, NoTypeIdsTouchNoConnection) {
    auto conn = open_universe_db(db());
    ASSERT_TRUE(conn) << conn.error().text;
    // Every statement prepared on the connection passes the authorizer.
    int prepared = 0;
    // The lambda captures nothing, as a C callback requires, and reaches the counter through the
    // user pointer passed last. It has to return SQLITE_OK, or SQLite would refuse to prepare the
    // statement.
    sqlite3_set_authorizer(
        conn->get(),
        [](void* count, int, const char*, const char*, const char*, const char*) {
            ++*static_cast<int*>(count);
            return SQLITE_OK;
        },
        &prepared);
    EXPECT_TRUE(type_name_lookup(std::vector<int64_t>{}, *conn).empty());
    EXPECT_EQ(prepared, 0);
    (void)type_name_lookup(34, *conn);
    // SQLite may call the authorizer several times for one statement, so the check is for more
    // than zero and not for an exact count.
    EXPECT_GT(prepared, 0) << "the count sees a lookup that reads";
}

TEST_F(SdeLookupsTest, NamesForTheScanWatch) {
    // With no file both readers give empty lists, and neither may create it.
    EXPECT_EQ(space_types_list(), std::vector<SpaceType>{});
    EXPECT_EQ(dungeon_names(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(db())) << "a missing file stays missing";

    sql("INSERT INTO space_types VALUES (1, 'Wormhole K162', 'Wormhole', 'Celestial'),"
        " (2, 'Cosmic Signature', 'Cosmic Signature', 'Celestial');"
        "INSERT INTO dungeons VALUES (10, 'Blood Raider Hideaway', 1), (11, 'Blood Raider Hideaway', 1),"
        " (12, '', 1), (13, 'Serpentis Den', 2);");
    // Compared without sorting, so the rows are expected in the order they were inserted.
    EXPECT_EQ(space_types_list(), (std::vector<SpaceType>{{"Wormhole K162", "Wormhole", "Celestial"},
                                                          {"Cosmic Signature", "Cosmic Signature", "Celestial"}}));
    auto names = dungeon_names();
    // The order of the names is not part of the check. Dungeons 10 and 11 share a name that must
    // come back once, and the empty name of 12 must be left out.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Blood Raider Hideaway", "Serpentis Den"}));
}

TEST_F(SdeLookupsTest, ConnectGivesAPlainConnection) {
    // The folder exists from here on, so the failure below comes from the missing file alone.
    fs::create_directories(db().parent_path());
    auto before = universe_db_connect();
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().text, "unable to open database file");
    EXPECT_FALSE(fs::exists(db())) << "connecting must not create the file";
    EXPECT_EQ(load_item_sizes(std::vector<int64_t>{34}), (std::map<int64_t, ItemSize>{}));
    EXPECT_EQ(agents_count(), std::nullopt);
    EXPECT_FALSE(fs::exists(db())) << "nor may the readers behind the same opener";

    // This creates the file, after which the same connect call succeeds.
    sql("INSERT INTO regions VALUES (10000002, 'The Forge')");
    auto conn = universe_db_connect();
    ASSERT_TRUE(conn) << conn.error().text;
    EXPECT_EQ(conn->query_text("SELECT name FROM regions")->value_or(""), "The Forge");

    ::setenv("VANTREL_HOME", (env.home().root() / "no" / "such" / "folder").c_str(), 1);
    // Drops the loaded configuration so that the next config() call works from the changed
    // VANTREL_HOME.
    reset_config_for_tests();
    // Makes sure that the data folder is absent, whatever loading the configuration did.
    // Connecting must then fail with the same message as for a missing file.
    fs::remove_all(config()->data_dir);
    auto missing = universe_db_connect();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "unable to open database file");
}

// Agents: what a mission runner can take missions from.
TEST_F(SdeLookupsTest, AgentsListHoldsOnlyLevelFourBasicAgentsInKnownSystems) {
    EXPECT_EQ(agents_count(), std::nullopt) << "no agents table at all";
    // Opening the file creates the tables, so the count goes from no answer to a true zero.
    sql("DELETE FROM agents");
    EXPECT_EQ(agents_count(), 0);

    // Agents 1 and 6 pass. The others each break a condition: 2 and 7 have a lower level, 3 is a
    // locator, 4 is a ResearchAgent, and 5 sits in system 31000000, which has no row in systems.
    sql("INSERT INTO systems VALUES (30000142, 'Jita', 20000020, 10000002, 0.9459, NULL),"
        " (30002187, 'Amarr', 20000322, 10000043, 1.0, NULL);"
        "INSERT INTO agents VALUES"
        " (1, 'Kept One', 4, 'BasicAgent', 'Security', 0, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 0, 60003760, 30000142),"
        " (2, 'Level Three', 3, 'BasicAgent', 'Security', 0, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 0, 60003760, 30000142),"
        " (3, 'Locator', 4, 'BasicAgent', 'Distribution', 1, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 0, 60003760, 30000142),"
        " (4, 'Researcher', 4, 'ResearchAgent', 'R&D', 0, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 0, 60003760, 30000142),"
        " (5, 'Nowhere', 4, 'BasicAgent', 'Mining', 0, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 0, 60003760, 31000000),"
        " (6, 'Kept Two', 4, 'BasicAgent', 'Distribution', 0, 1000080, 'Ministry', 500003, 'Amarr Empire', 1, 60008494, 30002187),"
        " (7, 'No Division', 2, 'BasicAgent', '', 0, 1000080, 'Ministry', 500003, 'Amarr Empire', 0, 60008494, 30002187);");
    // The count takes in every row, including the five that the list leaves out.
    EXPECT_EQ(agents_count(), 7);

    auto agents = agents_list();
    // Sorted by id here, so the test doesn't depend on the order the list comes in.
    std::sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    const std::vector<AgentRecord> want = {
        {1, "Kept One", 4, "BasicAgent", "Security", false, 1000125, "CONCORD", 500006, "CONCORD Assembly", false,
         60003760, 30000142, "Jita", 0.9459},
        {6, "Kept Two", 4, "BasicAgent", "Distribution", false, 1000080, "Ministry", 500003, "Amarr Empire", true,
         60008494, 30002187, "Amarr", 1.0},
    };
    EXPECT_EQ(agents, want);
    // Divisions are drawn from all agents and not just the listed ones: "Mining" comes from agent
    // 5 alone and "R&D" from agent 4 alone. Repeats are merged, the empty division of agent 7 is
    // dropped, and the names are expected in sorted order.
    EXPECT_EQ(agent_divisions(), (std::vector<std::string>{"Distribution", "Mining", "R&D", "Security"}));
}

// Written by hand, without the import's column types: what a damaged or older
// file may hold. A row that doesn't read as its fields' kinds is left out, not
// turned into zeros and empty names.
TEST_F(SdeLookupsTest, AgentRowsThatDoNotReadAsTheirTypesAreLeftOut) {
    // SQLite columns declared without a type keep each value as it was inserted. With an INTEGER
    // column the text '60000003' would be turned into a number, and the row for agent 4 would test
    // nothing.
    sql("DROP TABLE agents; DROP TABLE systems;"
        "CREATE TABLE agents (id, name, level, agent_type, division, locator, corp_id, corp_name, faction_id,"
        " faction_name, pirate, station_id, system_id);"
        "CREATE TABLE systems (id, name, constellation_id, region_id, security, wh_class);"
        "INSERT INTO systems VALUES (30000142, 'Jita', 1, 1, 0.9459, NULL), (30000144, 'Perimeter', 1, 1, 1, NULL),"
        " (30000145, 'New Caldari', 1, 1, 'high', NULL), (30000146, NULL, 1, 1, 0.9, NULL);"
        "INSERT INTO agents VALUES"
        " (1, 'Kept', 4, 'BasicAgent', 'Security', 0, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 0, 60003760, 30000142),"
        " (2, 'Whole Security', 4, 'BasicAgent', 'Mining', 0, 1, 'C', 1, 'F', 1, 60000001, 30000144),"
        " (3, 'No Division', 4, 'BasicAgent', NULL, 0, 1, 'C', 1, 'F', 0, 60000002, 30000142),"
        " (4, 'Text Station', 4, 'BasicAgent', 'Mining', 0, 1, 'C', 1, 'F', 0, '60000003', 30000142),"
        " (5, 'Real Corp', 4, 'BasicAgent', 'Mining', 0, 1.5, 'C', 1, 'F', 0, 60000004, 30000142),"
        " (6, 'Text Security', 4, 'BasicAgent', 'Mining', 0, 1, 'C', 1, 'F', 0, 60000005, 30000145),"
        " (7, 'No System Name', 4, 'BasicAgent', 'Mining', 0, 1, 'C', 1, 'F', 0, 60000006, 30000146),"
        " (8, NULL, 4, 'BasicAgent', 'Mining', 0, 1, 'C', 1, 'F', 0, 60000007, 30000142),"
        " (9, 'Blob Faction', 4, 'BasicAgent', 'Mining', 0, 1, 'C', 1, X'46', 0, 60000008, 30000142),"
        " (10, 'Null Pirate', 4, 'BasicAgent', 'Mining', 0, 1, 'C', 1, 'F', NULL, 60000009, 30000142),"
        " (11, 'Number Division', 2, 'BasicAgent', 7, 0, 1, 'C', 1, 'F', 0, 60000010, 30000142);");
    auto agents = agents_list();
    std::sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // Agent 2 stays because its system's security, the integer 1, can be read as 1.0. The reverse
    // isn't allowed: the corporation id 1.5 of agent 5 drops its row. NULL, text or a blob in the
    // wrong column does the same for agents 3, 4 and 6 to 10.
    const std::vector<AgentRecord> want = {
        {1, "Kept", 4, "BasicAgent", "Security", false, 1000125, "CONCORD", 500006, "CONCORD Assembly", false, 60003760,
         30000142, "Jita", 0.9459},
        {2, "Whole Security", 4, "BasicAgent", "Mining", false, 1, "C", 1, "F", true, 60000001, 30000144, "Perimeter", 1.0},
    };
    EXPECT_EQ(agents, want);
    // Agent 11 has level 2 and would be off the list anyway; it is there for its division, the
    // number 7.
    EXPECT_EQ(agent_divisions(), (std::vector<std::string>{"Mining", "Security"})) << "a number is no division";
    EXPECT_EQ(agents_count(), 11);
}

TEST_F(SdeLookupsTest, AgentLookupsOnAnUnreadableFileGiveNothing) {
    fs::create_directories(db().parent_path());
    // The stream is a temporary, so the text is flushed and the file closed before the first
    // reader opens it.
    std::ofstream(db()) << "this is not a database, only some text that is long enough to be looked at";
    EXPECT_EQ(agents_count(), std::nullopt);
    EXPECT_EQ(agents_list(), std::vector<AgentRecord>{});
    EXPECT_EQ(agent_divisions(), std::vector<std::string>{});
    EXPECT_EQ(space_types_list(), std::vector<SpaceType>{});
    auto graph = gate_graph_cached();
    // An existing file that can't be read gives an empty graph, while a missing file gives a null
    // pointer.
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(*graph, GateGraph{}) << "a file without gates is a map without links";
}

// Each row adds both directions in row order, so a link stored from both ends
// is listed twice; rows whose ends aren't integers link nothing.
TEST_F(SdeLookupsTest, GatePairsKeepTheRowsOrder) {
    sql("INSERT INTO gates VALUES (1, 3), (2, 3), (3, 1), (4, 4), (5, 'x'), (6, 2.5)");
    auto conn = open_universe_db(db());
    ASSERT_TRUE(conn);
    // Traced by row: (1, 3) adds 3 to 1 and 1 to 3, (2, 3) adds 3 to 2 and 2 to 3, and (3, 1) adds
    // 1 to 3 and 3 to 1. That leaves 3 with {1, 2, 1}. The self link (4, 4) also adds both
    // directions, hence {4, 4}.
    const GateGraph want = {{1, {3, 3}}, {2, {3}}, {3, {1, 2, 1}}, {4, {4, 4}}};
    EXPECT_EQ(load_gate_pairs(*conn), want);

    ASSERT_TRUE(conn->exec("DROP TABLE gates"));
    // A missing table reads as no links, not as a failure.
    EXPECT_EQ(load_gate_pairs(*conn), GateGraph{});
}

TEST_F(SdeLookupsTest, TheGateGraphIsSharedUntilTheFileChanges) {
    EXPECT_EQ(gate_graph_cached(), nullptr);
    EXPECT_FALSE(fs::exists(db()));

    sql("INSERT INTO gates VALUES (1, 2)");
    // Taken after the first write, so that it can be put back once the content has changed.
    const auto stamp = fs::last_write_time(db());
    auto first = gate_graph_cached();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (GateGraph{{1, {2}}, {2, {1}}}));
    // Compares the pointers, so an equal graph loaded again would fail. The checks with a star
    // compare contents.
    EXPECT_EQ(gate_graph_cached(), first) << "the same graph, not a copy";

    // Changed content under the same time is not looked at: the time is the key.
    sql("INSERT INTO gates VALUES (2, 3)");
    // The insert changed the file's time, so it is set back to make the file look untouched.
    fs::last_write_time(db(), stamp);
    EXPECT_EQ(gate_graph_cached(), first);

    // A whole second makes the new time differ even where the file system stores times coarsely.
    fs::last_write_time(db(), stamp + std::chrono::seconds(1));
    auto second = gate_graph_cached();
    ASSERT_NE(second, nullptr);
    // The first graph is still held here, so the second can't have been placed at its address by
    // chance.
    EXPECT_NE(second, first);
    EXPECT_EQ(*second, (GateGraph{{1, {2}}, {2, {1, 3}}, {3, {2}}}));
    EXPECT_EQ(*first, (GateGraph{{1, {2}}, {2, {1}}})) << "a caller's graph never changes under it";
}

TEST_F(SdeLookupsTest, ItemSizesUseThePackagedVolumeOfShips) {
    // The ninth value is the volume that is used when no packaged volume can be had.
    sql("INSERT INTO type_info VALUES"
        " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', 1, 1, 27289.0, 1),"
        " (588, 'Reaper', 25, 'Frigate', 6, 'Ship', 1, 1, 27500.0, 1),"
        " (589, 'Executioner', 25, 'Frigate', 6, 'Ship', 1, 1, 28100.0, 1),"
        " (22, 'Arkonor', 450, 'Arkonor', 25, 'Asteroid', NULL, 100, 16.0, 1),"
        " (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
        " (590, 'Odd Ship', 25, 'Frigate', 6, 'ship', 1, 1, 30000.0, 1)");
    // One good answer, one 404, and one whose packaged_volume is text. The last two must fall back
    // to the stored volumes, 27500 and 28100.
    esi.reply("GET", "/universe/types/587", FakeReply::json(200, R"({"type_id":587,"packaged_volume":2500.0})"));
    esi.reply("GET", "/universe/types/588", FakeReply::json(404, R"({"error":"Type not found"})"));
    esi.reply("GET", "/universe/types/589", FakeReply::json(200, R"({"type_id":589,"packaged_volume":"2500"})"));

    // 34 is asked for twice and appears once in the result; 99999999 has no row and is left out.
    const std::vector<int64_t> ids = {587, 588, 589, 22, 34, 590, 99999999, 34};
    const std::map<int64_t, ItemSize> want = {
        {587, {"Rifter", 2500.0}},       {588, {"Reaper", 27500.0}},   {589, {"Executioner", 28100.0}},
        {22, {"Arkonor", 16.0}},         {34, {"Tritanium", 0.01}},    {590, {"Odd Ship", 30000.0}},
    };
    EXPECT_EQ(load_item_sizes(ids), want);
    EXPECT_EQ(esi.count("GET", "/universe/types/587"), 1u);
    EXPECT_EQ(esi.count("GET", "/universe/types/22"), 0u) << "only ships are asked about";
    EXPECT_EQ(esi.count("GET", "/universe/types/590"), 0u) << "the category must be exactly Ship";

    // The static cache answers the second time, even with ESI gone.
    esi.stop();
    // 587 is the telling entry: its 2500 differs from the stored 27289, so it can't have come from
    // the database. For 588 the stored volume is expected again, as in the first call.
    EXPECT_EQ(load_item_sizes(std::vector<int64_t>{587, 588}),
              (std::map<int64_t, ItemSize>{{587, {"Rifter", 2500.0}}, {588, {"Reaper", 27500.0}}}));
}

}  // namespace
}  // namespace vantrel::core
