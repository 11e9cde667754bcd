/*
 * Checks how the watch area's centre is found when none is typed, and what happens without a star
 * map. Rows are planted by SQL in the user and universe databases, and the lookups then have to
 * join a job's station to its system.
 */
#include "app/gankwatch/area_lookup.hpp"

#include "app/gankwatch/kill_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/result.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/gankwatch/watch_area.hpp"
#include "tests/support/gank_world.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::GankWorld;

void sql_user(std::string_view text) { MUST(MUST(open_user_db())->exec(text)); }
void sql_universe(std::string_view text) { MUST(MUST(core::open_universe_db(core::universe_db_path())).exec(text)); }

domain::Cfg blank_centre() {
    domain::Cfg cfg;
    // A single blank, not an empty text, so the lookup has to treat white space as no centre.
    cfg.center = " ";
    return cfg;
}

TEST(AreaLookup, ABlankCentreIsWhereTheLastManufacturingJobStarted) {
    GankWorld w;
    EXPECT_EQ(watch_area(blank_centre()).error().text, domain::kNoHomeText);
    EXPECT_FALSE(home_system());

    sql_universe("INSERT INTO npc_stations VALUES (60000001, 30000002, 1000125, 'x', 0.5, 0.05, 1, 1),"
                 " (60000002, 30000003, 1000125, 'x', 0.5, 0.05, 1, 1)");
    // The newest job is research, the next newest at a player structure: the
    // home is the station of the manufacturing job before them.
    sql_user("INSERT INTO industry_jobs VALUES"
             " (1, 1, 1, 100, 101, 1, 1, 0, 0, 60000001, '2025-02-01T00:00:00Z', '2025-02-02T00:00:00Z', 'delivered'),"
             " (2, 1, 1, 100, 101, 1, 1, 0, 0, 1035466617946, '2025-02-10T00:00:00Z', '2025-02-11T00:00:00Z', 'active'),"
             " (3, 1, 3, 100, 101, 1, 1, 0, 0, 60000002, '2025-02-20T00:00:00Z', '2025-02-21T00:00:00Z', 'active'),"
             " (4, 1, 1, 100, 101, 1, 1, 0, 0, 60009999, '2025-01-01T00:00:00Z', '2025-01-02T00:00:00Z', 'delivered')");
    // Job 1 started at station 60000001, which was inserted with system 30000002. Job 4 is
    // manufacturing too, but older, so its station without a row doesn't matter.
    EXPECT_EQ(home_system(), test::kL2);
    auto area = watch_area(blank_centre());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->name, "L2");
}

TEST(AreaLookup, WithoutTheStarMapThereIsNoArea) {
    test::GankTestEnv env;
    // Drops a map loaded by an earlier test, which could otherwise answer in place of the absent
    // database.
    reset_universe_map_for_tests();
    domain::Cfg cfg;
    cfg.center = "Hub";
    EXPECT_EQ(watch_area(cfg).error().text, kNoStarMapText);
    // A failed lookup must not leave a new database file behind.
    EXPECT_FALSE(std::filesystem::exists(core::universe_db_path()));
}

}  // namespace
}  // namespace vantrel::app
