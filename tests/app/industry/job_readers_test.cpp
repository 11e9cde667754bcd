/*
 * Checks the small readers and map builders that job costing draws on. The fixture tests read
 * stored costs, fees and station systems from an in-memory database that also holds unreadable
 * rows. The others pass plain values to functions that index blueprints, pick the materials still
 * in need of a price, merge prices and work out margins.
 */
#include "app/industry/job_readers.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// A table without the archive's constraints, so rows the readers must skip can exist.
class JobReaders : public ::testing::Test {
protected:
    core::DbConn db;
    // Columns without declared types let SQLite keep text in place of an id or a number.
    JobReaders() {
        db = MUST(core::DbConn::open(":memory:"));
        MUST(db.exec("CREATE TABLE industry_jobs (job_id, material_cost, cost);"
                     "CREATE TABLE npc_stations (id, system_id);"));
    }
};

TEST_F(JobReaders, StoredCostsSkipUnreadableRowsAndAFailedStatementGivesNone) {
    // Text as a cost and text as a job id each drop their own row. The stored -1 and 0 must both
    // come through, because they mean different things to the price lookup tested below.
    MUST(db.exec("INSERT INTO industry_jobs VALUES (1, -1, 0), (2, 0, 0), (3, 'lots', 0), (4, 12, 0),"
                 "('x', 5, 0), (5, 2.5, 0)"));
    EXPECT_EQ(read_job_costs(db), (JobCostMap{{1, -1}, {2, 0}, {4, 12}, {5, 2.5}}));
    // With the table gone the reader gives an empty map, not an error.
    MUST(db.exec("DROP TABLE industry_jobs"));
    EXPECT_TRUE(read_job_costs(db).empty());
}

TEST_F(JobReaders, SingleValuesOfFeesAndStationSystems) {
    EXPECT_EQ(total_job_fees(db), 0.0) << "an empty table";
    // The fees are in the last column; the material costs are zero here, so summing the wrong
    // column would show.
    MUST(db.exec("INSERT INTO industry_jobs VALUES (1, 0, 100), (2, 0, 2.5);"
                 "INSERT INTO npc_stations VALUES (60003760, 30000142), (60000004, 'x')"));
    EXPECT_EQ(total_job_fees(db), 102.5);
    EXPECT_EQ(station_system(db, 60003760), 30000142);
    EXPECT_FALSE(station_system(db, 60008494).has_value()) << "no row";
    EXPECT_FALSE(station_system(db, 60000004).has_value()) << "not an integer";
}

TEST(JobReaderMaps, BlueprintCopiesByItemAndALaterPilotWins) {
    // Both pilots list item 5001. The index follows the order of the pilots, so Bo's 6 replaces
    // Ann's 10. Of the three numbers at the end of each entry the middle one is kept, as the 8 of
    // item 5002 shows.
    ScanPilot ann, bo;
    ann.blueprints = {{691, "Ann", 5001, -1, 10, 20}, {1002, "Ann", 5002, 4, 8, 16}};
    bo.blueprints = {{691, "Bo", 5001, 3, 6, 12}};   // transferred since
    const std::vector<ScanPilot> pilots = {ann, bo};
    EXPECT_EQ(blueprint_index_by_item(pilots), (BlueprintItemIndex{{5001, {691, 6}}, {5002, {1002, 8}}}));
}

TEST(JobReaderMaps, OnlyManufacturingJobsWithoutAKnownCostAskForMissingPrices) {
    BlueprintMap recipes;
    recipes[691].materials = {{34, 100}, {35, 10}};
    recipes[1002].materials = {{34, 10}, {36, 1}};
    // A stored -1 stands for a cost not yet known, so that job asks for prices again. Zero counts
    // as known and does not.
    const JobCostMap known = {{1, -1}, {2, 0}, {3, 150}};
    // The activity is a JSON value and not a number, so that a case can pass the text "1" and
    // check that it is not taken for manufacturing.
    auto job = [](int64_t id, json::value activity, int64_t bp) {
        return json::object{{"job_id", id}, {"activity_id", activity}, {"blueprint_type_id", bp}};
    };
    struct Case { const char* what; json::array jobs; domain::PriceMap prices; std::set<int64_t> want; };
    const Case cases[] = {
        {"stored with -1 asks again", {job(1, 1, 691)}, {}, {34, 35}},
        {"stored with 0 does not", {job(2, 1, 691)}, {}, {}},
        {"a new job", {job(9, 1, 1002)}, {}, {34, 36}},
        {"research never asks", {job(9, 3, 691)}, {}, {}},
        {"an activity that is no integer", {job(9, "1", 691)}, {}, {}},
        {"no activity at all", {json::object{{"job_id", 9}, {"blueprint_type_id", 691}}}, {}, {}},
        {"a blueprint without a recipe", {job(9, 1, 4242)}, {}, {}},
        {"two jobs, each material once", {job(8, 1, 691), job(9, 1, 1002)}, {}, {34, 35, 36}},
        {"already priced is not asked", {job(9, 1, 691)}, {{34, 5.0}}, {35}},
    };
    for (const auto& c : cases) {
        // Each case also carries a second pilot whose reply is an error object instead of a list;
        // it must add nothing.
        const std::vector<FetchedJobs> replies = {{90000001, c.jobs}, {90000002, json::object{{"error", "x"}}}};
        const auto got = unpriced_material_ids(replies, known, recipes, c.prices);
        // Compared as sets, so the order of the returned ids doesn't matter.
        EXPECT_EQ(std::set<int64_t>(got.begin(), got.end()), c.want) << c.what;
    }
}

TEST(JobReaderMaps, MergedPricesReplaceAndMarginsFollowTheIdeas) {
    domain::PriceMap running = {{34, 5}, {35, 9}};
    // An existing price is replaced (35 goes from 9 to 10), a new one is added, and 34 is left
    // alone.
    merge_prices(running, {{35, 10}, {36, 1}});
    EXPECT_EQ(running, (domain::PriceMap{{34, 5}, {35, 10}, {36, 1}}));

    auto idea = [](int64_t product, double revenue, double each_cost) {
        MakeIdea i;
        i.product_type_id = product;
        i.revenue = revenue;
        // The same amount goes into five cost fields, so an idea's total cost is five times the
        // argument.
        i.material_cost = i.job_fee = i.haul_cost = i.courier_cost = i.sales_fees = each_cost;
        return i;
    };
    const std::vector<MakeIdea> ideas = {idea(587, 1000, 50), idea(1001, 0, 10), idea(1003, 100, 40),
                                         idea(587, 2000, 100)};
    // The margin is revenue less all five costs, divided by revenue: for 1003 that is (100 - 200)
    // / 100 = -1. Zero revenue gives 0 and is not divided by. Four ideas give three entries
    // because 587 appears twice.
    const auto margins = estimated_margins(ideas);
    ASSERT_EQ(margins.size(), 3u);
    EXPECT_DOUBLE_EQ(margins.at(587), 0.75) << "the later idea wins";
    EXPECT_EQ(margins.at(1001), 0.0) << "no revenue";
    EXPECT_DOUBLE_EQ(margins.at(1003), -1.0) << "costs above revenue";
}

}  // namespace
}  // namespace vantrel::app
