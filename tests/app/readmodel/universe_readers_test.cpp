/*
 * Readers that answer from universe.db are run here against a database filled by raw SQL and
 * compared with exact expected values. They take no database path, so the fixture's temporary home
 * and db() must agree with the path the readers work out for themselves. The first test never
 * opens the database through sql(), while the others insert rows and then look up good, unreadable
 * and absent ids. A value that can't be read gives the same empty answer as a row that isn't
 * there.
 */
#include "app/readmodel/universe_readers.hpp"

#include "app/readmodel/market_search.hpp"
#include "app/readmodel/market_types.hpp"
#include "app/readmodel/pilot_location.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so every test gets its own TempHome and rows inserted
// by one aren't counted on by another.
class UniverseReadersTest : public ::testing::Test {
protected:
    test::TempHome home;

    fs::path db() const { return core::universe_db_path(); }

    // Inserts go in without any CREATE TABLE, so opening the database has to supply the tables.
    // The text may hold several statements parted by semicolons. A failed ASSERT here returns from
    // this helper only: the test is marked failed but its body runs on.
    void sql(std::string_view text) {
        auto conn = core::open_universe_db(db());
        ASSERT_TRUE(conn) << conn.error().text;
        auto done = conn->exec(text);
        ASSERT_TRUE(done) << done.error().text << "\n" << text;
    }
};

// A reader run before the star map is downloaded must not leave an empty
// universe.db behind, which would pass for static data that isn't there.
TEST_F(UniverseReadersTest, WithoutStaticDataEveryReaderGivesNothingAndMakesNoFile) {
    // With the folder in place, a reader that opened the database in a creating mode would succeed
    // in making the file, and the check at the end would see it. Without the folder, the file
    // could be absent merely because it had nowhere to go.
    fs::create_directories(db().parent_path());
    const std::vector<int64_t> ids = {34};
    const PlaceLookup lookup{.character_id = 9001, .cache = core::open_static_cache()};

    const auto [corps, factions] = agent_corps_and_factions();
    EXPECT_TRUE(corps.empty());
    EXPECT_TRUE(factions.empty());
    EXPECT_EQ(system_name_security(30000142), std::nullopt);
    EXPECT_EQ(agent_station_system(60003760), std::nullopt);
    EXPECT_EQ(station_system_id(60003760), std::nullopt);
    EXPECT_TRUE(search_market_types("Tritanium", 10).empty());
    EXPECT_TRUE(market_type_names_fill(ids).empty());
    EXPECT_EQ(market_type_by_name("Tritanium"), std::nullopt);
    EXPECT_EQ(location_system_id_cached(lookup, 60003760), std::nullopt);
    EXPECT_EQ(core::agents_count(), std::nullopt);
    EXPECT_TRUE(core::agents_list().empty());
    EXPECT_TRUE(core::agent_divisions().empty());
    // Has to stay last, since it covers the cache opened above as well as each reader called
    // before it.
    EXPECT_FALSE(fs::exists(db()));
}

TEST_F(UniverseReadersTest, AgentOwnersArePirateWhenAnyOfTheirAgentsIs) {
    // Agents 1 and 2 share corporation 1000125 and differ in the value after the faction name, 0
    // and 1. That single 1 makes both their corporation and their faction pirate. Agent 4 carries
    // 2 there, so a value other than 1 counts too.
    sql("INSERT INTO agents VALUES"
        " (1, 'A', 4, 'BasicAgent', 'Security', 0, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 0, 60003760, 30000142),"
        " (2, 'B', 3, 'BasicAgent', 'Security', 0, 1000125, 'CONCORD', 500006, 'CONCORD Assembly', 1, 60003760, 30000142),"
        " (3, 'C', 4, 'BasicAgent', 'Mining', 0, 1000080, 'Ministry', 500003, 'Amarr Empire', 0, 60008494, 30002187),"
        " (4, 'D', 4, 'BasicAgent', 'Mining', 0, 1000127, 'Guristas', 500010, 'Guristas Pirates', 2, 60001, 30001),"
        " (5, 'E', 1, 'BasicAgent', 'Mining', 0, 1000200, 'Unaligned', 0, '', 0, 60002, 30002),"
        " (6, 'F', 1, 'BasicAgent', 'Mining', 0, 'abc', 'Odd Corp', 'xyz', 'Odd Faction', 0, 60003, 30003)");
    const auto [corps, factions] = agent_corps_and_factions();
    const AgentOwners want_corps = {{1000125, {"CONCORD", true}},
                                    {1000080, {"Ministry", false}},
                                    {1000127, {"Guristas", true}},
                                    {1000200, {"Unaligned", false}}};
    // Six agents leave three factions: agents 1 and 2 share one, agent 5 has faction 0 and agent 6
    // has text for an id.
    const AgentOwners want_factions = {{500006, {"CONCORD Assembly", true}},
                                       {500003, {"Amarr Empire", false}},
                                       {500010, {"Guristas Pirates", true}}};
    EXPECT_EQ(corps, want_corps) << "a corporation id that is text reads as no corporation";
    EXPECT_EQ(factions, want_factions) << "faction 0 is no faction";
}

TEST_F(UniverseReadersTest, SystemsGiveTheirNameAndSecurity) {
    // Amarr's security is inserted as the integer 1 and expected back as 1.0, and Jita's 0.9459
    // must come back unrounded.
    sql("INSERT INTO systems VALUES (30000142, 'Jita', 20000020, 10000002, 0.9459, NULL),"
        " (30002187, 'Amarr', 20000322, 10000043, 1, NULL),"
        " (30000001, 'Odd', 20000001, 10000001, 'high', NULL)");
    struct Case {
        int64_t id;
        std::optional<SystemNameSecurity> want;
    };
    // System 30000001 has a row and a readable name, yet the whole answer is empty; the name isn't
    // returned with a made-up security.
    const Case cases[] = {
        {30000142, SystemNameSecurity{"Jita", 0.9459}},
        {30002187, SystemNameSecurity{"Amarr", 1.0}},
        {30000001, std::nullopt},   // a security that is no number
        {31000000, std::nullopt},
        {0, std::nullopt},
        {-30000142, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(system_name_security(c.id), c.want) << c.id;
}

TEST_F(UniverseReadersTest, AStationsSystemComesFromTheStationsElseTheAgents) {
    // The second stations row has 'x' as its system, so only agent 2 can place station 60000001.
    // Agent 3 puts 60003760 in 30009999 where the stations table says 30000142, which shows which
    // table gave the answer.
    sql("INSERT INTO npc_stations VALUES (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1),"
        " (60000001, 'x', 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1);"
        "INSERT INTO agents VALUES"
        " (1, 'A', 4, 'BasicAgent', 'Security', 0, 1, 'C', 1, 'F', 0, 60008494, 30002187),"
        " (2, 'B', 4, 'BasicAgent', 'Security', 0, 1, 'C', 1, 'F', 0, 60000001, 30000001),"
        " (3, 'C', 4, 'BasicAgent', 'Security', 0, 1, 'C', 1, 'F', 0, 60003760, 30009999)");
    // The two readers differ in their sources: station_system_id tries the stations and then the
    // agents, agent_station_system looks at the agents alone.
    struct Case {
        int64_t station;
        std::optional<int64_t> station_system, agent_system;
    };
    const Case cases[] = {
        {60003760, 30000142, 30009999},    // the stations table wins
        {60008494, 30002187, 30002187},    // only an agent's station
        {60000001, 30000001, 30000001},    // a stations row that doesn't read
        {1035466617946, std::nullopt, std::nullopt},   // a player structure
        {0, std::nullopt, std::nullopt},
        {-60003760, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(station_system_id(c.station), c.station_system) << c.station;
        EXPECT_EQ(agent_station_system(c.station), c.agent_system) << c.station;
    }
}

}  // namespace
}  // namespace vantrel::app
