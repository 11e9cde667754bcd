/*
 * Runs the project refresh against a real database in a temporary home: it reads game jobs and
 * sales, updates the stored project book and returns a list of problems, empty when all went well.
 * Each test saves a book, inserts rows with SQL, refreshes, then checks the loaded book or the raw
 * stored text. The last test pauses the refresh between its reads and its save to let a user
 * action in.
 */
#include "app/industry/project_refresh.hpp"

#include "app/industry/project_actions.hpp"
#include "app/industry/project_context.hpp"
#include "app/industry/project_store.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <condition_variable>
#include <future>
#include <mutex>

namespace vantrel::app {
namespace {

constexpr std::string_view kKey = "industry_projects";
constexpr int64_t kRifter = 587, kPlate = 700;
// The SQL rows below repeat these ids as plain numbers, so a change here has to be made there as
// well.
constexpr int64_t kAna = 9001, kBuyer = 777;

// A Rifter made from plates, and plates made ten a run, in the static data; the
// clock at 2026-03-10T12:00:00Z.
class ProjectRefreshTest : public ::testing::Test {
protected:
    // Declared first, so the temporary home exists before the constructor body writes to the
    // database and outlives the destructor body.
    test::TempHome home;
    test::FakePageClock clock{1773144000};

    // Industry state and static tables outlive a single test, so both are reset before this test's
    // universe is written; otherwise tables from an earlier test could still be in use.
    ProjectRefreshTest() {
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
        test::write_installed_universe(
            "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
            " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),"
            " (700, 'Plate', 60, 'Module', 7, 'Module', NULL, 1, 5, 1);"
            "INSERT INTO bp_activity VALUES (691, 'manufacturing', 3600, 587, 1), (701, 'manufacturing', 600, 700, 10);"
            "INSERT INTO bp_materials VALUES (691, 700, 5), (701, 34, 10);");
        // Broker fee and sales tax together take 8%, so a sale at 1000 brings in 920 a unit.
        MUST(core::setting_set(core::db_path(), "trader_fees", boost::json::parse(R"({"broker_pct":3,"sales_tax_pct":5})")));
    }
    // The pause hook may hold references to a finished test's local variables, so it is cleared
    // before another refresh can call it.
    ~ProjectRefreshTest() override {
        set_project_refresh_pause_for_tests({});
        reset_project_static_tables_for_tests();
    }

    // The inner MUST unwraps the opened database, the outer one the result of running the text, so
    // a bad row fails the test at once.
    static void sql(std::string_view text) { MUST(MUST(core::open_db(core::db_path())).exec(text)); }
    static domain::Book stored() { return MUST(load_project_book()); }

    // Project and job draw their ids from one counter: 1 and 2 are taken, so next_id is 3. The
    // target is 40 plates, of which the job's 2 runs make 20.
    static domain::Book plates_book() {
        domain::Project p{.id = 1,
                          .name = "Plates",
                          .created = "2026-03-01T00:00:00Z",
                          .targets = {domain::Target{kPlate, 40, domain::Purpose::sell}},
                          .jobs = {domain::Job{.id = 2, .type_id = kPlate, .runs = 2, .pilot = kAna}}};
        return domain::Book{.next_id = 3, .projects = {p}};
    }
};

TEST_F(ProjectRefreshTest, LinksGameJobsAndBooksSalesAfterFees) {
    MUST(save_project_book(plates_book()));
    // Job 501 fits the stored job in pilot, item and runs and starts after the project was
    // created. Job 502 starts before that date, and 503 has activity 5 instead of 1; neither may
    // end up in the book.
    sql("INSERT INTO industry_jobs VALUES"
        " (501, 9001, 1, 701, 700, 2, 20, 1500, 900, NULL, '2026-03-02T00:00:00Z', '2026-03-03T00:00:00Z', 'delivered'),"
        " (502, 9001, 1, 701, 700, 1, 10, 100, 90, NULL, '2026-02-01T00:00:00Z', '2026-02-02T00:00:00Z', 'delivered'),"
        " (503, 9001, 5, 701, 700, 1, 10, 100, 90, NULL, '2026-03-02T00:00:00Z', '2026-03-03T00:00:00Z', 'active');"
        "INSERT INTO transactions VALUES"
        " (70, 9001, '2026-03-04T00:00:00Z', 700, 15, 1000, 0, NULL, 777),"
        " (71, 9001, '2026-03-04T01:00:00Z', 700, 5, 1000, 0, NULL, 9001),"
        " (72, 9001, '2026-03-04T02:00:00Z', 587, 5, 1000, 0, NULL, NULL),"
        " (73, 9001, '2026-03-04T03:00:00Z', 700, 5, 1000, 1, NULL, NULL);");
    // Makes Ana known as an own pilot, which is what keeps sale 71, with her as the buyer, out of
    // the revenue.
    core::CharacterMap pilots;
    pilots[kAna] = core::Character{.character_id = kAna, .name = "Ana"};
    ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots));

    EXPECT_EQ(refresh_project_progress(), std::vector<std::string>{});
    const domain::Book book = stored();
    ASSERT_EQ(book.projects[0].jobs.size(), 1u) << "no context plan gives unplanned runs here: nothing appended";
    // Sale 70 is 15 units at 1000, so revenue is 15 × 920 = 13,800. With 15 of 20 plates sold the
    // job is still selling, not sold.
    EXPECT_EQ(book.projects[0].jobs[0],
              (domain::Job{.id = 2, .type_id = kPlate, .runs = 2, .pilot = kAna, .status = domain::ProjectStatus::selling,
                           .esi_job = 501, .end = "2026-03-03T00:00:00Z", .fee = 1500, .material_cost = 900,
                           .per_run = 10, .sold = 15, .revenue = 15 * (1000 * (1 - (3.0 + 5.0) / 100)), .game = "delivered"}));
    EXPECT_EQ(book.claimed_sales, (std::set<int64_t>{70})) << "a sale to an own pilot, a Rifter and a buy stay out";

    const auto before = test::raw_setting(kKey);
    EXPECT_EQ(refresh_project_progress(), std::vector<std::string>{});
    EXPECT_EQ(test::raw_setting(kKey), before) << "nothing new: nothing written";
}

TEST_F(ProjectRefreshTest, AnArchivedOrUnreadableBookIsLeftAlone) {
    domain::Book book = plates_book();
    book.projects[0].archived = true;
    MUST(save_project_book(book));
    // The row fits the stored job just as 501 does in the test above, so the archived flag is what
    // keeps it from being linked.
    sql("INSERT INTO industry_jobs VALUES"
        " (501, 9001, 1, 701, 700, 2, 20, 1500, 900, NULL, '2026-03-02T00:00:00Z', '2026-03-03T00:00:00Z', 'ready');");
    const auto before = test::raw_setting(kKey);
    EXPECT_EQ(refresh_project_progress(), std::vector<std::string>{});
    EXPECT_EQ(test::raw_setting(kKey), before);

    // Cut-off JSON: the refresh reports the problem and must leave the text as it is, since saving
    // a fresh book would wipe the user's projects.
    test::put_raw_setting(kKey, "{");
    EXPECT_EQ(refresh_project_progress(), std::vector<std::string>{std::string(kProjectBookUnreadableText)});
    EXPECT_EQ(test::raw_setting(kKey), "{");
}

TEST_F(ProjectRefreshTest, UnplannedRunsOfTheLoadedPlanAppendJobs) {
    domain::Book book = plates_book();
    // With no stored job to link to, a game job can enter the book only by being appended.
    book.projects[0].jobs.clear();
    book.projects[0].choices = {{kPlate, true}};
    MUST(save_project_book(book));
    sql("INSERT INTO industry_jobs VALUES"
        " (501, 9001, 1, 701, 700, 3, 30, 1500, 900, NULL, '2026-03-02T00:00:00Z', '2026-03-11T00:00:00Z', 'active'),"
        " (502, 9001, 1, 701, 700, 3, 30, 1500, 900, NULL, '2026-03-02T00:00:01Z', '2026-03-11T00:00:00Z', 'active'),"
        " (503, 9001, 1, 701, 700, 3, 30, 1500, 900, NULL, '2026-03-02T00:00:02Z', '2026-03-11T00:00:00Z', 'active');");
    EXPECT_EQ(refresh_project_progress(), std::vector<std::string>{});
    const domain::Book after = stored();
    ASSERT_EQ(after.projects[0].jobs.size(), 2u) << "40 plates are 4 runs: 3 leave 1, which still takes 3 more, then none";
    EXPECT_EQ(after.projects[0].jobs[1].id, 4u);
    EXPECT_EQ(after.projects[0].jobs[1].esi_job, 502);
    // New jobs take the next ids, 3 and 4, in the order of their start times, which lie one second
    // apart.
    EXPECT_EQ(after.projects[0].jobs[0].id, 3u);
    EXPECT_EQ(after.projects[0].jobs[0].esi_job, 501);
    EXPECT_EQ(after.projects[0].jobs[0].status, domain::ProjectStatus::building);
    EXPECT_EQ(after.projects[0].jobs[0].per_run, 10);
}

TEST_F(ProjectRefreshTest, AnActionDuringTheReadsIsKeptByTheRefresh) {
    MUST(save_project_book(plates_book()));
    sql("INSERT INTO industry_jobs VALUES"
        " (501, 9001, 1, 701, 700, 2, 20, 1500, 900, NULL, '2026-03-02T00:00:00Z', '2026-03-03T00:00:00Z', 'ready');");
    std::mutex mu;
    std::condition_variable cv;
    bool reads_done = false, may_go_on = false;
    // Runs on the refresh's thread after its reads. The wait gives up mu while it sleeps, so the
    // test can set may_go_on; the flags keep a notification sent before the other side waits from
    // being lost.
    set_project_refresh_pause_for_tests([&] {
        std::unique_lock lock(mu);
        reads_done = true;
        cv.notify_all();
        cv.wait(lock, [&] { return may_go_on; });
    });
    // The async policy is needed: a deferred call would not start until get(), and the wait for
    // reads_done below would never end.
    auto refresh = std::async(std::launch::async, [] { return refresh_project_progress(); });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return reads_done; });
    }
    // The refresh holds no lock while it reads: the action goes through now.
    const ProjectActionResult renamed = apply_project_action({{"do", "edit"}, {"p", "1"}, {"name", "Renamed"}});
    EXPECT_EQ(renamed.note, "Saved.");
    {
        std::scoped_lock lock(mu);
        may_go_on = true;
    }
    cv.notify_all();
    EXPECT_EQ(refresh.get(), std::vector<std::string>{});
    const domain::Book book = stored();
    // Both changes survive only if the refresh applies its findings to the book as it stands after
    // the pause. Saving a copy loaded before the reads would bring back the name "Plates".
    EXPECT_EQ(book.projects[0].name, "Renamed");
    EXPECT_EQ(book.projects[0].jobs[0].esi_job, 501);
}

}  // namespace
}  // namespace vantrel::app
