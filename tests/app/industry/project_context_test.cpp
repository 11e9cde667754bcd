/*
 * Checks what industry planning answers when item data from a universe database is combined with
 * the result of a scan. The fixture writes that database into a temporary home, a test may then
 * publish a scan through the real worker, and only after that does it load a context and query it.
 * Scan state and static tables outlive a single context, so they are reset around each fixture
 * test. The later tests compare planning one project with planning a whole book, and pin down when
 * the static tables are read again or kept.
 */
#include "app/industry/project_context.hpp"

#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr int64_t kRifter = 587, kRifterBp = 691, kT2 = 11400, kT2Bp = 11401, kNoBp = 999;
constexpr int64_t kTwoBps = 600, kPlate = 700, kPlateBp = 701;
constexpr int64_t kJita = 60003760, kHome = 1'035'466'617'946;
constexpr int64_t kIndustry = 3380, kMassProduction = 3387, kAdvancedMass = 24625, kAdvancedIndustry = 3388;

// A small universe.db: a few skills, a ship built from plates, a Tech II item,
// a product two blueprints make, an item with none, and the Jita 4-4 station.
class ProjectContextTest : public ::testing::Test {
protected:
    // Declared as a member so that it exists before the constructor body writes the database, and
    // is removed only after the destructor body has joined the workers.
    test::TempHome home;

    ProjectContextTest() {
        // Both resets come first because another test in the same process may have left a scan or
        // loaded tables behind.
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
        // The rows carry the edge cases. Product 600 has two blueprints, and 602 is inserted
        // before 601 so that insertion order cannot pass for lowest id. Types 600 and 691 and the
        // skills have 0 in the last column, the market flag. In bp_activity the last number is
        // units per run: 10 plates, but one Rifter.
        test::write_installed_universe(
            "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
            " (3380, 'Industry', 268, 'Production', 16, 'Skill', NULL, 1, 0.01, 0),"
            " (3387, 'Mass Production', 268, 'Production', 16, 'Skill', NULL, 1, 0.01, 0),"
            " (24625, 'Advanced Mass Production', 268, 'Production', 16, 'Skill', NULL, 1, 0.01, 0),"
            " (3388, 'Advanced Industry', 268, 'Production', 16, 'Skill', NULL, 1, 0.01, 0),"
            " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),"
            " (691, 'Rifter Blueprint', 105, 'Frigate Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 0),"
            " (11400, 'Jaguar', 324, 'Assault Frigate', 6, 'Ship', 2, 1, 27289, 1),"
            " (600, 'ÄRGER Module', 60, 'Module', 7, 'Module', NULL, 1, 5, 0),"
            " (700, 'Plate', 60, 'Module', 7, 'Module', NULL, 1, 5, 1),"
            " (999, 'Loot', 60, 'Module', 7, 'Module', NULL, 1, 5, 1);"
            "INSERT INTO bp_activity VALUES (691, 'manufacturing', 8750, 587, 1), (11401, 'manufacturing', 100000, 11400, 1),"
            " (602, 'manufacturing', 60, 600, 1), (601, 'manufacturing', 30, 600, 2), (701, 'manufacturing', 600, 700, 10);"
            "INSERT INTO bp_materials VALUES (691, 700, 5), (691, 34, 100), (11401, 34, 1), (601, 34, 1), (602, 34, 1),"
            " (701, 34, 10);"
            "INSERT INTO bp_skills VALUES (691, 3380, 1), (11401, 3388, 1);"
            "INSERT INTO npc_stations VALUES (60003760, 30000142, 1000035, 'Plant', 0.5, 0.05, 1, 1);");
    }
    // The order matters: the scan work is cleared first, then running threads are joined with a
    // deadline 10 s ahead, and only then is the shared state reset, so that no worker is still
    // using what is being reset.
    ~ProjectContextTest() override {
        set_industry_scan_work({});
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
    }

    // Skills map a skill id to its trained level. Running jobs and blueprints keep their defaults
    // until a test sets them on the pushed pilot.
    static ScanPilot pilot(std::string name, int64_t id, std::unordered_map<int64_t, int64_t> skills) {
        return ScanPilot{.name = std::move(name), .character_id = id, .skills = std::move(skills)};
    }
    // The home index 0.05 and the index 0.08 of system 30000142 differ on purpose, so a wrong
    // choice between them shows up in a result. The third structure factor, 0.97, is a multiplier,
    // while a build place holds the saving, 1 - 0.97.
    static IndustryScan base_scan() {
        IndustryScan s;
        s.build_station = kHome;
        s.cost_index = 0.05;
        s.facility_tax = 0.01;
        s.structure = {0.99, 1.0, 0.97};
        s.cost_indices = {{30000142, 0.08}};
        s.skill_index = {{"Industry", kIndustry},
                         {"Mass Production", kMassProduction},
                         {"Advanced Mass Production", kAdvancedMass},
                         {"Advanced Industry", kAdvancedIndustry}};
        return s;
    }
    // Publishes a scan the way the program does: install the work, start the worker, wait for it
    // to end, then require a stored result. Call it before context(), which picks up the scan when
    // it loads. The return type must be void because ASSERT_TRUE returns from the function on
    // failure.
    static void scanned(IndustryScan scan) {
        // The scan is captured by value because the work runs on another thread.
        set_industry_scan_work([scan] { return std::expected<IndustryScan, std::string>(scan); });
        ASSERT_TRUE(ensure_industry_worker().has_value());
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        ASSERT_TRUE(industry_view().last_scan);
    }
    static ProjectContext context() {
        auto ctx = load_project_context();
        // The error text is only evaluated when the check fails, so error() is not called on a
        // result that holds a value.
        EXPECT_TRUE(ctx.has_value()) << ctx.error().text;
        return std::move(*ctx);
    }
    // Sets the file time explicitly instead of relying on a rewrite, which could fall within the
    // same second as the earlier load.
    static void touch_universe(std::chrono::seconds ahead) {
        std::filesystem::last_write_time(core::universe_db_path(),
                                         std::filesystem::file_time_type::clock::now() + ahead);
    }
};

TEST_F(ProjectContextTest, WithoutAScanEveryLookupStillAnswers) {
    const ProjectContext ctx = context();
    EXPECT_FALSE(ctx.scan);
    EXPECT_TRUE(capable_pilots(ctx, kRifter).empty());
    EXPECT_TRUE(owned_blueprints_for(ctx, kRifter).empty());
    EXPECT_EQ(blueprint_me_for(ctx, kRifter), 10);
    EXPECT_EQ(blueprint_me_for(ctx, kT2), 2) << "a Tech II product is assumed at ME 2";
    // A day of 86400 s holds 9.87 runs of 8750 s, and only whole runs count, hence 9.
    EXPECT_EQ(runs_per_job(ctx, kRifter).runs, 9) << "8750 s a run without skills";
    EXPECT_EQ(runs_per_job(ctx, kNoBp).runs, 24) << "no blueprint: an hour a run";
    EXPECT_EQ(build_place_factors(ctx, kJita), (BuildPlace{1.0, 1.0, 0.0, 0.0025, 0.0, false}));
    EXPECT_TRUE(stock_at_location(ctx, kHome).here.empty());
    // Station names come from the scan, so without one the id is shown even though the station has
    // a row in the database. Type names come from the static tables and need no scan.
    EXPECT_EQ(station_name_or_id(ctx, kJita), "station 60003760");
    EXPECT_EQ(type_name_or_id(ctx, kRifter), "Rifter");
    EXPECT_EQ(type_name_or_id(ctx, 12345), "Type 12345");
}

TEST_F(ProjectContextTest, StaticTablesKeepTheLowestBlueprintAndNameWhatTheFormsFind) {
    const ProjectContext ctx = context();
    const ProjectStaticTables& t = *ctx.tables;
    EXPECT_EQ(t.by_product.at(kTwoBps).bp_id, 601);
    // Blueprint 601 makes 2 units a run and 602 makes 1, so this also proves that the quantity
    // comes from the chosen blueprint.
    EXPECT_EQ(t.plan_blueprints.at(kTwoBps).units_per_run, 2);
    EXPECT_EQ(t.product_by_blueprint.at(601), kTwoBps);
    EXPECT_FALSE(t.product_by_blueprint.contains(602));
    EXPECT_EQ(t.item_names.at("tritanium"), 34);
    EXPECT_EQ(t.item_names.at("ärger module"), kTwoBps) << "a product, though not on the market, in Unicode lower case";
    // A blueprint can be found by name though it is off the market. The skill below is off the
    // market too, but is neither a product nor a blueprint, so it is left out.
    EXPECT_EQ(t.item_names.at("rifter blueprint"), kRifterBp);
    EXPECT_FALSE(t.item_names.contains("industry"));
}

TEST_F(ProjectContextTest, PilotsSlotsBlueprintsAndRunsFromTheScan) {
    IndustryScan s = base_scan();
    s.pilots.push_back(pilot("Zero", 1, {{kIndustry, 0}, {kMassProduction, 5}}));
    s.pilots.push_back(pilot("Busy", 2, {{kIndustry, 1}, {kMassProduction, 1}}));
    s.pilots.back().running_mfg_jobs = 3;
    s.pilots.push_back(pilot("Fast", 3, {{kIndustry, 5}, {kMassProduction, 4}, {kAdvancedMass, 2}}));
    // The copy has the better ME and comes first in the list, so neither ME nor scan order can
    // explain the original winning. The third entry is not a Rifter blueprint and must be ignored.
    s.pilots.back().blueprints = {OwnedBlueprint{.type_id = kRifterBp, .runs = 10, .me = 10, .te = 20},
                                  OwnedBlueprint{.type_id = kRifterBp, .runs = -1, .me = 8, .te = 4},
                                  OwnedBlueprint{.type_id = 34}};
    scanned(s);
    const ProjectContext ctx = context();

    // Slots are 1 plus the levels of both mass production skills, less running jobs. Fast has 1 +
    // 4 + 2 = 7 free; Busy has 1 + 1 - 3, which is held at 0 instead of going negative.
    EXPECT_EQ(capable_pilots(ctx, kRifter),
              (std::vector<CapablePilot>{{"Busy", 2, 0}, {"Fast", 3, 7}}))
        << "Industry 0 is never capable; 3 running jobs on 2 slots leave 0";
    EXPECT_TRUE(capable_pilots(ctx, kNoBp).empty());
    EXPECT_TRUE(capable_pilots(ctx, kT2).empty()) << "nobody has Advanced Industry";

    const auto owned = owned_blueprints_for(ctx, kRifter);
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0].blueprint.runs, -1) << "the original before the better copy";
    EXPECT_EQ(blueprint_me_for(ctx, kRifter), 8);
    // 8750 s × (1 - 4 %) TE × (1 - 20 %) Industry 5 = 6720 s; 24 h of it is 12 runs.
    const JobRuns runs = runs_per_job(ctx, kRifter);
    EXPECT_EQ(runs.runs, 12);
    EXPECT_TRUE(runs.copy_runs.empty()) << "an original has no run limit";
    EXPECT_EQ(runs_per_job(ctx, kNoBp).runs, 24);
    // At the base 100000 s a day holds 0.86 of a run, yet a job still gets at least one.
    EXPECT_EQ(runs_per_job(ctx, kT2).runs, 1) << "over a day a run";
}

TEST_F(ProjectContextTest, CopiesGiveTheirRunsBestFirst) {
    for (bool swapped : {false, true}) {
        IndustryScan s = base_scan();
        s.pilots.push_back(pilot("Ann", 1, {{kIndustry, 5}}));
        // Swapping the ME values while the run counts stay in place shows that copies are ordered
        // by ME, not by scan order or runs. A copy with 0 runs is still listed.
        s.pilots.back().blueprints = {OwnedBlueprint{.type_id = kRifterBp, .runs = 5, .me = swapped ? 8 : 10},
                                      OwnedBlueprint{.type_id = kRifterBp, .runs = 0, .me = swapped ? 10 : 8}};
        scanned(s);
        const ProjectContext ctx = context();
        EXPECT_EQ(runs_per_job(ctx, kRifter).copy_runs, swapped ? (std::vector<int64_t>{0, 5}) : (std::vector<int64_t>{5, 0}));
        EXPECT_EQ(blueprint_me_for(ctx, kRifter), 10);
    }
}

TEST_F(ProjectContextTest, BuildPlacesAndTheirCostIndex) {
    IndustryScan s = base_scan();
    s.names = {{kJita, "Jita IV - Moon 4"}};
    scanned(s);
    const ProjectContext ctx = context();
    // The saving is written as 1 - 0.97 because in doubles that is not the same value as 0.03, and
    // an exact comparison would tell them apart.
    const BuildPlace home_place{0.99, 1.0, 1 - 0.97, 0.01, 0.05, false};
    EXPECT_EQ(build_place_factors(ctx, 0), home_place);
    EXPECT_EQ(build_place_factors(ctx, kHome), home_place);
    EXPECT_EQ(build_place_factors(ctx, kJita), (BuildPlace{1.0, 1.0, 0.0, 0.0025, 0.08, true}))
        << "an NPC station costs at its own system's index";
    EXPECT_EQ(station_name_or_id(ctx, kJita), "Jita IV - Moon 4");

    constexpr int64_t kUnseen = 1'000'000'000'000, kRefused = 1'000'000'000'001, kKnown = 1'000'000'000'002;
    const auto cache = core::open_static_cache();
    // These entries are written after the context was loaded, and the lookups below still see
    // them, so structure details are read when asked for and not fixed at load.
    MUST(core::ttl_put(cache, "structure:1000000000001", json::parse(R"({"name":""})"), 3600));
    MUST(core::ttl_put(cache, "structure:1000000000002", json::parse(R"({"name":"Fort","solar_system_id":30000142})"), 3600));
    const BuildPlace fallback{1.0, 1.0, 0.0, 0.0025, 0.05, true};
    EXPECT_EQ(build_place_factors(ctx, kUnseen), fallback) << "a structure never read falls back to the home index";
    EXPECT_EQ(build_place_factors(ctx, kRefused), fallback) << "an unreadable structure counts as not found";
    EXPECT_EQ(build_place_factors(ctx, kKnown).cost_index, 0.08);
    EXPECT_EQ(build_place_factors(ctx, 60000001).cost_index, 0.05) << "a station the static data lacks";
}

TEST_F(ProjectContextTest, StockSplitsIntoHereAndEverywhereElse) {
    IndustryScan s = base_scan();
    s.assets = {{kHome, {{34, 100}}}, {kJita, {{34, 5}, {700, 2}}}, {42, {{34, 1}}}};
    scanned(s);
    const ProjectContext ctx = context();
    const StockSplit split = stock_at_location(ctx, kHome);
    // Only the asked location counts as here. Tritanium elsewhere is 5 at Jita plus 1 at location
    // 42, so 6, even though nothing else is known about 42.
    EXPECT_EQ(split.here, (domain::StockMap{{34, 100}}));
    EXPECT_EQ(split.elsewhere, (domain::StockMap{{34, 6}, {700, 2}}));
}

// Build place 0 means the home station. The default of one plate target lets the stock tests vary
// only date, id, amount and archive flag.
domain::Project project(uint64_t id, std::string created, int64_t want, bool archived = false, int64_t build_at = 0) {
    return domain::Project{.id = id,
                           .name = "p",
                           .created = std::move(created),
                           .archived = archived,
                           .build_at = build_at,
                           .targets = {{kPlate, want, domain::Purpose::keep}}};
}

TEST_F(ProjectContextTest, EarlierProjectsTakeTheStockFirst) {
    IndustryScan s = base_scan();
    s.assets = {{kHome, {{kPlate, 10}}}};
    scanned(s);
    const ProjectContext ctx = context();
    const auto here_used = [](const domain::BuildPlan& plan) {
        auto it = plan.stock_used.find(kPlate);
        // An item the plan takes nothing of has no entry, which counts as 0.
        return it == plan.stock_used.end() ? int64_t{0} : it->second;
    };
    domain::Book book;
    // Both projects have the same date, and the book lists id 2 first, so only the id can decide.
    // Of 10 plates, project 1 takes 8 and leaves 2 for project 2.
    book.projects = {project(2, "2026-01-01T00:00:00Z", 8), project(1, "2026-01-01T00:00:00Z", 8)};
    EXPECT_EQ(here_used(project_build_plan(ctx, book.projects[1], book)), 8) << "the smaller id goes first";
    EXPECT_EQ(here_used(project_build_plan(ctx, book.projects[0], book)), 2);

    book.projects[1].archived = true;
    EXPECT_EQ(here_used(project_build_plan(ctx, book.projects[0], book)), 8) << "an archived project takes nothing";
}

// Every project of a generated book gets from the whole-book pass exactly what
// its own evaluation gives, whatever places, dates and archive flags it mixes.
TEST_F(ProjectContextTest, TheWholeBookPassGivesEachProjectItsOwnPlan) {
    IndustryScan s = base_scan();
    s.assets = {{kHome, {{kPlate, 30}, {34, 5000}}}, {kJita, {{kPlate, 12}, {34, 800}}}, {42, {{kRifter, 2}}}};
    s.pilots.push_back(pilot("Ann", 1, {{kIndustry, 5}}));
    s.pilots.back().blueprints = {OwnedBlueprint{.type_id = kPlateBp, .runs = 20, .me = 10}};
    scanned(s);
    const ProjectContext ctx = context();
    // A fixed seed makes a failing round and project repeatable.
    std::mt19937 random(46);
    const int64_t places[] = {0, kHome, kJita, 42};
    const int64_t products[] = {kPlate, kRifter, kTwoBps, 34};
    for (int round = 0; round < 5; ++round) {
        domain::Book book;
        for (uint64_t id = 1; id <= 20; ++id) {
            // Multiplying by 7 modulo the prime 23 gives 20 distinct ids out of ascending order.
            // Twenty projects share four dates, so ties that need the id are certain. The amount 0
            // is a placeholder, since the targets are replaced below.
            domain::Project p = project(id * 7 % 23, fmt::format("2026-01-0{}", random() % 4), 0, random() % 5 == 0,
                                        places[random() % 4]);
            p.targets = {{products[random() % 4], static_cast<int64_t>(random() % 20) + 1, domain::Purpose::keep}};
            if (random() % 3 == 0) p.choices[kPlate] = random() % 2 == 0;
            book.projects.push_back(std::move(p));
        }
        const auto plans = project_book_plans(ctx, book);
        ASSERT_EQ(plans.size(), book.projects.size());
        // Plans come back in book order, not in the order in which stock is handed out, so the
        // same index fits both.
        for (size_t i = 0; i < book.projects.size(); ++i) {
            const auto own = project_build_plan(ctx, book.projects[i], book);
            EXPECT_EQ(plans[i].steps, own.steps) << "round " << round << " project " << i;
            EXPECT_EQ(plans[i].buys, own.buys) << "round " << round << " project " << i;
            EXPECT_EQ(plans[i].stock_used, own.stock_used) << "round " << round << " project " << i;
            EXPECT_EQ(plans[i].target_left, own.target_left) << "round " << round << " project " << i;
        }
    }
}

TEST_F(ProjectContextTest, StaticTablesLoadOncePerFileTime) {
    touch_universe(10s);
    const auto first = MUST(project_static_tables());
    EXPECT_EQ(MUST(project_static_tables()), first);
    EXPECT_EQ(project_static_table_loads_for_tests(), 1);

    // At least 10 s after the first time, so the key, which counts whole seconds, must change.
    touch_universe(20s);
    const auto second = MUST(project_static_tables());
    EXPECT_NE(second, first);
    EXPECT_EQ(first->types.at(kRifter).name, "Rifter") << "a context holding the old tables keeps them";
    EXPECT_EQ(project_static_table_loads_for_tests(), 2);

    // Empties the cache and sets the load count back to 0, so both threads start with nothing
    // loaded.
    reset_project_static_tables_for_tests();
    std::vector<std::shared_ptr<const ProjectStaticTables>> got(2);
    {
        // Each thread writes its own element, and the jthreads join at the end of the block, so
        // both results are complete before they are compared.
        std::jthread a([&] { got[0] = MUST(project_static_tables()); });
        std::jthread b([&] { got[1] = MUST(project_static_tables()); });
    }
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(project_static_table_loads_for_tests(), 1) << "two requests at once wait for one load";
}

TEST_F(ProjectContextTest, AFailedLoadKeepsTheTablesCachedBefore) {
    const auto before = MUST(project_static_tables());
    {
        auto conn = MUST(core::open_universe_db(core::universe_db_path()));
        // Text stands where the other rows hold a number, which makes reading the table fail.
        MUST(conn.exec("INSERT INTO type_info VALUES (35, 'Pyerite', 18, 'Mineral', 4, 'Material', NULL, 'many', 0.01, 1)"));
    }
    // Without a new file time the cached tables would be returned and the bad row never read. The
    // connection's block has ended by now, so closing it cannot change the time afterwards.
    touch_universe(30s);
    EXPECT_FALSE(load_project_context().has_value());
    {
        auto conn = MUST(core::open_universe_db(core::universe_db_path()));
        MUST(conn.exec("DELETE FROM type_info WHERE id = 35"));
    }
    // Restoring the old time makes the cached key match again. Getting the very same pointer
    // proves that the failed load did not replace or drop the tables; a reload would have produced
    // a new object.
    std::filesystem::last_write_time(core::universe_db_path(),
                                     std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(before->key))));
    EXPECT_EQ(MUST(project_static_tables()), before);
}

// Uses no fixture because the fixture would install the database. The reset is still needed, or
// tables cached by an earlier test could answer.
TEST(ProjectContextMissing, WithoutItemDataTheContextSaysSo) {
    test::TempHome home;
    reset_project_static_tables_for_tests();
    auto ctx = load_project_context();
    ASSERT_FALSE(ctx.has_value());
    EXPECT_EQ(ctx.error().text, kItemDataMissingText);
}

}  // namespace
}  // namespace vantrel::app
