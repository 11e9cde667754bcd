/*
 * Checks the background flip scan from its triggers to the state the page shows. A start claims
 * the scan and runs the work on its own thread; the outcome then becomes a status, an error or a
 * new result, and the claim ends. The tests replace that work with their own function, wait for
 * the thread to finish and read the state back. Besides direct starts they cover the scheduled
 * job, newly added pilots and role changes.
 */
#include "app/market/market_worker.hpp"

#include "app/access/access_actions.hpp"
#include "app/bin/wiring.hpp"
#include "app/market/trader_fees.hpp"
#include "core/storage/character_store.hpp"

#include "app/server/workers.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/shutdown.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// Only the duration and the trader are set, since the tests recognise a scan by these two.
MarketScan scan_of(double elapsed, std::string trader) {
    MarketScan s;
    s.elapsed_secs = elapsed;
    s.trader_name = std::move(trader);
    return s;
}

// The market worker with a scan the test decides, and a way to wait for it.
class MarketWorker : public ::testing::Test {
protected:
    test::TempHome home;
    // Atomic because the worker thread increments it while the test's own thread may read it.
    std::atomic<int> runs{0};

    MarketWorker() { reset_market_state_for_tests(); }
    // The wait comes first because the running work uses this object's counter. Members are
    // destroyed after this body, so the temporary home also still exists while the thread
    // finishes.
    ~MarketWorker() override {
        wait_for_worker();
        set_flip_scan_work_for_tests({});
        reset_market_state_for_tests();
    }

    void scan_gives(std::function<std::expected<MarketScan, std::string>()> outcome) {
        set_flip_scan_work_for_tests([this, outcome = std::move(outcome)] {
            // Counted before the outcome is produced, so a scan that fails or throws counts as
            // well.
            ++runs;
            return outcome();
        });
    }
    // Joins all threads the app owns, not just the market worker, and gives up waiting after ten
    // seconds.
    static void wait_for_worker() { join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s); }
    static void scan_and_wait() {
        ensure_market_worker();
        wait_for_worker();
    }
};

// The four scans build on each other: success, reported failure, exception, success. The last good
// result has to survive both failures, and the duration is rounded to whole seconds, so 59.6 reads
// as 60s and 143.2 as 143s.
TEST_F(MarketWorker, EachOutcomeLeavesTheStateIdleWithItsTexts) {
    scan_gives([] { return scan_of(59.6, "Ana"); });
    scan_and_wait();
    MarketView v = market_view();
    EXPECT_FALSE(v.running);
    EXPECT_EQ(v.status, "Finished in 60s.");
    EXPECT_EQ(v.error, "");
    ASSERT_TRUE(v.last_scan);
    EXPECT_EQ(v.last_scan->trader_name, "Ana");

    // A failure keeps the previous result beside its text.
    scan_gives([]() -> std::expected<MarketScan, std::string> { return std::unexpected("EVE's servers can't be reached"); });
    scan_and_wait();
    v = market_view();
    EXPECT_FALSE(v.running);
    EXPECT_EQ(v.status, "");
    EXPECT_EQ(v.error, "EVE's servers can't be reached");
    ASSERT_TRUE(v.last_scan);
    EXPECT_EQ(v.last_scan->trader_name, "Ana");

    {
        test::LogCapture log;
        // The return type must be spelled out: a lambda that only throws would be deduced to
        // return void and wouldn't fit the function type.
        scan_gives([]() -> std::expected<MarketScan, std::string> { throw std::runtime_error("history reader broke"); });
        scan_and_wait();
        // The exception's own text goes to the log alone, while the page gets a general sentence.
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"ERROR vantrel::market: the flip scan stopped: history reader broke"});
    }
    v = market_view();
    EXPECT_FALSE(v.running);
    EXPECT_EQ(v.status, "");
    EXPECT_EQ(v.error, "The scan stopped unexpectedly.");
    ASSERT_TRUE(v.last_scan);
    EXPECT_EQ(v.last_scan->trader_name, "Ana");

    // The next scan empties the error as it starts and replaces the result.
    scan_gives([] { return scan_of(143.2, "Bob"); });
    scan_and_wait();
    v = market_view();
    EXPECT_EQ(v.status, "Finished in 143s.");
    EXPECT_EQ(v.error, "");
    EXPECT_EQ(v.last_scan->trader_name, "Bob");
    EXPECT_EQ(runs, 4);
}

// The work blocks until the test releases it, which holds the scan in its running state long
// enough to look at it and to try more starts.
TEST_F(MarketWorker, ARunningScanIgnoresFurtherStartsAndShowsItsStatus) {
    std::mutex mu;
    std::condition_variable cv;
    bool started = false, release = false;
    scan_gives([&] {
        std::unique_lock lock(mu);
        started = true;
        cv.notify_all();
        // The predicate covers wakeups without a release, and also a release that comes before the
        // wait begins.
        cv.wait(lock, [&] { return release; });
        set_market_status("Checking how fast items sell… 0 / 3");
        return scan_of(1, "");
    });
    ensure_market_worker();
    {
        std::unique_lock lock(mu);
        // Once this returns, the work is known to be under way. The status read next is therefore
        // the one set at the start, before the work has reported any of its own.
        cv.wait(lock, [&] { return started; });
    }
    MarketView v = market_view();
    EXPECT_TRUE(v.running);
    EXPECT_EQ(v.status, "Working out your fees…");
    ensure_market_worker();
    ensure_market_worker();
    {
        std::scoped_lock lock(mu);
        release = true;
    }
    cv.notify_all();
    wait_for_worker();
    EXPECT_EQ(runs, 1);
    // The status that the work set just before returning has been replaced by the finishing text.
    EXPECT_EQ(market_view().status, "Finished in 1s.");
}

// The scan is claimed before its thread exists. If the thread can't start, that claim must be
// given up again, or later triggers would be ignored as if a scan were running.
TEST_F(MarketWorker, AThreadThatCannotStartLeavesNoScanClaimed) {
    scan_gives([] { return scan_of(1, ""); });
    test::LogCapture log;
    request_shutdown();   // spawn_detached refuses to start threads from now on
    ensure_market_worker();
    // Lifted before the checks so that the last part of the test can start a thread again.
    reset_shutdown_for_tests();
    MarketView v = market_view();
    EXPECT_FALSE(v.running);
    EXPECT_EQ(v.status, "");
    EXPECT_EQ(v.error, "The scan stopped unexpectedly.");
    EXPECT_EQ(runs, 0);
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, as refusing the thread may log lines of its own before it.
    EXPECT_EQ(lines.back(), "ERROR vantrel::market: the flip scan thread could not start");

    scan_and_wait();   // the next trigger starts a scan as usual
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(market_view().error, "");
}

TEST_F(MarketWorker, TheJobAndTheNewPilotWatchStartTheScan) {
    reset_sync_jobs_for_tests();
    scan_gives([] { return scan_of(1, ""); });
    install_market_worker();

    // Without a stored pilot the job ends without claiming a scan, so even the status stays empty.
    run_job("flip-scan");
    wait_for_worker();
    EXPECT_EQ(runs, 0) << "no pilot stored";
    EXPECT_EQ(market_view().status, "");

    check_new_characters();   // the first look only takes note
    core::CharacterMap pilots;
    pilots[90000001] = test::pilot_record(90000001, "Ana");
    const auto file = core::config()->characters_file;
    // The file's folder may not exist yet in a fresh temporary home.
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_character_records(file, pilots));
    check_new_characters();
    wait_for_worker();
    EXPECT_EQ(runs, 1) << "the added pilot";

    run_job("flip-scan");
    wait_for_worker();
    EXPECT_EQ(runs, 2);
    // The job's work is taken out again so that it doesn't outlast this test.
    set_job_work("flip-scan", {});
    reset_sync_jobs_for_tests();
}

// Starts with a main pilot and no trader, so the first scan carries a note about whose skills set
// the fees. Giving the second pilot the trader role must remove that note at once and start a new
// scan, while the old figures stay visible until it finishes.
TEST_F(MarketWorker, ARoleChangeForgetsTheOldTradersNoteAndScansAgain) {
    core::CharacterMap pilots;
    pilots[90000001] = test::pilot_record(90000001, "Ana");
    pilots[90000001].main = true;
    pilots[90000002] = test::pilot_record(90000002, "Ilsa Varkonen");
    const auto file = core::config()->characters_file;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_character_records(file, pilots));
    // The scan's note follows the roles stored when it runs, as the fee report's does.
    scan_gives([] {
        MarketScan s = scan_of(1, "Ana");
        // Reads the stored pilots at the moment the scan runs, so the note depends on the roles
        // saved by then and not on those present when the lambda was made.
        auto store = core::load_characters();
        const bool trader = store && std::ranges::any_of(core::list_characters(*store),
                                                         [](const auto& c) { return c.role == "trader"; });
        if (!trader) s.notes.push_back(main_pilot_fees_note("Ana"));
        else s.trader_name = "Ilsa Varkonen";
        return s;
    });
    install_market_worker();
    scan_and_wait();
    ASSERT_EQ(market_view().last_scan->notes, std::vector<std::string>{"No trader set: fees follow Ana's skills."});

    // While the new scan runs, the page shows no note rather than the old one.
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    // This work stays installed for the rest of the test. Because release is never set back to
    // false, the later scans pass straight through the wait.
    scan_gives([&] {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return release; });
        return scan_of(1, "Ilsa Varkonen");
    });
    ASSERT_TRUE(pilot_action(90000002, "role", "trader", "").ok);
    MarketView during = market_view();
    // The action has already claimed the scan when it returns, so no waiting is needed before this
    // check.
    EXPECT_TRUE(during.running);
    ASSERT_TRUE(during.last_scan);
    EXPECT_TRUE(during.last_scan->notes.empty());
    EXPECT_EQ(during.last_scan->trader_name, "Ana") << "the figures shown are still the old scan's";
    {
        std::scoped_lock lock(mu);
        release = true;
    }
    cv.notify_all();
    wait_for_worker();
    EXPECT_EQ(market_view().last_scan->trader_name, "Ilsa Varkonen");
    EXPECT_EQ(runs, 2);

    // Making another pilot the main changes who trades when nobody has the role.
    ASSERT_TRUE(pilot_action(90000002, "role", "", "").ok);
    // Waiting after each action lets its scan finish first; a start made during a running scan
    // would be ignored and the count below would fall short.
    wait_for_worker();
    ASSERT_TRUE(pilot_action(90000002, "main", "", "").ok);
    wait_for_worker();
    ASSERT_TRUE(pilot_action(90000002, "account", "", "Alts").ok);
    wait_for_worker();
    // The first scan and the new role make 2, clearing the role makes 3 and the new main makes 4.
    // The account label leaves the count there.
    EXPECT_EQ(runs, 4) << "a role and a main change scan again; an account label does not";
    (void)set_trader_change_step({});
}

}  // namespace
}  // namespace vantrel::app
