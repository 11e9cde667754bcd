/*
 * Runs sync_industry_jobs against fake ESI and price servers and a real database file, then reads
 * back the stored rows. A sync asks each permitted pilot for jobs, looks up missing material
 * prices once a scan exists, and saves the jobs with their material cost. The tests follow a job's
 * cost from unknown to filled in and fixed, and cover failed requests, files that can't be opened,
 * overlapping syncs and the follow-up. Scans come from a fake work function that runs on the
 * calling thread, so a scan is ready as soon as publish_scan returns.
 */
#include "app/industry/job_sync.hpp"

#include "app/bin/wiring.hpp"
#include "app/industry/industry_scan.hpp"
#include "app/industry/industry_state.hpp"
#include "core/esi/esi_error.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/sync/sync_env.hpp"
#include "tests/support/market_replies.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;

constexpr int64_t kAnn = 90000001, kBo = 90000002, kCy = 90000003, kDi = 90000004;
constexpr int64_t kAmarrHub = 60008494, kJitaHub = 60003760, kBuildStation = 1'000'000'000'001;
// The lost blueprint has no recipe in the item data below. The copy item is the blueprint id of
// every job built here, and a published scan lists it with material efficiency 10.
constexpr int64_t kRifterBp = 691, kBoosterBp = 1002, kLostBp = 4242, kCopyItem = 7001;

// The Rifter needs Tritanium (priced at Amarr) and Pyerite (priced only at
// Jita); the booster also needs Mexallon, which no hub sells.
constexpr std::string_view kItemData =
    "INSERT INTO bp_activity VALUES (691, 'manufacturing', 6000, 587, 1), (1002, 'manufacturing', 600, 1001, 2);"
    "INSERT INTO bp_materials VALUES (691, 34, 100), (691, 35, 10), (1002, 34, 10), (1002, 36, 1);";

// The end date follows the status, the 2nd for an active job and the 3rd for any other, so an
// update of the status shows in two columns. Passing an empty extra leaves the product id out of
// the reply.
std::string job(int64_t id, int64_t activity, int64_t bp, int64_t runs, std::string_view status, double cost,
                std::string_view extra = R"(,"product_type_id":587)") {
    return fmt::format(R"({{"job_id":{},"activity_id":{},"blueprint_type_id":{},"blueprint_id":{},"runs":{},)"
                       R"("facility_id":{},"installer_id":1,"start_date":"2026-12-01T00:00:00Z",)"
                       R"("end_date":"2026-12-0{}T00:00:00Z","status":"{}","cost":{}{}}})",
                       id, activity, bp, kCopyItem, runs, kBuildStation, status == "active" ? 2 : 3, status, cost,
                       extra);
}

std::string list(std::initializer_list<std::string> jobs) {
    std::string out = "[";
    // The text starts with the bracket, so a length above 1 means that a job is already there and
    // a comma is due.
    for (const auto& j : jobs) out += (out.size() > 1 ? "," : "") + j;
    return out + "]";
}

class JobSyncTest : public ::testing::Test, protected test::SyncEnv {
protected:
    // Sets up one pilot with the jobs permission, the recipes and a price server; a test adds
    // further pilots itself.
    JobSyncTest() {
        reset_industry_state_for_tests();
        // Runs the worker's body at once instead of on a thread, which lets publish_scan check for
        // the finished scan without waiting.
        set_industry_thread_starter_for_tests([](std::function<void()> body) {
            body();
            return true;
        });
        auto conn = core::open_universe_db(core::universe_db_path());
        EXPECT_TRUE(conn && conn->exec(kItemData)) << (conn ? "" : conn.error().text);
        MUST(core::meta_set(core::universe_db_path(), "schema", std::to_string(core::kUniverseSchemaVersion)));
        MUST(core::meta_set(core::universe_db_path(), "build", "3044337"));
        pilot(kAnn, "Ann");
        save_pilots();
        // Tritanium at the materials hub, Pyerite only at the market hub; Mexallon nowhere.
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest& req) {
            // Answers by station, and each price exists at one hub only. A sync that asked just
            // one hub would miss either Tritanium or Pyerite. Type 36 gets no answer from either.
            const std::string station = test::query_value(req, "station");
            json::object out;
            for (const auto& [id, price, hub] : {std::tuple{"34", "5", kAmarrHub}, {"35", "20", kJitaHub}})
                if (station == std::to_string(hub) &&
                    test::query_value(req, "types").find(id) != std::string::npos)
                    out[id] = json::object{{"sell", json::object{{"min", price}, {"orderCount", "3"}}}};
            return FakeReply::json(200, json::serialize(out));
        });
    }
    ~JobSyncTest() override {
        // These hooks outlive the fixture. One test's follow-up refers to a local variable of that
        // test, so it must be gone before another test can run a sync job.
        set_industry_scan_work({});
        set_industry_thread_starter_for_tests({});
        set_industry_sync_follow_up({});
        reset_industry_state_for_tests();
    }

    // Returns the pilot so that a test can change its scopes or login state. Such changes need a
    // save_pilots call afterwards, because the sync reads the pilots from their file.
    core::Character& pilot(int64_t id, std::string name) {
        core::Character& c = add_pilot(id, std::move(name));
        c.scopes.emplace_back(kJobsScope);
        return c;
    }
    void jobs_reply(int64_t id, FakeReply reply) {
        esi.reply("GET", fmt::format("/characters/{}/industry/jobs", id), std::move(reply));
    }
    // Makes a scan with the given prices the last one. A sync takes from it the prices, the build
    // station with its 0.99 material factor, and the efficiency of the blueprint copy.
    static void publish_scan(domain::PriceMap prices) {
        set_industry_scan_work([prices] {
            IndustryScan scan;
            scan.material_prices = prices;
            scan.build_station = kBuildStation;
            scan.structure.material = 0.99;
            ScanPilot ann;
            ann.blueprints = {{kRifterBp, "Ann", kCopyItem, 10, 10, 20}};
            scan.pilots = {ann};
            return std::expected<IndustryScan, std::string>(std::move(scan));
        });
        // Both checks stop at a failure, since without a stored scan the later price checks would
        // mislead.
        ASSERT_TRUE(ensure_industry_worker().has_value());
        ASSERT_NE(industry_view().last_scan, nullptr);
    }
    // "id|character|activity|bp|product|runs|units|cost|material cost|status|end date" by job id.
    static std::string rows() {
        // A missing product is spelled out as NULL, because joining a NULL with text gives NULL in
        // SQL and group_concat would then drop the whole row. Over an empty table group_concat
        // itself gives NULL, which becomes an empty string here.
        return db_text("SELECT group_concat(x, ';') FROM (SELECT job_id || '|' || character_id || '|' || activity || "
                       "'|' || blueprint_type_id || '|' || COALESCE(product_type_id, 'NULL') || '|' || runs || '|' || "
                       "units || '|' || cost || '|' || material_cost || '|' || status || '|' || end_date AS x FROM "
                       "industry_jobs ORDER BY job_id)")
            .value_or("");
    }
    // Lists station and type ids of each price request in the order sent, with the encoded commas
    // turned back.
    std::vector<std::pair<std::string, std::string>> price_asks() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : fuzzwork.requests())
            out.emplace_back(test::query_value(r, "station"),
                             std::regex_replace(test::query_value(r, "types"), std::regex("%2C"), ","));
        return out;
    }
};

TEST_F(JobSyncTest, JobsAreStoredOnceAndTheirCostIsFilledInOnlyOnce) {
    // Units are runs times the recipe's quantity for manufacturing: job 5 makes 3 × 2 = 6. Job 4
    // has no recipe and counts one unit per run. Research and copying make 0 units and have a
    // material cost of 0, while manufacturing starts at -1 until it can be priced.
    jobs_reply(kAnn, FakeReply::json(200, list({job(1, 1, kRifterBp, 2, "active", 100),
                                               job(2, 3, kRifterBp, 1, "active", 7),      // research
                                               job(3, 5, kRifterBp, 4, "delivered", 3),   // copying
                                               job(4, 1, kLostBp, 3, "active", 5, ""),    // no product, no recipe
                                               job(5, 1, kBoosterBp, 3, "active", 9, "")})));   // product from recipe
    EXPECT_TRUE(sync_industry_jobs().empty());
    // Without a scan nothing is priced.
    EXPECT_EQ(rows(), "1|90000001|1|691|587|2|2|100.0|-1.0|active|2026-12-02T00:00:00Z;"
                      "2|90000001|3|691|587|1|0|7.0|0.0|active|2026-12-02T00:00:00Z;"
                      "3|90000001|5|691|587|4|0|3.0|0.0|delivered|2026-12-03T00:00:00Z;"
                      "4|90000001|1|4242|NULL|3|3|5.0|-1.0|active|2026-12-02T00:00:00Z;"
                      "5|90000001|1|1002|1001|3|6|9.0|-1.0|active|2026-12-02T00:00:00Z");
    EXPECT_EQ(fuzzwork.requests().size(), 0u);
    const auto& ask = esi.requests_to("GET", "/characters/90000001/industry/jobs");
    ASSERT_EQ(ask.size(), 1u);
    // Finished jobs have to be requested too, or a job's change to delivered would not be seen.
    EXPECT_EQ(test::query_value(ask[0], "include_completed"), "true");

    // After the first scan the next sync fills the costs it can; the status follows the reply.
    publish_scan({});
    // Job 3 is missing from this reply and must keep its stored row. Job 1 comes back with a new
    // status, end date and fee, all of which replace the old ones.
    jobs_reply(kAnn, FakeReply::json(200, list({job(1, 1, kRifterBp, 2, "delivered", 110),
                                               job(2, 3, kRifterBp, 1, "delivered", 7),
                                               job(4, 1, kLostBp, 3, "active", 5, ""),
                                               job(5, 1, kBoosterBp, 3, "active", 9, "")})));
    // Job 1 needs 100 × 2 × 0.90 × 0.99 = 178.2 Tritanium, rounded up to 179, and 17.82 Pyerite,
    // rounded up to 18. That makes 895 + 360 = 1,255. Job 5 stays at -1, because one unpriced
    // material leaves its cost unknown instead of giving a partial sum.
    EXPECT_TRUE(sync_industry_jobs().empty());
    // Materials hub first for every missing type, the market hub for what it left.
    const auto asks = price_asks();
    // One request per hub, not one per job. Job 4 adds no ids, having no recipe.
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0], (std::pair<std::string, std::string>{std::to_string(kAmarrHub), "34,35,36"}));
    // Tritanium was answered by the first hub and is not asked for again.
    EXPECT_EQ(asks[1], (std::pair<std::string, std::string>{std::to_string(kJitaHub), "35,36"}));
    // ME 10 at the build station (×0.99): 179 Tritanium at 5 and 18 Pyerite at 20.
    EXPECT_EQ(rows(), "1|90000001|1|691|587|2|2|110.0|1255.0|delivered|2026-12-03T00:00:00Z;"
                      "2|90000001|3|691|587|1|0|7.0|0.0|delivered|2026-12-03T00:00:00Z;"
                      "3|90000001|5|691|587|4|0|3.0|0.0|delivered|2026-12-03T00:00:00Z;"
                      "4|90000001|1|4242|NULL|3|3|5.0|-1.0|active|2026-12-02T00:00:00Z;"
                      "5|90000001|1|1002|1001|3|6|9.0|-1.0|active|2026-12-02T00:00:00Z");

    // A later scan with other prices changes no cost already known, and asks for nothing it has.
    // The booster job now costs: its copy item has ME 10, so 27 Tritanium and 3 Mexallon at 1,000.
    fuzzwork.clear_log();
    // This scan prices all three materials, so no request is needed. Job 1 keeps its 1,255
    // although the new prices would give far more. Job 5 was still unknown and now gets (27 + 3) ×
    // 1,000 = 30,000.
    publish_scan({{34, 1000}, {35, 1000}, {36, 1000}});
    EXPECT_TRUE(sync_industry_jobs().empty());
    EXPECT_EQ(fuzzwork.requests().size(), 0u);
    EXPECT_EQ(rows(), "1|90000001|1|691|587|2|2|110.0|1255.0|delivered|2026-12-03T00:00:00Z;"
                      "2|90000001|3|691|587|1|0|7.0|0.0|delivered|2026-12-03T00:00:00Z;"
                      "3|90000001|5|691|587|4|0|3.0|0.0|delivered|2026-12-03T00:00:00Z;"
                      "4|90000001|1|4242|NULL|3|3|5.0|-1.0|active|2026-12-02T00:00:00Z;"
                      "5|90000001|1|1002|1001|3|6|9.0|30000.0|active|2026-12-02T00:00:00Z");
}

TEST_F(JobSyncTest, OnlyPilotsWhoMayBeAskedAreAskedAndAFailureNamesThePilot) {
    // Replaces the scopes given by the helper, so this pilot has a login but no permission to read
    // jobs.
    pilot(kBo, "Bo").scopes = {std::string(test::kWalletScope)};
    pilot(kCy, "Cy").needs_relogin = true;
    pilot(kDi, "Di");
    save_pilots();
    jobs_reply(kAnn, FakeReply::json(200, R"({"jobs":[]})"));   // an object: nothing stored
    // Di is the one pilot who is asked and fails, so the result must hold exactly one line,
    // beginning with that name.
    jobs_reply(kDi, test::esi_error(503, "down"));

    const std::string route = "/characters/90000004/industry/jobs";
    // The expected text is built with the same error functions as the sync uses, so a change of
    // their wording doesn't break this test.
    EXPECT_EQ(sync_industry_jobs(),
              std::vector<std::string>{"Di jobs: " + core::esi_error_text(core::esi_failure_new(503, route, "down"))});
    EXPECT_GE(esi.count("GET", route), 1u) << "ESI's retries of a 503 aside";
    // Neither pilot may appear in any request: one lacks the scope, the other has to log in again.
    EXPECT_EQ(requests_naming(kBo), 0u);
    EXPECT_EQ(requests_naming(kCy), 0u);
    EXPECT_EQ(rows(), "");
}

TEST_F(JobSyncTest, AFileOrDatabaseThatCantBeOpenedOrASaveThatFailsIsSaid) {
    jobs_reply(kAnn, FakeReply::json(200, list({job(7, 1, kRifterBp, 1, "active", 1), job(8, 3, kRifterBp, 1, "active", 1)})));
    // The trigger refuses job 7 alone. Job 8 follows it in the same reply, so its row proves that
    // one failed save doesn't undo or stop the others.
    db_exec("CREATE TRIGGER no_seven BEFORE INSERT ON industry_jobs WHEN NEW.job_id = 7 "
            "BEGIN SELECT RAISE(ABORT, 'no room for seven'); END");
    EXPECT_EQ(sync_industry_jobs(), std::vector<std::string>{"Saving job 7: no room for seven"});
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM industry_jobs"), 1) << "the other job is still saved";

    const auto db_file = core::db_path();
    // A directory at the database's path makes SQLite fail to open it. The real file is moved
    // aside first and put back afterwards, so that the last part of the test fails on the
    // character file and not on the database.
    std::filesystem::rename(db_file, db_file.string() + ".away");
    std::filesystem::create_directories(db_file);
    EXPECT_EQ(sync_industry_jobs(), std::vector<std::string>{std::string(kDatabaseUnopenedText)});
    std::filesystem::remove(db_file);
    std::filesystem::rename(db_file.string() + ".away", db_file);

    std::ofstream(core::config()->characters_file, std::ios::trunc) << "not the characters file";
    // Cleared so that the count below covers this sync alone; without readable pilots there is
    // nobody to ask for.
    esi.clear_log();
    EXPECT_EQ(sync_industry_jobs(), std::vector<std::string>{"Couldn't open the character file."});
    EXPECT_EQ(esi.requests().size(), 0u);
}

TEST_F(JobSyncTest, ASecondSyncWhileOneRunsReturnsAtOnceWithNothingDone) {
    std::mutex mu;
    std::condition_variable cv;
    bool asked = false, release = false;
    // Holds the first sync inside its request until the test lets go. Waiting on the condition
    // variable frees the mutex, so the test can take it in the meantime.
    esi.on("GET", "/characters/90000001/industry/jobs", [&](const test::FakeRequest&) {
        std::unique_lock lock(mu);
        asked = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return FakeReply::json(200, list({job(1, 3, kRifterBp, 1, "active", 1)}));
    });
    // Starts with a text that no sync returns, so the empty result at the end proves that the
    // first sync finished and stored its own.
    std::vector<std::string> first = {"not run"};
    std::thread running([&] { first = sync_industry_jobs(); });
    {
        std::unique_lock lock(mu);
        // Waits until the first sync is inside its request; only then is the next call sure to
        // overlap with it.
        cv.wait(lock, [&] { return asked; });
    }
    // Has to return by itself. If it waited for the first sync the test would hang, because the
    // release comes only after this call.
    EXPECT_TRUE(sync_industry_jobs().empty());
    EXPECT_EQ(esi.count("GET", "/characters/90000001/industry/jobs"), 1u);
    {
        std::scoped_lock lock(mu);
        release = true;
    }
    cv.notify_all();
    // Joined before the result is read, and before the locals that both lambdas refer to go out of
    // scope.
    running.join();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM industry_jobs"), 1);
}

TEST_F(JobSyncTest, TheJobRunsTheSyncThenItsFollowUpAndLogsNeither) {
    // Registers the work that run_job starts by name, so it has to come first.
    install_industry_sync();
    jobs_reply(kAnn, FakeReply::json(200, list({job(1, 3, kRifterBp, 1, "active", 1)})));
    run_job("industry-sync");   // no follow-up registered yet
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM industry_jobs"), 1);

    std::optional<int64_t> seen;
    // Counts the stored jobs at the moment it runs. A follow-up called before the sync had saved
    // its jobs would see 1 and not 2.
    set_industry_sync_follow_up([&] {
        seen = db_int("SELECT COUNT(*) FROM industry_jobs");
        return std::vector<std::string>{"a problem nobody logs"};
    });
    jobs_reply(kAnn, FakeReply::json(200, list({job(1, 3, kRifterBp, 1, "active", 1), job(2, 3, kRifterBp, 1, "active", 1)})));
    // Gives the sync a problem of its own, so the log is checked for both sources: the failed
    // pilot and the follow-up's message.
    jobs_reply(kBo, test::esi_error(503, "down"));
    pilot(kBo, "Bo");
    save_pilots();
    // Drops the lines written so far, so that the loop below reads only what this run logs.
    env.clear_log();
    run_job("industry-sync");
    EXPECT_EQ(seen, 2) << "the follow-up runs after the jobs are stored";
    for (const auto& line : env.log_lines()) {
        EXPECT_EQ(line.find("a problem nobody logs"), std::string::npos) << line;
        EXPECT_EQ(line.find("Bo jobs"), std::string::npos) << line;
    }
    (void)set_job_work("industry-sync", {});
}

}  // namespace
}  // namespace vantrel::app
