/*
 * Runs the industry scan worker through starts, successes, failures, a refused thread and a
 * shutdown, and checks the view it publishes. The fixture installs a scan body that blocks on a
 * gate, so a test can look at the state while the scan is running and pick the outcome before it
 * opens the gate. The worker state, its hooks and the shutdown flag are shared by the whole
 * process, so the fixture puts them back when a test ends. The last test does without the fixture
 * and starts the worker with no scan installed.
 */
#include "app/industry/industry_state.hpp"

#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/work_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using Outcome = std::expected<IndustryScan, std::string>;

// A scan that waits until the test lets it finish with the outcome it was given.
class IndustryWorker : public ::testing::Test {
protected:
    test::WorkGate gate;
    // Has no lock of its own: the scan's thread reads it only after the gate opens, so a test must
    // set it before finish().
    std::function<Outcome()> outcome = [] { return Outcome{IndustryScan{}}; };
    std::atomic<int> scans = 0;
    std::atomic<int> inventions = 0;

    IndustryWorker() {
        reset_industry_state_for_tests();
        set_industry_scan_work([this] {
            ++scans;
            gate.wait();
            return outcome();
        });
        set_invention_worker_hook([this] {
            // Runs under the industry lock: only the invention's own state may be touched here.
            ++inventions;
        });
    }
    ~IndustryWorker() override {
        // The scan body uses this fixture's members, so its thread has to end before the hooks are
        // cleared and the members go away.
        finish();
        set_industry_scan_work({});
        set_invention_worker_hook({});
        set_industry_thread_starter_for_tests({});
        reset_industry_state_for_tests();
        reset_shutdown_for_tests();
    }

    // Lets the running scan end and waits for its thread.
    void finish() { gate.let_through(); }
    // An ASSERT that fails in here leaves only this helper; the calling test goes on.
    void run_scan(std::function<Outcome()> next) {
        outcome = std::move(next);
        ASSERT_TRUE(ensure_industry_worker().has_value());
        finish();
    }
    static IndustryScan scan_of(double elapsed) {
        IndustryScan s;
        s.elapsed = elapsed;
        return s;
    }
};

TEST_F(IndustryWorker, ASecondStartWhileOneRunsChangesNothing) {
    ASSERT_TRUE(ensure_industry_worker().has_value());
    // A marker text: if the second start began a new run, its own status would replace this one.
    set_industry_status_text("Reading prices…");
    ASSERT_TRUE(ensure_industry_worker().has_value());
    auto view = industry_view();
    EXPECT_TRUE(view.running);
    EXPECT_EQ(view.status, "Reading prices…");
    outcome = [] { return Outcome{scan_of(61.6)}; };
    finish();
    EXPECT_EQ(scans, 1);
    view = industry_view();
    EXPECT_FALSE(view.running);
    // 61.6 seconds reads as 62 in the text instead of being cut to 61, while the scan itself keeps
    // 61.6.
    EXPECT_EQ(view.status, "Finished in 62s.");
    EXPECT_EQ(view.error, "");
    ASSERT_NE(view.last_scan, nullptr);
    EXPECT_DOUBLE_EQ(view.last_scan->elapsed, 61.6);
    EXPECT_EQ(inventions, 1);
}

TEST_F(IndustryWorker, FailuresKeepTheLastGoodScanUnderTheirText) {
    run_scan([] { return Outcome{scan_of(5)}; });
    // Compared as a pointer below, so a failure has to leave the very same scan in place, not an
    // equal one.
    const auto good = industry_view().last_scan;
    ASSERT_NE(good, nullptr);

    // An error the scan returns is shown word for word, while both kinds of throw end in one fixed
    // text, so "boom" never reaches the view.
    struct Case { const char* what; std::function<Outcome()> scan; std::string error; };
    const Case cases[] = {
        {"error text", [] { return Outcome{std::unexpected(std::string("Couldn't read hub prices."))}; },
         "Couldn't read hub prices."},
        {"throws", []() -> Outcome { throw std::runtime_error("boom"); }, std::string(kIndustryScanStoppedText)},
        {"throws a non-exception", []() -> Outcome { throw 7; }, std::string(kIndustryScanStoppedText)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ensure_industry_worker().has_value());
        // The scan is still held at the gate here, so the empty error comes from the start and not
        // from an outcome.
        EXPECT_EQ(industry_view().error, "") << c.what << ": a start clears the last error";
        outcome = c.scan;
        finish();
        auto view = industry_view();
        EXPECT_EQ(view.error, c.error) << c.what;
        EXPECT_EQ(view.status, "") << c.what;
        EXPECT_FALSE(view.running) << c.what;
        EXPECT_EQ(view.last_scan, good) << c.what;
    }
    EXPECT_EQ(inventions, 1) << "only a successful scan starts the invention worker";
}

TEST_F(IndustryWorker, AThreadThatCannotStartLeavesTheNextStartFree) {
    // Returning false without calling the function stands for a thread that could not be made.
    set_industry_thread_starter_for_tests([](std::function<void()>) { return false; });
    auto started = ensure_industry_worker();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().text, kSpawnFailedText);
    auto view = industry_view();
    EXPECT_FALSE(view.running);
    EXPECT_EQ(view.status, "");
    EXPECT_EQ(view.error, kSpawnFailedText);

    set_industry_thread_starter_for_tests({});
    run_scan([] { return Outcome{scan_of(1)}; });
    // One scan in all: the refused start ran none.
    EXPECT_EQ(scans, 1);
    EXPECT_NE(industry_view().last_scan, nullptr);
}

TEST_F(IndustryWorker, AScanEndingAfterTheShutdownPublishesNothing) {
    ASSERT_TRUE(ensure_industry_worker().has_value());
    // The scan is already running and would succeed with the default outcome, so only the shutdown
    // can keep its result and the invention hook back.
    request_shutdown();
    finish();
    auto view = industry_view();
    EXPECT_FALSE(view.running);
    EXPECT_EQ(view.last_scan, nullptr);
    EXPECT_EQ(inventions, 0);
}

TEST(IndustryWorkerDefault, WithoutAScanInstalledTheStartReportsIt) {
    test::join_owned_threads_now();   // a scan an earlier test started publishes nothing into this one
    reset_industry_state_for_tests();
    set_industry_scan_work({});   // a router built earlier installed the real scan
    // The start itself succeeds; the missing scan is reported by the worker, so the view is read
    // after the join.
    ASSERT_TRUE(ensure_industry_worker().has_value());
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    EXPECT_EQ(industry_view().error, kNoIndustryScanText);
    reset_industry_state_for_tests();
}

}  // namespace
}  // namespace vantrel::app
