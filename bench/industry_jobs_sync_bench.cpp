// One industry jobs sync of 5 pilots with 2,000 jobs each from the loopback ESI
// fake into the encrypted user database: the first run inserts every job, the
// second updates every one. Each against its floor in the same run: a bare loop
// of the same prepared statement over the same values, one statement at a time
// as the sync writes them, on the same database.
#include "app/industry/industry_scan.hpp"
#include "app/industry/job_sync.hpp"
#include "core/db/db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using namespace vantrel;

// Together these give 10,000 jobs, which is the number of rows one pass of any of the four
// benchmarks writes.
constexpr int kPilots = 5;
constexpr int kJobsPerPilot = 2'000;
constexpr int64_t kFirstPilot = 90'000'001;

// Holds just the values that differ between jobs. The constants, such as cost 12345.5 and status
// "delivered", are written out in both the JSON body and the bare statements, and must be changed
// in both.
struct Job {
    int64_t id, character, activity, product;
};

// Member order matters: env takes the fake's base URL, so the fake has to be constructed first,
// and it is destroyed last.
struct World {
    test::HttpFake fake;
    test::EsiTempHome env{fake.base_url()};
    std::vector<Job> jobs;

    World() {
        core::CharacterMap pilots;
        for (int p = 0; p < kPilots; ++p) {
            const int64_t id = kFirstPilot + p;
            // The reference is to the map's own entry, so setting the scopes on the next line
            // changes the record that is later written to the characters file.
            auto& c = pilots[id] = test::pilot_record(id, fmt::format("Pilot {}", p));
            c.scopes = {std::string(app::kJobsScope)};
            std::string body = "[";
            for (int j = 0; j < kJobsPerPilot; ++j) {
                // Offsetting by p * 2,000 keeps job ids unique across pilots. For p = 1 and j = 3
                // the job is 5,000,002,003 with activity 3 and product 590; every fourth job has
                // activity 3, the others activity 1.
                const Job job{int64_t{5'000'000'000} + p * kJobsPerPilot + j, id, j % 4 == 3 ? 3 : 1, 587 + j % 50};
                jobs.push_back(job);
                // The first slot is the comma before every job but the first, and doubled braces
                // print as single ones, so the body is a valid array once the closing bracket is
                // added.
                body += fmt::format(
                    R"({}{{"job_id":{},"installer_id":{},"facility_id":60003760,"station_id":60003760,)"
                    R"("activity_id":{},"blueprint_id":{},"blueprint_type_id":691,"blueprint_location_id":60003760,)"
                    R"("output_location_id":60003760,"runs":10,"cost":12345.5,"licensed_runs":10,)"
                    R"("product_type_id":{},"status":"delivered","duration":3600,)"
                    R"("start_date":"2026-12-01T00:00:00Z","end_date":"2026-12-01T01:00:00Z"}})",
                    j ? "," : "", job.id, id, job.activity, 1'000'000'000'000 + j, job.product);
            }
            fake.reply("GET", fmt::format("/characters/{}/industry/jobs", id), test::FakeReply::json(200, body + "]"));
        }
        (void)core::write_character_records(core::config()->characters_file, pilots);
    }
};

World& world() {
    static World w;
    return w;
}

void clear_jobs() {
    auto db = core::open_db(core::db_path());
    if (db) (void)db->exec("DELETE FROM industry_jobs");
}

void BM_SyncInserts(benchmark::State& state) {
    // Called for its side effects: the fake's replies and the pilots' records must exist before
    // the first sync.
    world();
    for (auto _ : state) {
        // Emptying the table stays off the clock. Without it, each pass after the first would find
        // its jobs already stored and measure updates.
        state.PauseTiming();
        clear_jobs();
        state.ResumeTiming();
        auto messages = app::sync_industry_jobs();
        if (!messages.empty()) state.SkipWithError(messages[0].c_str());
    }
}

void BM_SyncUpdates(benchmark::State& state) {
    world();
    (void)app::sync_industry_jobs();
    // The sync just before the loop has stored the jobs, so even the first timed pass finds
    // existing rows.
    for (auto _ : state) {
        auto messages = app::sync_industry_jobs();
        if (!messages.empty()) state.SkipWithError(messages[0].c_str());
    }
}

void BM_BareInserts(benchmark::State& state) {
    auto& w = world();
    auto db = core::open_db(core::db_path()).value();
    // Prepared once, outside the loop, so the floor pays for binding and running only. No BEGIN is
    // issued, so each row is its own transaction.
    auto st = db.prepare("INSERT OR IGNORE INTO industry_jobs VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)").value();
    for (auto _ : state) {
        state.PauseTiming();
        (void)db.exec("DELETE FROM industry_jobs");
        state.ResumeTiming();
        for (const Job& j : w.jobs) {
            // SQLite rejects new bindings on a statement that has run until it is reset. On the
            // first row the reset does nothing.
            st.reset();
            st.bind(1, j.id).bind(2, j.character).bind(3, j.activity).bind(4, int64_t{691}).bind(5, j.product);
            st.bind(6, int64_t{10}).bind(7, int64_t{j.activity == 1 ? 10 : 0}).bind(8, 12345.5);
            // Parameters 7 and 9 follow the activity: 10 and -1.0 for activity 1, 0 and 0.0 for
            // activity 3.
            st.bind(9, j.activity == 1 ? -1.0 : 0.0).bind(10, int64_t{60003760}).bind(11, "2026-12-01T00:00:00Z");
            st.bind(12, "2026-12-01T01:00:00Z").bind(13, "delivered");
            if (!st.run()) return state.SkipWithError("insert");
        }
    }
}

void BM_BareUpdates(benchmark::State& state) {
    auto& w = world();
    (void)app::sync_industry_jobs();
    // The sync above has put every job in the table. That matters because an UPDATE that matches
    // no row still succeeds, and the floor would then look cheaper than it is.
    auto db = core::open_db(core::db_path()).value();
    auto st = db.prepare("UPDATE industry_jobs SET status = ?2, end_date = ?3, cost = ?4 WHERE job_id = ?1").value();
    for (auto _ : state)
        for (const Job& j : w.jobs) {
            st.reset();
            st.bind(1, j.id).bind(2, "delivered").bind(3, "2026-12-01T01:00:00Z").bind(4, 12345.5);
            if (!st.run()) return state.SkipWithError("update");
        }
}

// A sync waits on loopback HTTP and on the disk, which CPU time would leave out, so wall time is
// used. UseRealTime also adds "/real_time" to the reported name, and the lookups in main include
// that suffix.
BENCHMARK(BM_BareInserts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncInserts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUpdates)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncUpdates)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "jobs sync, first run", "BM_SyncInserts/real_time", "BM_BareInserts/real_time");
    test::print_ratio(rep, "jobs sync, second run", "BM_SyncUpdates/real_time", "BM_BareUpdates/real_time");
    benchmark::Shutdown();
    return 0;
}
