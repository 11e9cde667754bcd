/*
 * Tests how jobs are run by name, how their problems reach the log, and how a newly added pilot
 * starts the scans. The scans are replaced by functions that only note their names in started.
 * check_new_characters() compares the characters file with what its previous call saw, so a test
 * saves, checks, and then saves again; the first call only sets the baseline.
 */
#include "app/sync/sync_jobs.hpp"

#include "app/bin/wiring.hpp"
#include "tests/app/sync/sync_env.hpp"
#include "tests/support/virtual_job_timer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;

class SyncJobs : public ::testing::Test, protected test::SyncEnv {
protected:
    std::vector<std::string> started;

    SyncJobs() {
        const char* names[] = {"industry", "pi-view", "lp", "library", "market", "haul"};
        // The names are matched to the scans by position, so they must follow the order of
        // NewPilotScan, with one for each value below Count.
        for (size_t i = 0; i < static_cast<size_t>(NewPilotScan::Count); ++i)
            set_new_pilot_scan(static_cast<NewPilotScan>(i), [this, name = std::string(names[i])] { started.push_back(name); });
    }

    // Keeps only the sync module's lines, so that other log output can't upset the exact
    // comparisons.
    std::vector<std::string> sync_lines() const {
        std::vector<std::string> out;
        for (const auto& line : env.log_lines())
            if (line.find(" vantrel::sync: ") != std::string::npos) out.push_back(line);
        return out;
    }

    // Saves the pilots and moves the file's time on, as a later write would.
    void save_later() {
        save_pilots();
        const fs::path file = core::config()->characters_file;
        // Two quick writes could end up with the same file time. Moving a whole second on gives
        // each save a time of its own.
        stamp_ += std::chrono::seconds(1);
        fs::last_write_time(file, stamp_);
    }

    fs::file_time_type stamp_ = fs::file_time_type::clock::now();
};

TEST_F(SyncJobs, AProblemIsLoggedOncePerChange) {
    const std::vector<std::string> a = {"Ada: gone", "Bo: gone"}, b = {"Ada: gone"}, none;
    struct Step { std::vector<std::string> problems; bool logged; };
    // A text is logged when it differs from the job's last one, and an empty list is never logged
    // but does clear it. So b is logged at step 2, not at step 3, and again at step 5 after the
    // empty step 4.
    const Step steps[] = {
        {a, true}, {a, false}, {b, true}, {b, false}, {none, false}, {b, true}, {none, false}, {none, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        env.clear_log();
        note_job_problems("finance-sync", steps[i].problems);
        std::vector<std::string> want;
        if (steps[i].logged) {
            std::string joined;
            for (const auto& p : steps[i].problems) joined += (joined.empty() ? "" : " ") + p;
            want.push_back("WARN vantrel::sync: finance-sync: " + joined);
        }
        EXPECT_EQ(sync_lines(), want) << "step " << i;
    }
    // Each job keeps its own last text.
    env.clear_log();
    note_job_problems("mining-sync", b);
    EXPECT_EQ(sync_lines(), std::vector<std::string>{"WARN vantrel::sync: mining-sync: Ada: gone"});
}

TEST_F(SyncJobs, AFinanceSyncFailureIsWarnedUnderTheJobsName) {
    add_pilot(1, "Ada").needs_relogin = true;
    save_pilots();
    run_job("finance-sync");
    run_job("finance-sync");
    const std::vector<std::string> want = {
        "WARN vantrel::sync: finance-sync: Ada: not read, press Update on EVE for them on EVE access."};
    EXPECT_EQ(sync_lines(), want);
    // Two requests show that the second run did its work too; only its repeated warning was held
    // back.
    EXPECT_EQ(esi.count("GET", "/markets/19000001/history"), 2u);
}

TEST_F(SyncJobs, NamesAreComparedExactly) {
    // Near misses: a trailing space, a capital, a shortened name, a line break and an empty name.
    // Each must start nothing.
    for (const char* name : {"finance-sync ", "Finance-sync", "mining", "tracker\n", ""}) run_sync_job(name);
    EXPECT_TRUE(esi.requests().empty());
    run_sync_job("mining-sync");
    EXPECT_TRUE(esi.requests().empty()) << "no pilots, nothing asked";
    // The finance sync asks for market history even without pilots, which shows that this name was
    // recognised.
    run_sync_job("finance-sync");
    EXPECT_EQ(esi.count("GET", "/markets/19000001/history"), 1u);
}

TEST_F(SyncJobs, OnlyAPilotAddedAfterTheFirstLookStartsTheScans) {
    add_pilot(1, "Ada");
    save_later();
    check_new_characters();   // the baseline: Ada was there at start
    EXPECT_TRUE(started.empty());

    add_pilot(2, "Bo");
    save_later();
    check_new_characters();
    const std::vector<std::string> all = {"industry", "pi-view", "lp", "library", "market", "haul"};
    // Every scan starts once, in the order of NewPilotScan.
    EXPECT_EQ(started, all);
    EXPECT_EQ(sync_lines(), std::vector<std::string>{"INFO vantrel::sync: a character was added: starting the scans"});

    // Unchanged, one fewer, or the same count again: nothing.
    started.clear();
    check_new_characters();
    pilots.erase(2);
    save_later();
    check_new_characters();
    // Ada leaves and Cy comes, so the count stays at 1. The count decides and not the ids, so Cy
    // starts nothing.
    pilots.erase(1);
    add_pilot(3, "Cy");
    save_later();
    check_new_characters();
    EXPECT_TRUE(started.empty());

    // Scans that aren't there yet are skipped.
    set_new_pilot_scan(NewPilotScan::LoyaltyPoints, {});
    // A scan that throws must not end the check. It replaces the function that noted "haul", so
    // that name is missing from the list below along with "lp".
    set_new_pilot_scan(NewPilotScan::Haul, [] { throw std::runtime_error("no thread"); });
    add_pilot(4, "Di");
    save_later();
    // The tracker job has to reach the same check as the direct calls above.
    run_job("tracker");
    EXPECT_EQ(started, (std::vector<std::string>{"industry", "pi-view", "library", "market"}));
}

TEST_F(SyncJobs, AnAddedPilotHasTheFinanceSyncAndTheColonyCheckRunOnce) {
    test::VirtualJobTimer timer{job_table.size()};
    std::mutex mu;
    std::map<std::string, int> runs;
    spawn_jobs_for_tests(timer, [&](std::string_view id) {
        {
            // The lock covers only the count and is released before run_job(), so it isn't held
            // during a whole sync.
            std::scoped_lock lock(mu);
            ++runs[std::string(id)];
        }
        // Only the finance sync does its real work; the other jobs are merely counted.
        if (id == "finance-sync") run_job(id);
    });
    add_pilot(1, "Ada");
    save_later();
    check_new_characters();   // the baseline
    ASSERT_TRUE(timer.run_until(1));

    add_pilot(2, "Bo");
    save_later();
    check_new_characters();
    ASSERT_TRUE(timer.run_until(2));
    check_new_characters();   // nothing changed since
    ASSERT_TRUE(timer.run_until(4));   // before any first run is due
    // The jobs are halted and stopped first, because runs is read below without the lock.
    timer.halt();
    stop_jobs();

    // The whole map is compared, so this also shows that no other job ran and that the check
    // without a change added no run.
    EXPECT_EQ(runs, (std::map<std::string, int>{{"finance-sync", 1}, {"pi-sync", 1}}));
    EXPECT_EQ(esi.count("GET", "/characters/2/wallet/journal"), 1u) << "the job's own work read the new pilot";
    EXPECT_EQ(started.size(), 6u);
}

TEST_F(SyncJobs, ACharacterFileMadeAfterTheStartCountsFromNone) {
    check_new_characters();   // no file yet
    // A missing file counts as no pilots, and that is a baseline like any other. The first pilot
    // saved later is therefore an added one.
    check_new_characters();
    EXPECT_TRUE(started.empty());
    add_pilot(1, "Ada");
    save_later();
    check_new_characters();
    EXPECT_EQ(started.size(), 6u);

    // Gone and back with the same pilot: from none to one again.
    started.clear();
    // Takes the count back to 0, which starts nothing but makes the same pilot count as added when
    // the file returns.
    fs::remove(core::config()->characters_file);
    check_new_characters();
    EXPECT_TRUE(started.empty());
    save_later();
    check_new_characters();
    EXPECT_EQ(started.size(), 6u);
}

TEST_F(SyncJobs, AnUnreadableFileCountsNoPilots) {
    add_pilot(1, "Ada");
    save_later();
    EXPECT_EQ(character_count(), 1u);
    check_new_characters();
    test::write_file(core::config()->characters_file, "{ broken");
    EXPECT_EQ(character_count(), 0u);
    // This check has to see the broken file. Without it the count would go from 1 to 1 and the
    // scans wouldn't start.
    check_new_characters();
    save_later();
    check_new_characters();   // 0 to 1
    EXPECT_EQ(started.size(), 6u);
}

}  // namespace
}  // namespace vantrel::app
